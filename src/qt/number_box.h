#pragma once
// A text box for a number that never shows a cut number: while the box is not being edited, a text
// wider than the box is drawn with its start and an ellipsis, and the whole text is its tooltip.
// While it has the focus it edits as any line edit.
#include <QLineEdit>

namespace kurvex::qt {

class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

    // Whether the whole text fits the box's text area.
    bool textFits() const;
    // The text as drawn while the box has no focus.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textArea() const;
    void update_tooltip();
};

}  // namespace kurvex::qt
