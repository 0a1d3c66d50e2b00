#pragma once
// The accessible text interface of a control that shows one line of text and has no caret and no
// selection (a readout, a combo box that cannot be edited): screen readers on AT-SPI read a
// control's text through it.
#include <QAccessible>
#include <algorithm>

namespace kurvex::qt {

class ReadOnlyText : public QAccessibleTextInterface {
public:
    QString text(int start, int end) const override {
        const QString all = whole_text();
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(whole_text().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

protected:
    virtual QString whole_text() const = 0;
};

}  // namespace kurvex::qt
