#pragma once
// The magnifier's loupe: a square floating over the visible part of the image window, painted by
// the picture area at the place and with the content the core's geometry gives. It is a small
// window of its own (as a tooltip is), so that following the pointer moves that window rather
// than repainting the picture it uncovers. It is a bare window that paints itself into its backing
// store when it moves or its content changes, without the widget machinery's posted repaints: a
// pointer move then costs little more than the loupe's own drawing.
#include <QBackingStore>
#include <QWindow>
#include <optional>

#include "workspace/magnifier.h"

class QWidget;

namespace kurvex::qt {

class PictureArea;

class LoupeWindow : public QWindow {
    Q_OBJECT
public:
    LoupeWindow(PictureArea* area, QWidget* view);
    void show_loupe(const Loupe& loupe);
    const std::optional<Loupe>& loupe() const { return loupe_; }
    void hide_loupe();
    // Paints the loupe again where it is (what is drawn over the picture changed).
    void repaint();
    int paints() const { return paints_; }  // how many times it was painted

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PictureArea* area_;
    QWidget* view_;
    QBackingStore backing_;
    std::optional<Loupe> loupe_;
    std::optional<Loupe> painted_;  // what the backing store holds
    int paints_ = 0;
};

}  // namespace kurvex::qt
