#pragma once
// A text box for a number that never shows a cut number: while the box is not being edited, a text
// wider than the box is drawn with its start and an ellipsis, and the whole text is its tooltip.
// Editing starts with the focus, a key or a click and ends with Enter or the focus leaving; while
// it lasts the box scrolls its text as any line edit.
#include <QLineEdit>

namespace kurvex::qt {

class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

    // Whether the whole text fits the box's text area.
    // Why the value cannot be used, shown as the tooltip; empty when it can.
    void set_fault(const QString& fault);
    bool textFits() const;
    // The text as drawn: while editing the whole text, which the box scrolls; otherwise the text
    // fitted to the box.
    QString shownText() const;
    // For a box the program writes and the user only reads: a text too wide for the box is
    // written in a smaller or narrower letter (down to 6 points) before it is cut.
    void set_shrinks_to_fit(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool editing_ = false;
    QString fault_;
    bool shrinks_ = false;
    QFont designed_font_;
    void fit_font();

    QRect textArea() const;
    bool showsWhole() const;
    void update_tooltip();
};

}  // namespace kurvex::qt
