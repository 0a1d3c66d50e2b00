#pragma once
// The six drawing switches with their colours, their file, and the preferences window.
#include <string>

#include "model/app.h"

namespace kurvex {

inline constexpr const char* kStartupPreferencesFile = "kurvex.cfg";
inline constexpr const char* kSavedPreferencesFile = "dig.cfg";

// Reads "kurvex.cfg" from the working directory: twelve numbers, colour and switch alternating.
// A missing or damaged file (too few numbers, a switch other than 0, 1 or 2, a colour that is not
// a whole number in 0..16777215) is rebuilt: the colours go back to the defaults, the switches
// read before the fault stay, and the file is written anew.
void load_startup_preferences(App& app);

// The six lines of a preferences file from the committed colours and the current switches.
std::string preferences_file_text(const App& app);

// "Set color..." of preference i: the colour dialog starts at swatch i's colour, and the swatch
// takes the chosen one; a cancelled dialog keeps it.
void choose_preference_color(App& app, int i);

// 0 OK: commit the swatches and apply them; 1 Cancel: swatches back to the committed colours;
// 2 Save: write "dig.cfg" from the committed colours. Each then hides the window and runs the
// spline page's Redrw.
void Form3_Command1_Click(App& app, int i);

// View menu "Preference...": shows the preferences window.
void menu_view_preferences(App& app);

}  // namespace kurvex
