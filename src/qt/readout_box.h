#pragma once
// A display-only text box for the readouts above the picture. It is repainted on every pointer
// move, so it draws its frame and text itself instead of going through a line edit's layout.
#include <QPainter>
#include <QWidget>

namespace kurvex::qt {

class ReadoutBox : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutBox(QWidget* parent = nullptr) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }
    QString text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

}  // namespace kurvex::qt
