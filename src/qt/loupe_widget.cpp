#include "qt/loupe_widget.h"

#include <QPainter>

#include "qt/picture_area.h"

namespace kurvex::qt {

LoupeWidget::LoupeWidget(PictureArea* area, QWidget* parent)
    // Never takes the focus or the pointer's events: keys and presses still go to the picture.
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus),
      area_(area),
      view_(parent) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName("loupe");
    // The pointer's events go to the picture under the loupe.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    resize(kLoupeSide, kLoupeSide);
    hide();
}

void LoupeWidget::show_loupe(const Loupe& loupe) {
    const bool changed = !loupe_ || !(*loupe_ == loupe);
    loupe_ = loupe;
    // Its place on the screen: the image window itself may have moved since.
    const QPoint at = view_->mapToGlobal(QPoint(loupe.left, loupe.top));
    if (pos() != at) move(at);
    if (isHidden()) {
        show();
        raise();
    } else if (changed) {
        update();
    }
}

void LoupeWidget::hide_loupe() {
    loupe_.reset();
    hide();
}

void LoupeWidget::paintEvent(QPaintEvent*) {
    if (!loupe_) return;
    ++paints_;
    QPainter p(this);
    area_->paint_loupe(p, *loupe_);
}

}  // namespace kurvex::qt
