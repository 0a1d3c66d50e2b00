#pragma once
// The six drawing switches with their colours, and their file.
#include "ui/app.h"

namespace kurvex {

// Reads "kurvex.cfg" from the working directory, or rebuilds it with the defaults.
void load_startup_preferences(App& app);

}  // namespace kurvex
