#pragma once
// The magnifier's loupe: a square floating over the visible part of the image window, painted by
// the picture area at the place and with the content the core's geometry gives. It is a small
// window of its own (as a tooltip is), so that following the pointer moves that window rather
// than repainting the picture it uncovers: the move then costs little more than the loupe's paint.
#include <QWidget>
#include <optional>

#include "workspace/magnifier.h"

namespace kurvex::qt {

class PictureArea;

class LoupeWidget : public QWidget {
    Q_OBJECT
public:
    LoupeWidget(PictureArea* area, QWidget* parent);
    void show_loupe(const Loupe& loupe);
    const std::optional<Loupe>& loupe() const { return loupe_; }
    void hide_loupe();
    int paints() const { return paints_; }  // how many times it was painted

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureArea* area_;
    QWidget* view_;
    std::optional<Loupe> loupe_;
    int paints_ = 0;
};

}  // namespace kurvex::qt
