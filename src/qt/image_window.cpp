#include "qt/image_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

#include "qt/convert.h"
#include "workspace/cursor.h"

namespace kurvex::qt {

namespace {

// A scroll bar that, when only its value changes, repaints where its slider was and where it is
// now rather than the whole bar: the style paints the groove's gradient along its whole length,
// which on a tall bar costs several times a scroll step's own drawing.
class ScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override {
        if (change != SliderValueChange || !isVisible()) {
            QScrollBar::sliderChange(change);
            return;
        }
        // Across the whole bar, and a little beyond the slider's rectangle along it: styles draw
        // the slider's edges and shadow there.
        const QRect now = slider_rect();
        const QRect both = shown_slider_.united(now);
        constexpr int kEdge = 8;
        update(orientation() == Qt::Vertical ? QRect(0, both.top() - kEdge, width(), both.height() + 2 * kEdge)
                                             : QRect(both.left() - kEdge, 0, both.width() + 2 * kEdge, height()));
        shown_slider_ = now;
    }
    void paintEvent(QPaintEvent* e) override {
        QScrollBar::paintEvent(e);
        shown_slider_ = slider_rect();
    }

private:
    QRect slider_rect() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    }
    QRect shown_slider_;
};

ReadoutBox* readout(QWidget* parent, int x, int w) {
    auto* e = new ReadoutBox(parent);
    e->setGeometry(x, 6, w, 22);
    return e;
}
QLabel* label(QWidget* parent, const char* text, int x) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, 6, 40, 22);
    return l;
}
}  // namespace

ImageWindow::ImageWindow(App& app, QWidget* parent) : QWidget(parent), app_(app) {
    setMouseTracking(true);
    label(this, "Twip", 8);
    twips_ = readout(this, 40, 100);
    twips_->setObjectName("Text3");
    label(this, "X-Y ", 150);
    graph_ = readout(this, 182, 190);
    graph_->setObjectName("Text1");
    label(this, "Color", 382);
    swatch_ = new QLabel(this);
    swatch_->setGeometry(420, 6, 22, 22);
    swatch_->setFrameShape(QFrame::Box);
    swatch_->setAutoFillBackground(true);
    swatch_->setAccessibleName(QStringLiteral("colour under the pointer"));
    color_ = readout(this, 448, 170);
    color_->setObjectName("Text2");
    caption_ = new QLabel(this);
    caption_->setObjectName("Label1");
    caption_->setTextFormat(Qt::PlainText);  // a path is never markup
    caption_->setGeometry(8, 30, 1200, 16);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("form1_scroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBar(new ScrollBar(Qt::Horizontal));
    scroll_->setVerticalScrollBar(new ScrollBar(Qt::Vertical));
    canvas_ = new PictureCanvas;
    canvas_->on_pointer = [this](QMouseEvent* e, bool release) {
        pointer_beside(e, e->position() + QPointF(0, kScrollTop), release);
    };
    scroll_->setWidget(canvas_);
    picture_ = new PictureArea(app, canvas_);
    picture_->setObjectName("Picture1");
    picture_->setAccessibleName(QStringLiteral("picture"));
    picture_->setAccessibleDescription(QString::fromUtf8(kPictureKeysHint));
    loupe_ = std::make_unique<LoupeWindow>(picture_, scroll_->viewport());
    picture_->on_hover = [this](QPointF pos) { follow_pointer(pos); };
    picture_->on_leave = [this] {
        pointer_in_view_.reset();
        loupe_->hide_loupe();
    };
    for (QScrollBar* bar : {scroll_->horizontalScrollBar(), scroll_->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { refresh_loupe(); });
    scroll_->setGeometry(0, kScrollTop, width(), std::max(0, height() - kScrollTop));
    sync();
}

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Opaque, so that a scroll moves the pixels already drawn and only the strip it uncovers is
    // painted again: a zoomed picture is costly to paint whole.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureCanvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(e->rect(), palette().window());
}

void PictureCanvas::mousePressEvent(QMouseEvent* e) {
    // Taking the press keeps the moves of a corner drag coming here until the release.
    e->accept();
}
void PictureCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (on_pointer) on_pointer(e, false);
}
void PictureCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (on_pointer) on_pointer(e, true);
}

void ImageWindow::pointer_beside(QMouseEvent* e, QPointF pos, bool release) {
    if (release) {
        if (on_release) on_release(mouse_buttons(e->button()), key_shift(e->modifiers()), to_twips(pos.x()), to_twips(pos.y()));
    } else {
        if (on_move) on_move(mouse_buttons(e->buttons()), key_shift(e->modifiers()), to_twips(pos.x()), to_twips(pos.y()));
    }
}

void ImageWindow::follow_pointer(QPointF pos) {
    QWidget* view = scroll_->viewport();
    const QPointF in_view = pos + QPointF(picture_->mapTo(view, QPoint(0, 0)));
    pointer_in_view_ = in_view;
    if (!app_.frame.magnifier_checked) {
        if (loupe_->isVisible()) loupe_->hide_loupe();
        return;
    }
    const auto l = place_loupe(app_, to_twips(pos.x()), to_twips(pos.y()), int(std::floor(in_view.x())),
                               int(std::floor(in_view.y())), view->width(), view->height());
    if (l)
        loupe_->show_loupe(*l);
    else
        loupe_->hide_loupe();
}

void ImageWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    scroll_->setGeometry(0, kScrollTop, width(), std::max(0, height() - kScrollTop));
    measure_fit_margins();
    fit_canvas();
}

void ImageWindow::measure_fit_margins() {
    // The sub-window's frame and title bar, the readouts above the scrolled area, and the box's
    // offset in that area on both sides: a box fitted within what is left shows whole, with no
    // scroll bar. Measured here, once the sub-window has laid this window out in it.
    const QWidget* outer = parentWidget();
    if (!outer || !outer->inherits("QMdiSubWindow")) return;
    const QSize frame = outer->size() - size();
    // Before the sub-window's first layout this window still has a size of its own.
    constexpr int kMostFrame = 160;
    if (frame.width() < 0 || frame.height() < 0 || frame.width() > kMostFrame || frame.height() > kMostFrame)
        return;
    const QPoint offset(to_px_i(app_.image_window.picture.left), to_px_i(app_.image_window.picture.top) - kScrollTop);
    const int margin_w = frame.width() + 2 * std::max(0, offset.x());
    const int margin_h = frame.height() + kScrollTop + 2 * std::max(0, offset.y());
    app_.image_window.fit_margin_width = to_twips(margin_w);
    app_.image_window.fit_margin_height = to_twips(margin_h);
}

void ImageWindow::fit_canvas() {
    // Room for the whole box and a margin past its corner, so the resize corner can be reached;
    // never smaller than the visible area, so the pointer beside the picture is always seen.
    const QRect box = picture_->geometry();
    constexpr int kMargin = 24;
    const QSize view = scroll_->maximumViewportSize();
    const auto side = [](int view_side, int box_end) {
        return box_end <= view_side ? view_side : box_end + kMargin;  // scroll only when the box does not fit
    };
    const QSize want(side(view.width(), box.right() + 1), side(view.height(), box.bottom() + 1));
    if (canvas_->size() != want) canvas_->resize(want);
}

void ImageWindow::sync() {
    const ImageForm& f = app_.image_window;
    shown_twips_.sync(f.twips_readout, [&](const TextBox& t) { twips_->setText(qs(t.text)); });
    shown_graph_.sync(f.graph_readout, [&](const TextBox& t) { graph_->setText(qs(t.text)); });
    shown_color_.sync(f.color_readout, [&](const TextBox& t) { color_->setText(qs(t.text)); });
    shown_swatch_.sync(f.color_swatch, [&](const Shape& s) {
        QPalette pal = swatch_->palette();
        pal.setColor(QPalette::Window, to_qcolor(s.fill_color));
        swatch_->setPalette(pal);
    });
    shown_caption_.sync(f.caption, [&](const Label& l) { caption_->setText(qs(l.caption)); });
    shown_pointer_.sync(f.pointer, [&](PointerShape p) {
        setCursor(p == PointerShape::DiagonalResize ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    });
    picture_->sync(QPoint(0, -kScrollTop));
    picture_->hold_planes(app_.frame.magnifier_checked || picture_->zoomed_past_own_size());
    fit_canvas();
    refresh_loupe();
}

void ImageWindow::refresh_loupe() {
    const int overlay = picture_->overlay_changes();
    const auto seen = qScopeGuard([&] { loupe_overlay_ = overlay; });
    // The loupe follows what changed under a pointer that did not move (a zoom, a scroll, a new
    // marker).
    if (!app_.frame.magnifier_checked || !pointer_in_view_) {
        if (loupe_->isVisible()) loupe_->hide_loupe();
    } else {
        const QPointF on_box = *pointer_in_view_ - QPointF(picture_->mapTo(scroll_->viewport(), QPoint(0, 0)));
        if (picture_->rect().contains(on_box.toPoint())) {
            follow_pointer(on_box);
            // What is drawn over the picture shows in the loupe too.
            if (picture_->overlay_changes() != loupe_overlay_) loupe_->repaint();
        } else {
            loupe_->hide_loupe();
        }
    }
}

void ImageWindow::mousePressEvent(QMouseEvent* e) {
    // Taking the press keeps the moves of a corner drag coming here until the release.
    e->accept();
}

void ImageWindow::mouseMoveEvent(QMouseEvent* e) { pointer_beside(e, e->position(), false); }

void ImageWindow::mouseReleaseEvent(QMouseEvent* e) { pointer_beside(e, e->position(), true); }

}  // namespace kurvex::qt
