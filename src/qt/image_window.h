#pragma once
// The image window: readouts above the picture area, the caption label and the picture area.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "qt/picture_area.h"
#include "qt/readout_box.h"
#include "qt/sync.h"
#include "ui/app.h"

namespace kurvex::qt {

class ImageWindow : public QWidget {
    Q_OBJECT
public:
    ImageWindow(App& app, QWidget* parent = nullptr);
    PictureArea* picture() const { return picture_; }
    void sync();

    // Events of the window outside the picture area, positions in twips.
    std::function<void(int button, int shift, float x, float y)> on_move, on_release;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    App& app_;
    PictureArea* picture_;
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
