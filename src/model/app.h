#pragma once
// The running program: the state record, the four windows as plain data, and the ports to the
// user (dialogs) and to the picture shown.
#include "model/app_state.h"
#include "model/dialogs.h"
#include "model/forms.h"
#include "model/history.h"
#include "model/pictures.h"

namespace kurvex {

struct App {
    App(Dialogs& d, Pictures& p) : dialogs(d), pictures(p) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    AppState state;
    MainForm frame;
    ImageForm image_window;
    PanelForm panel;
    PrefsForm prefs_window;
    EditHistory history;  // undo, redo and the modified flag
    Dialogs& dialogs;
    Pictures& pictures;
};

}  // namespace kurvex
