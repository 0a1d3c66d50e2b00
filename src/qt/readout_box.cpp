/*
 * Paints a one-line read-only readout and gives assistive technology its text. setText stores the
 * whole text, then fit() works out the painted copy, elided with the whole text as tooltip when it
 * is too wide, before a repaint is queued; a resize or a font change reruns fit() because the room
 * or the character widths change. A factory installed on the first construction wraps each
 * ReadoutBox in ReadoutAccessible, which reports the stored text rather than the painted one, and
 * takes its name from readoutName().
 */
#include "qt/readout_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>

#include "qt/read_only_text.h"

namespace kurvex::qt {

namespace {

// A read-only text field: its name from the label beside it, its value and its text the readout's.
class ReadoutAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    // The EditableText role together with the readOnly state set below presents the box as a
    // read-only text field.
    explicit ReadoutAccessible(ReadoutBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    // The text interface asked for is the ReadOnlyText base, reached by this cast; any other
    // interface comes from the widget base.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        if (t == QAccessible::Name) return box()->readoutName();
        return QAccessibleWidget::text(t);
    }
    using ReadOnlyText::text;

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

protected:
    QString whole_text() const override { return box()->text(); }

private:
    const ReadoutBox* box() const { return static_cast<const ReadoutBox*>(widget()); }
};

// Any object that is not a ReadoutBox gets nullptr, so Qt's other factories or its default
// handling decide for it.
QAccessibleInterface* readout_accessible(const QString&, QObject* object) {
    if (auto* box = qobject_cast<ReadoutBox*>(object)) return new ReadoutAccessible(box);
    return nullptr;
}

}  // namespace

ReadoutBox::ReadoutBox(QWidget* parent) : QWidget(parent) {
    // The function-local static runs its initializer on the first construction only, so the
    // factory is installed once however many boxes are made.
    static const bool factory_installed = [] {
        QAccessible::installFactory(readout_accessible);
        return true;
    }();
    (void)factory_installed;
    // paintEvent fills its whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void ReadoutBox::setText(const QString& text) {
    // An unchanged text returns here, sending no repaint and no accessibility events.
    if (text == text_) return;
    const QString old = text_;
    text_ = text;
    fit();
    update();
    // Events are built only while an assistive client listens; the text update replaces the old
    // text with the new one from position 0.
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
    // Example: labels at x 10 and 60 overlap the box's rows and the box is at x 100, so the label
    // at 60, the closest from the left, names it.
    if (parentWidget()) {
        for (const QLabel* label :
             parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect g = label->geometry();
            if (label->text().trimmed().isEmpty() || g.left() >= x()) continue;
            // The label must overlap the box vertically; labels above or below are skipped.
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
    // The tooltip is empty when everything fits, and it is set only when it differs, avoiding
    // needless tooltip updates.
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
