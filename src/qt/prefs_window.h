/*
 * Declares the preferences window: six rows of check box, colour button and swatch, indexed by
 * switch number, plus three command buttons, with accessors that hand those widgets out by index.
 */
#pragma once
// The preferences window: six rows of switch, "Set color..." and swatch, and OK, Cancel, Save.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>

#include "qt/sync.h"
#include "model/app.h"

namespace kurvex::qt {

class PrefsWindow : public QWidget {
    Q_OBJECT
public:
    PrefsWindow(App& app, std::function<void()> after_event, QWidget* parent = nullptr);
    void sync();
    // i must be 0 to 2 here and 0 to 5 for the row accessors, because std::array's [] does not
    // check bounds.
    QPushButton* command1(int i) const { return command1_[i]; }
    QPushButton* command2(int i) const { return command2_[i]; }
    QCheckBox* check1(int i) const { return check1_[i]; }

protected:
    bool event(QEvent* event) override;

private:
    void handle(const std::function<void()>& handler);

    App& app_;
    std::function<void()> after_event_;
    // True only inside sync, while the check boxes' signals must not write the model.
    bool syncing_ = false;
    std::array<QCheckBox*, 6> check1_{};
    std::array<QPushButton*, 6> command2_{};
    std::array<QLabel*, 6> swatch_{};
    std::array<QPushButton*, 3> command1_{};
    // The values last given to the widgets, one pair per row, passed to each Shown's sync.
    std::array<Shown<CheckBox>, 6> shown_check_;
    std::array<Shown<Shape>, 6> shown_swatch_;
};

}  // namespace kurvex::qt
