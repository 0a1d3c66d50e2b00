/*
 * Draws a line edit that, while it is not being edited, paints its text cut with an ellipsis and
 * shows the whole text, or a fault message, as its tooltip; it can first shrink or narrow its font
 * so that the text fits. A text change, a resize and set_shrinks_to_fit all refit the font before
 * refreshing the tooltip, so the tooltip measures fit with the new font. editing_ is set by focus,
 * a click or a key and cleared by Enter; together with the focus it decides whether the stock
 * painting or the cut painting runs.
 */
#include "qt/number_box.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kurvex::qt {

NumberBox::NumberBox(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        fit_font();
        update_tooltip();
    });
}

void NumberBox::set_shrinks_to_fit(bool on) {
    // The designed font is saved only when shrinking turns on and restored only when it turns off,
    // so repeated calls with the same value keep the first saved font.
    if (on && !shrinks_) designed_font_ = font();
    if (!on && shrinks_) setFont(designed_font_);
    shrinks_ = on;
    fit_font();
    update_tooltip();
}

void NumberBox::fit_font() {
    if (!shrinks_) return;
    const int room = textArea().width();
    QFont f = designed_font_;
    // Sizes are tried from the designed size down in half-point steps to 6 pt, and at each size
    // the three stretches from widest to narrowest; the first that fits wins. A 10 pt font tries
    // 10 normal, 10 semi-condensed, 10 condensed, then 9.5 normal, and so on.
    for (double pt = designed_font_.pointSizeF(); pt >= 6.0; pt -= 0.5) {
        for (int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
            f.setPointSizeF(pt);
            f.setStretch(stretch);
            if (QFontMetrics(f).horizontalAdvance(text()) <= room) {
                if (font() != f) setFont(f);
                return;
            }
        }
    }
    // When nothing fits even at 6 pt condensed, the designed font comes back and painting cuts the
    // text.
    if (font() != designed_font_) setFont(designed_font_);  // cut with an ellipsis, whole in the tooltip
}

QRect NumberBox::textArea() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // The line edit keeps two pixels on each side inside its contents.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
        .marginsRemoved(textMargins())
        .adjusted(2, 0, -2, 0);
}

bool NumberBox::textFits() const {
    // Measured with the current font, so after fit_font a shrunk text counts as fitting.
    return fontMetrics().horizontalAdvance(text()) <= textArea().width();
}

bool NumberBox::showsWhole() const {
    return (hasFocus() && editing_) || textFits();
}

QString NumberBox::shownText() const {
    return showsWhole() ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, textArea().width());
}

void NumberBox::set_fault(const QString& fault) {
    fault_ = fault;
    update_tooltip();
}

void NumberBox::update_tooltip() {
    // Why a value is refused comes first; otherwise a cut value shows whole in the tooltip.
    const QString tip = !fault_.isEmpty() ? fault_ : textFits() ? QString() : text();
    if (toolTip() != tip) setToolTip(tip);
}

void NumberBox::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    fit_font();
    update_tooltip();
}

void NumberBox::focusInEvent(QFocusEvent* event) {
    editing_ = true;
    QLineEdit::focusInEvent(event);
}

void NumberBox::mousePressEvent(QMouseEvent* event) {
    editing_ = true;
    QLineEdit::mousePressEvent(event);
}

void NumberBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    editing_ = true;
    QLineEdit::keyPressEvent(event);
    if (enter) {
        // Cleared only after the base class has handled Enter, so anything it triggers directly
        // runs while the box still counts as being edited.
        editing_ = false;  // the value is given: show it as a whole again
        update();
    }
}

void NumberBox::paintEvent(QPaintEvent* event) {
    if (showsWhole()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // The style draws only the frame; the text is drawn by hand, clipped to the text area, with no
    // cursor or selection.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect area = textArea();
    p.setClipRect(area);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace kurvex::qt
