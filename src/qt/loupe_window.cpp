#include "qt/loupe_window.h"

#include <QExposeEvent>
#include <QPainter>
#include <QWidget>

#include "qt/picture_area.h"

namespace kurvex::qt {

LoupeWindow::LoupeWindow(PictureArea* area, QWidget* view) : area_(area), view_(view), backing_(this) {
    // Never takes the focus or the pointer's events: keys and presses still go to the picture.
    setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setObjectName("loupe");
    resize(kLoupeSide, kLoupeSide);
}

void LoupeWindow::show_loupe(const Loupe& loupe) {
    const bool changed = !loupe_ || !(*loupe_ == loupe);
    loupe_ = loupe;
    // Its place on the screen: the image window itself may have moved since.
    const QPoint at = view_->mapToGlobal(QPoint(loupe.left, loupe.top));
    if (position() != at) setPosition(at);
    if (!isVisible()) {
        // A tool tip's window, mapped on top of the others and kept with the frame it belongs to
        // (some platforms place such a window only relative to its parent).
        if (!transientParent()) setTransientParent(view_->window()->windowHandle());
        show();
    } else if (changed) {
        repaint();
    }
}

void LoupeWindow::hide_loupe() {
    loupe_.reset();
    painted_.reset();  // what is drawn over the picture may change before it shows again
    hide();
}

void LoupeWindow::exposeEvent(QExposeEvent*) {
    if (!isExposed()) return;
    // What the backing store holds is still the loupe shown: put it on the screen again (some
    // platforms expose the window after every move).
    if (painted_ && loupe_ && *painted_ == *loupe_)
        backing_.flush(QRect(QPoint(0, 0), size()));
    else
        repaint();
}

void LoupeWindow::resizeEvent(QResizeEvent*) {
    backing_.resize(size());
    painted_.reset();
}

void LoupeWindow::repaint() {
    if (!loupe_ || !isExposed()) return;
    ++paints_;
    const QRect all(QPoint(0, 0), size());
    backing_.beginPaint(all);
    QPaintDevice* device = backing_.paintDevice();
    auto* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    if (image && image->depth() == 32 && image->devicePixelRatio() == 1 && image->width() >= kLoupeSide &&
        image->height() >= kLoupeSide) {
        area_->paint_loupe(*image, *loupe_);  // straight into what is put on the screen
    } else {
        // Another kind of surface, or one of more pixels than the loupe's (a high-density screen).
        QImage square(kLoupeSide, kLoupeSide, QImage::Format_RGB32);
        area_->paint_loupe(square, *loupe_);
        QPainter p(device);
        p.drawImage(all, square);
    }
    backing_.endPaint();
    backing_.flush(all);
    painted_ = loupe_;
}

}  // namespace kurvex::qt
