/*
 * Builds the preferences window's widgets at fixed positions, wires them to the app model, and
 * mirrors the model back into them. Check boxes write their state straight into
 * app_.prefs_window.switches. Buttons run app commands through handle, which then calls
 * after_event_. sync pushes switch values and swatch colours into the widgets, with syncing_ set
 * so the check boxes' own signals do not write back.
 */
#include "qt/prefs_window.h"

#include <QEvent>
#include <QGroupBox>
#include <QMdiSubWindow>

#include "qt/convert.h"
#include "qt/fixed_border.h"
#include "app/preferences.h"

namespace kurvex::qt {

PrefsWindow::PrefsWindow(App& app, std::function<void()> after_event, QWidget* parent)
    : QWidget(parent), app_(app), after_event_(std::move(after_event)) {
    auto* frame = new QGroupBox(QStringLiteral("Draw"), this);
    frame->setGeometry(8, 2, 363, 172);
    // Rows from top to bottom: axes, digitized points, ruler, control points, polylines, curve.
    const int order[6] = {kPrefAxes, kPrefDigitized, kPrefRuler, kPrefControl, kPrefPolyline, kPrefCurve};
    for (int row = 0; row < 6; ++row) {
        // i is the model index and row only fixes the vertical place, so widgets, arrays and
        // object names are keyed by i. For example, the box for switches[i] is named Check1_i
        // wherever its row falls.
        const int i = order[row];
        const int y = 20 + row * 24;
        check1_[i] = new QCheckBox(qs(app_.prefs_window.switches[i].caption), frame);
        check1_[i]->setObjectName(QStringLiteral("Check1_%1").arg(i));
        check1_[i]->setGeometry(10, y, 170, 22);
        command2_[i] = new QPushButton(QStringLiteral("Set color..."), frame);
        command2_[i]->setObjectName(QStringLiteral("Command2_%1").arg(i));
        command2_[i]->setGeometry(190, y, 100, 22);
        swatch_[i] = new QLabel(frame);
        swatch_[i]->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        swatch_[i]->setGeometry(300, y + 1, 50, 20);
        swatch_[i]->setFrameShape(QFrame::Box);
        swatch_[i]->setAutoFillBackground(true);
        // Six rows of the same button and swatch: each says which drawing it colours.
        const QString what = qs(app_.prefs_window.switches[i].caption).toLower();
        command2_[i]->setAccessibleName(QStringLiteral("Set %1 colour...").arg(what));
        swatch_[i]->setAccessibleName(QStringLiteral("%1 colour").arg(what));
        connect(check1_[i], &QCheckBox::stateChanged, this, [this, i](int state) {
            // Skipped while sync is setting the box, so showing the model never writes it back.
            if (syncing_) return;
            // Maps Qt's check states to the model's values: 0 unchecked, 1 checked, 2 partially
            // checked.
            app_.prefs_window.switches[i].value = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
        });
        // The colour choice goes through handle so that after_event_ follows it, just as it does
        // for OK, Cancel and Save.
        connect(command2_[i], &QPushButton::clicked, this, [this, i] { handle([&] { choose_preference_color(app_, i); }); });
    }
    const char* captions[3] = {"OK", "Cancel", "Save"};
    for (int i = 0; i < 3; ++i) {
        command1_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        command1_[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        command1_[i]->setGeometry(52 + i * 95, 180, 85, 24);
        connect(command1_[i], &QPushButton::clicked, this, [this, i] { handle([&] { Form3_Command1_Click(app_, i); }); });
    }
    // Fills the widgets from the model only once all six rows exist, since sync touches every
    // array entry.
    sync();
}

bool PrefsWindow::event(QEvent* event) {
    // A fixed dialog border: the window is moved, never sized, by hand.
    if (event->type() == QEvent::ParentChange) keep_border_fixed(qobject_cast<QMdiSubWindow*>(parentWidget()));
    return QWidget::event(event);
}

void PrefsWindow::handle(const std::function<void()>& handler) {
    handler();
    // The handler runs first; the hook, when one was given, sees its effects.
    if (after_event_) after_event_();
}

void PrefsWindow::sync() {
    // Raised for the whole pass, so every stateChanged that setCheckState emits is ignored.
    syncing_ = true;
    for (int i = 0; i < 6; ++i) {
        shown_check_[i].sync(app_.prefs_window.switches[i], [&](const CheckBox& c) {
            // Tristate only while the model holds 2, so a box the model marks plainly on or off
            // cannot be clicked into the partial state.
            check1_[i]->setTristate(c.value == 2);
            check1_[i]->setCheckState(c.value == 0 ? Qt::Unchecked : c.value == 1 ? Qt::Checked : Qt::PartiallyChecked);
        });
        shown_swatch_[i].sync(app_.prefs_window.swatches[i], [&](const Shape& s) {
            QPalette pal = swatch_[i]->palette();
            pal.setColor(QPalette::Window, to_qcolor(s.fill_color));
            swatch_[i]->setPalette(pal);
            // The colour's name gives screen readers the swatch's colour, which the palette alone
            // does not convey.
            swatch_[i]->setAccessibleDescription(to_qcolor(s.fill_color).name());
        });
    }
    syncing_ = false;
}

}  // namespace kurvex::qt
