#include "qt/readout_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace kurvex::qt {

namespace {

// A read-only text field: its name from the label beside it, its value the readout's text. The
// text is also offered through the text interface, which is what screen readers on AT-SPI read.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadoutAccessible(ReadoutBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        if (t == QAccessible::Name) return box()->readoutName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    // The text interface: the whole text, with no caret and no selection.
    QString text(int start, int end) const override {
        const QString all = box()->text();
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(box()->text().size()); }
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

private:
    const ReadoutBox* box() const { return static_cast<const ReadoutBox*>(widget()); }
};

QAccessibleInterface* readout_accessible(const QString&, QObject* object) {
    if (auto* box = qobject_cast<ReadoutBox*>(object)) return new ReadoutAccessible(box);
    return nullptr;
}

}  // namespace

ReadoutBox::ReadoutBox(QWidget* parent) : QWidget(parent) {
    static const bool factory_installed = [] {
        QAccessible::installFactory(readout_accessible);
        return true;
    }();
    (void)factory_installed;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void ReadoutBox::setText(const QString& text) {
    if (text == text_) return;
    const QString old = text_;
    text_ = text;
    fit();
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent value(this, text_);
        QAccessible::updateAccessibility(&value);
        QAccessibleTextUpdateEvent changed(this, 0, old, text_);
        QAccessible::updateAccessibility(&changed);
    }
}

QString ReadoutBox::readoutName() const {
    if (!accessibleName().isEmpty()) return accessibleName();
    // The caption label of a readout stands to its left on the same row.
    const QLabel* nearest = nullptr;
    if (parentWidget()) {
        for (const QLabel* label :
             parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect g = label->geometry();
            if (label->text().trimmed().isEmpty() || g.left() >= x()) continue;
            if (g.bottom() < y() || g.top() > geometry().bottom()) continue;
            if (!nearest || g.left() > nearest->x()) nearest = label;
        }
    }
    return nearest ? nearest->text().trimmed() : QString();
}

void ReadoutBox::fit() {
    const QFontMetrics fm = fontMetrics();
    const int room = textRect().width();
    const bool fits = fm.horizontalAdvance(text_) <= room;
    shown_ = fits ? text_ : fm.elidedText(text_, Qt::ElideRight, room);
    const QString tip = fits ? QString() : text_;
    if (toolTip() != tip) setToolTip(tip);
}

void ReadoutBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shown_);
}

void ReadoutBox::resizeEvent(QResizeEvent*) {
    fit();
}

void ReadoutBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) fit();
    QWidget::changeEvent(event);
}

}  // namespace kurvex::qt
