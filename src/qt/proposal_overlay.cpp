/*
 * Draws a proposed axis calibration over the picture and lists its ticks in a tool window.
 * ProposalMarks is a transparent child of the picture widget. Its sync passes the proposal, the
 * scaled frame factors and the picture size to shown_.sync, whose callback resizes, shows or
 * hides, and repaints. paintEvent maps each tick from picture pixels through frame twips to box
 * pixels. ProposalWindow rebuilds its table from the same proposal and sends label edits, Accept
 * and Put aside through handle_. filling_ keeps its own fills from counting as edits.
 */
#include "qt/proposal_overlay.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

#include "model/frame.h"
#include "model/units.h"
#include "qt/convert.h"
#include "workspace/axis_proposal_view.h"
#include "workspace/document_frame.h"

namespace kurvex::qt {

namespace {

// Twips of the document's frame per pixel of the picture's own.
bool frame_per_pixel(const App& app, double& kx, double& ky) {
    const PictureBox& box = app.image_window.picture;
    // own_width and own_height are in twips, so dividing gives the picture's pixels. With a frame
    // 4000 twips wide over 800 such pixels, kx comes out as 5 twips per pixel.
    const double w = box.own_width / kTwipsPerPixel, h = box.own_height / kTwipsPerPixel;
    // The negated comparisons also reject NaN, so no zero or NaN divisor reaches kx or ky. On
    // false the outputs keep whatever the caller put in them.
    if (!box.has_picture || !(w > 0) || !(h > 0)) return false;
    kx = frame_width(app) / w;
    ky = frame_height(app) / h;
    return true;
}

}  // namespace

ProposalMarks::ProposalMarks(App& app, QWidget* picture) : QWidget(picture), app_(app) {
    // Pointer events reach the picture beneath, and no background is filled, so only the painted
    // marks cover it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Starts hidden until a sync finds a shown proposal with a usable scale.
    hide();
}

void ProposalMarks::sync() {
    double kx = 0, ky = 0;
    // The result is ignored: on failure kx and ky stay 0, which the visibility test in the
    // callback turns into hidden.
    frame_per_pixel(app_, kx, ky);
    const QWidget* picture = parentWidget();
    const FrameScale k = frame_scale(app_);
    // The factors and the picture's size are part of Placed, whose == compares every field. A zoom
    // or resize therefore differs from the last value just as a new proposal does.
    shown_.sync(Placed{app_.image_window.proposal, kx * k.x, ky * k.y, picture->width(), picture->height()},
                [&](const Placed& now) {
                    setGeometry(0, 0, now.w, now.h);
                    // Shown only when the proposal asks for it and a picture gives a positive
                    // scale.
                    setVisible(now.view.shown && now.kx > 0);
                    // Raised so the marks stay above the picture widget's other children.
                    if (isVisible()) raise();
                    update();
                });
}

void ProposalMarks::paintEvent(QPaintEvent*) {
    const AxisProposalView& v = app_.image_window.proposal;
    double kx = 0, ky = 0;
    // Unlike sync, the factors are not multiplied by frame_scale here, since to_box maps the frame
    // position into the box itself.
    if (!v.shown || !frame_per_pixel(app_, kx, ky)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Picture pixel times kx and ky gives frame twips, to_box gives the box position in twips, and
    // to_px gives widget pixels.
    const auto on_screen = [&](double px, double py) {
        const ImagePoint b = to_box(app_, px * kx, py * ky);
        return QPointF(to_px(b.x), to_px(b.y));
    };
    for (int axis = 0; axis < 2; ++axis) {
        const ProposedAxis& a = axis == 0 ? v.x : v.y;
        if (a.ticks.empty()) continue;
        // Doubtful shows in orange and dashed; a fit that holds in green.
        const QColor colour = !a.found ? QColor(160, 160, 160) : a.doubtful ? QColor(230, 120, 0) : QColor(0, 150, 60);
        QPen line(colour, 2, a.doubtful ? Qt::DashLine : Qt::SolidLine);
        p.setPen(line);
        p.drawLine(on_screen(a.from_x, a.from_y), on_screen(a.to_x, a.to_y));
        for (const ProposedTick& t : a.ticks) {
            const QPointF c = on_screen(t.px, t.py);
            // A tick left out of the fit is drawn as a red cross; a used one is drawn as a circle
            // in the axis colour.
            p.setPen(QPen(t.used ? colour : QColor(200, 0, 0), 1.5));
            if (t.used) {
                p.drawEllipse(c, 4, 4);
            } else {
                p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
                p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
            }
            // Reads "label → fitted", with a question mark when the fit gives no value.
            const QString text = QString::fromStdString(t.label) + QStringLiteral(" \u2192 ") +
                                 (t.fitted.empty() ? QStringLiteral("?") : QString::fromStdString(t.fitted));
            // Labels of the x axis sit above and left of the tick; labels of the y axis sit to its
            // right.
            const QPointF at = axis == 0 ? c + QPointF(-20, -10) : c + QPointF(8, -6);
            // The font metrics' rectangle is relative to the baseline origin, so translating it to
            // at covers exactly where drawText puts the text, padded two pixels across and one up
            // and down.
            const QRectF r = p.fontMetrics().boundingRect(text).translated(at.toPoint()).adjusted(-2, -1, 2, 1);
            p.fillRect(r, QColor(255, 255, 255, 210));
            p.drawText(at, text);
        }
    }
}

ProposalWindow::ProposalWindow(App& app, std::function<void(std::function<void()>)> handle, QWidget* parent)
    : QDialog(parent, Qt::Tool), app_(app), handle_(std::move(handle)) {
    setWindowTitle(QStringLiteral("Proposed axes"));
    setObjectName("proposal_window");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName("proposal_ticks");
    table_->setHorizontalHeaderLabels({QStringLiteral("Axis"), QStringLiteral("Label read"),
                                       QStringLiteral("Value of the fit"), QStringLiteral("Used")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    layout->addWidget(table_);
    auto* buttons = new QHBoxLayout;
    accept_ = new QPushButton(QStringLiteral("Accept"), this);
    accept_->setObjectName("proposal_accept");
    aside_ = new QPushButton(QStringLiteral("Put aside"), this);
    aside_->setObjectName("proposal_aside");
    buttons->addStretch();
    buttons->addWidget(aside_);
    buttons->addWidget(accept_);
    layout->addLayout(buttons);
    connect(accept_, &QPushButton::clicked, this, [this] { handle_([this] { accept_axis_proposal(app_); }); });
    connect(aside_, &QPushButton::clicked, this, [this] { handle_([this] { dismiss_axis_proposal(app_); }); });
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only column 1 is editable, and filling_ screens out the itemChanged signals that sync's
        // setItem calls raise.
        if (filling_ || item->column() != 1) return;
        // The axis and tick index that sync stored on the item say which label was corrected.
        const int axis = item->data(Qt::UserRole).toInt();
        const std::size_t tick = std::size_t(item->data(Qt::UserRole + 1).toInt());
        const std::string text = item->text().toStdString();
        // The values are captured by copy, so the command holds no reference to the table item.
        handle_([=, this] { edit_proposed_label(app_, axis, tick, text); });
    });
    resize(420, 360);
}

void ProposalWindow::sync() {
    shown_.sync(app_.image_window.proposal, [&](const AxisProposalView& v) {
        filling_ = true;
        summary_->setText(QString::fromStdString(app_.panel.hint_box.text));
        // The table is rebuilt from nothing on each change, with the x ticks first, then the y
        // ticks.
        table_->setRowCount(0);
        for (int axis = 0; axis < 2; ++axis) {
            const ProposedAxis& a = axis == 0 ? v.x : v.y;
            for (std::size_t i = 0; i < a.ticks.size(); ++i) {
                const int row = table_->rowCount();
                table_->insertRow(row);
                auto fixed = [](const QString& s) {
                    auto* it = new QTableWidgetItem(s);
                    // The axis, fitted value and used columns are read only; only the label can be
                    // edited.
                    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
                    return it;
                };
                table_->setItem(row, 0, fixed(axis == 0 ? QStringLiteral("x") : QStringLiteral("y")));
                auto* label = new QTableWidgetItem(QString::fromStdString(a.ticks[i].label));
                label->setData(Qt::UserRole, axis);
                label->setData(Qt::UserRole + 1, int(i));
                table_->setItem(row, 1, label);
                table_->setItem(row, 2, fixed(QString::fromStdString(a.ticks[i].fitted)));
                table_->setItem(row, 3, fixed(a.ticks[i].used ? QStringLiteral("yes") : QStringLiteral("left out")));
            }
        }
        const bool acceptable = proposal_acceptable(app_);
        const bool doubtful = v.x.doubtful || v.y.doubtful;
        // Whether the proposal is acceptable decides if Accept works at all; doubtful only takes
        // away its default role and relabels it. For example, an acceptable doubtful proposal
        // gives an enabled, non-default "Accept anyway".
        accept_->setEnabled(acceptable);
        // A doubtful proposal is never the default: Enter does not take it.
        accept_->setDefault(acceptable && !doubtful);
        accept_->setAutoDefault(acceptable && !doubtful);
        accept_->setText(doubtful && acceptable ? QStringLiteral("Accept anyway") : QStringLiteral("Accept"));
        filling_ = false;
        // Visibility follows the proposal's shown flag on every change.
        setVisible(v.shown);
    });
}

}  // namespace kurvex::qt
