/*
 * Draws the places pressed in axis-point calibration as marks over the picture, with a line edit
 * beside the last one for its value. sync() hands the model's entry, together with the frame's
 * scale, to shown_, whose callback positions the marks and the box; text typed in the box goes
 * into the model on every edit, and again on Enter or Escape before on_key_ runs.
 */
#include "qt/axis_points_overlay.h"

#include <QKeyEvent>
#include <QPainter>

#include "model/frame.h"
#include "qt/convert.h"
#include "workspace/document_frame.h"

namespace kurvex::qt {

namespace {

constexpr int kMarkSide = 15;

// A cross in a ring over a pressed place, red for the x axis and blue for the y axis.
class ValueMarkWidget : public QWidget {
public:
    explicit ValueMarkWidget(QWidget* parent) : QWidget(parent) {
        // Presses on a mark go through to the picture under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kMarkSide, kMarkSide);
    }
    void set_axis(int axis) {
        axis_ = axis;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(axis_ == 0 ? QColor(200, 0, 0) : QColor(0, 0, 200), 1.5));
        const double c = kMarkSide / 2.0;
        // A ring of radius 5.5 about the centre 7.5 keeps the 1.5-wide pen inside the 15-pixel
        // widget.
        p.drawEllipse(QPointF(c, c), c - 2, c - 2);
        p.drawLine(QPointF(c, 0), QPointF(c, kMarkSide));
        p.drawLine(QPointF(0, c), QPointF(kMarkSide, c));
    }

private:
    int axis_ = 0;
};

}  // namespace

AxisPointsOverlay::AxisPointsOverlay(App& app, QWidget* picture, std::function<void(int)> on_key)
    : QObject(picture), app_(app), picture_(picture), box_(new QLineEdit(picture)), on_key_(std::move(on_key)) {
    box_->setObjectName("axis_point_value");
    box_->setAccessibleName("Axis point value");
    box_->setFixedWidth(90);
    box_->hide();
    box_->installEventFilter(this);
    connect(box_, &QLineEdit::textEdited, this,
            [this](const QString& t) { app_.image_window.axis_points.value_box.text = t.toStdString(); });
}

bool AxisPointsOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            app_.image_window.axis_points.value_box.text = box_->text().toStdString();
            // Escape is passed on as 27 and Enter or Return as 13; returning true keeps the key
            // from the line edit.
            if (on_key_) on_key_(key == Qt::Key_Escape ? 27 : 13);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AxisPointsOverlay::sync() {
    const FrameScale k = frame_scale(app_);
    const AxisPointsEntry& e = app_.image_window.axis_points;
    shown_.sync(Placed{e, float(k.x), float(k.y)}, [&](const Placed& now) {
        const std::vector<ValueMark>& marks = now.entry.marks;
        while (marks_.size() < marks.size()) marks_.push_back(new ValueMarkWidget(picture_));
        for (std::size_t i = 0; i < marks_.size(); ++i) {
            if (i >= marks.size()) {
                marks_[i]->hide();
                continue;
            }
            const ImagePoint at = to_box(app_, marks[i].x, marks[i].y);
            static_cast<ValueMarkWidget*>(marks_[i])->set_axis(marks[i].axis);
            // Subtracting 7 centres the 15-pixel mark on the pressed place.
            marks_[i]->move(to_px_i(at.x) - kMarkSide / 2, to_px_i(at.y) - kMarkSide / 2);
            marks_[i]->show();
            marks_[i]->raise();
        }
        const TextBox& box = now.entry.value_box;
        if (box.visible && !marks.empty()) {
            const ImagePoint at = to_box(app_, marks.back().x, marks.back().y);
            // The box sits 9 pixels right of the last mark's centre, just past its edge, and is
            // centred on it vertically.
            box_->move(to_px_i(at.x) + kMarkSide / 2 + 2, to_px_i(at.y) - box_->sizeHint().height() / 2);
            // The text is set only when it differs, so a sync during typing leaves the cursor
            // where it was.
            if (box_->text().toStdString() != box.text) box_->setText(QString::fromStdString(box.text));
            box_->setToolTip(QString::fromStdString(box.fault));
            box_->setStyleSheet(box.fault.empty() ? QString() : QStringLiteral("background: #ffd0d0"));
            const bool was_hidden = box_->isHidden();
            box_->show();
            box_->raise();
            // Focus is taken only when the box first appears, so later syncs do not pull it back
            // from elsewhere.
            if (was_hidden) box_->setFocus();
        } else {
            box_->hide();
        }
    });
}

}  // namespace kurvex::qt
