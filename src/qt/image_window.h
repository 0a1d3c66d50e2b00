#pragma once
// The image window: readouts above the picture area, the caption label and the picture area.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>
#include <memory>
#include <optional>

#include "qt/loupe_window.h"
#include "qt/picture_area.h"
#include "qt/readout_box.h"
#include "qt/sync.h"
#include "model/app.h"

namespace kurvex::qt {

// The scrolled surface under the readouts: it holds the picture area at the box's place and takes
// the pointer beside the picture (the corner drag). Its own coordinates are those of the image
// window shifted up by the readouts' height, whatever the scroll offset.
class PictureCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget* parent = nullptr);
    std::function<void(QMouseEvent* event, bool release)> on_pointer;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class ImageWindow : public QWidget {
    Q_OBJECT
public:
    ImageWindow(App& app, QWidget* parent = nullptr);
    PictureArea* picture() const { return picture_; }
    LoupeWindow* loupe() const { return loupe_.get(); }
    QScrollArea* scroll_area() const { return scroll_; }
    void sync();

    // The top of the scrolled area in the window, in pixels: the readouts and caption sit above.
    static constexpr int kScrollTop = 46;

    // Events of the window outside the picture area, positions in twips.
    std::function<void(int button, int shift, float x, float y)> on_move;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit_canvas();
    void measure_fit_margins();
    void pointer_beside(QMouseEvent* event, QPointF window_pos, bool release);
    // The loupe for the pointer at `pos` on the picture area (pixels), or none.
    void follow_pointer(QPointF pos);
    void refresh_loupe();

    App& app_;
    QScrollArea* scroll_;
    PictureCanvas* canvas_;
    PictureArea* picture_;
    std::unique_ptr<LoupeWindow> loupe_;  // a window of its own, gone before the picture it paints
    // Where the pointer was over the visible part last, for a loupe that follows a zoom or scroll.
    std::optional<QPointF> pointer_in_view_;
    int loupe_overlay_ = 0;  // the picture's overlay changes the loupe shows
    ReadoutBox* twips_;
    ReadoutBox* graph_;
    QLabel* swatch_;
    ReadoutBox* color_;
    QLabel* caption_;
    Shown<TextBox> shown_twips_, shown_graph_, shown_color_;
    Shown<Shape> shown_swatch_;
    Shown<Label> shown_caption_;
    Shown<PointerShape> shown_pointer_;
};

}  // namespace kurvex::qt
