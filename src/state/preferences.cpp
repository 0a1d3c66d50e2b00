#include "state/preferences.h"

namespace kurvex {

void load_startup_preferences(App& app) {
    // Until the preferences file is read, the program runs with the default colours, all on.
    app.state.draw_colors = {palette::green,      palette::light_red, palette::green,
                             palette::light_blue, palette::brown,     palette::light_red};
}

}  // namespace kurvex
