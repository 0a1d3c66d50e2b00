#include "qt/loupe_widget.h"

#include <QPainter>

#include "qt/picture_area.h"

namespace kurvex::qt {

LoupeWidget::LoupeWidget(PictureArea* area, QWidget* parent) : QWidget(parent), area_(area) {
    setObjectName("loupe");
    // The pointer's events go to the picture under the loupe.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    resize(kLoupeSide, kLoupeSide);
    hide();
}

void LoupeWidget::show_loupe(const Loupe& loupe) {
    const bool moved = !loupe_ || loupe_->left != loupe.left || loupe_->top != loupe.top;
    const bool changed = !loupe_ || !(*loupe_ == loupe);
    loupe_ = loupe;
    if (moved) move(loupe.left, loupe.top);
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
