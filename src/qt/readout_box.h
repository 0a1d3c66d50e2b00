#pragma once
// A display-only text box for the readouts above the picture. It is repainted on every pointer
// move, so it draws its frame and text itself instead of going through a line edit's layout.
// A text wider than the box ends in an ellipsis, never cut off unseen, and the whole text is its
// tooltip; assistive technology reads the whole text as the box's value.
#include <QWidget>

namespace kurvex::qt {

class ReadoutBox : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutBox(QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);

    // The text as painted: the whole text, or its start and an ellipsis when it is too wide.
    QString shownText() const { return shown_; }
    // The name a reader hears: the accessible name, else the label just before the box on its row.
    QString readoutName() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QRect textRect() const { return rect().adjusted(4, 0, -4, 0); }
    void fit();

    QString text_;
    QString shown_;
};

}  // namespace kurvex::qt
