#include "qt/image_window.h"

#include <QMouseEvent>

#include "qt/convert.h"

namespace kurvex::qt {

namespace {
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
    color_ = readout(this, 448, 170);
    color_->setObjectName("Text2");
    caption_ = new QLabel(this);
    caption_->setObjectName("Label1");
    caption_->setTextFormat(Qt::PlainText);  // a path is never markup
    caption_->setGeometry(8, 30, 1200, 16);
    picture_ = new PictureArea(app, this);
    picture_->setObjectName("Picture1");
    sync();
}

void ImageWindow::sync() {
    const ImageForm& f = app_.form1;
    shown_twips_.sync(f.Text3, [&](const TextBox& t) { twips_->setText(qs(t.text)); });
    shown_graph_.sync(f.Text1, [&](const TextBox& t) { graph_->setText(qs(t.text)); });
    shown_color_.sync(f.Text2, [&](const TextBox& t) { color_->setText(qs(t.text)); });
    shown_swatch_.sync(f.Shape4, [&](const Shape& s) {
        QPalette pal = swatch_->palette();
        pal.setColor(QPalette::Window, to_qcolor(s.fill_color));
        swatch_->setPalette(pal);
    });
    shown_caption_.sync(f.Label1, [&](const Label& l) { caption_->setText(qs(l.caption)); });
    shown_pointer_.sync(f.pointer, [&](PointerShape p) {
        setCursor(p == PointerShape::DiagonalResize ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    });
    picture_->sync();
}

void ImageWindow::mousePressEvent(QMouseEvent* e) {
    // Taking the press keeps the moves of a corner drag coming here until the release.
    e->accept();
}

void ImageWindow::mouseMoveEvent(QMouseEvent* e) {
    if (on_move) on_move(mouse_buttons(e->buttons()), key_shift(e->modifiers()), to_twips(e->position().x()), to_twips(e->position().y()));
}

void ImageWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (on_release) on_release(mouse_buttons(e->button()), key_shift(e->modifiers()), to_twips(e->position().x()), to_twips(e->position().y()));
}

}  // namespace kurvex::qt
