#pragma once
// The running program: the state record, the four windows as plain data, and the platform.
#include "model/app_state.h"
#include "model/forms.h"
#include "model/history.h"
#include "model/platform.h"

namespace kurvex {

struct App {
    explicit App(Platform& p) : platform(p) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    AppState state;
    MainForm frame;
    ImageForm image_window;
    PanelForm panel;
    PrefsForm prefs_window;
    EditHistory history;  // undo, redo and the modified flag
    Platform& platform;
};

}  // namespace kurvex
