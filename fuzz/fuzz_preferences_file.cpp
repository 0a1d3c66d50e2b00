// Any bytes as "kurvex.cfg": the start-up read must take them or repair the file, and whatever it
// leaves behind must be read back by the next start without another repair.
#include <cstdint>

#include "fuzz_work_dir.h"
#include "app/preferences.h"
#include "support/fake_platform.h"

using namespace kurvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_work_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::put("kurvex.cfg", data, size);
    testing::FakePlatform platform;
    App app(platform, platform);
    load_startup_preferences(app);
    fuzz::require(platform.messages.empty(), "no message at start-up");
    for (const CheckBox& box : app.prefs_window.switches) fuzz::require(box.value >= 0 && box.value <= 2, "switch 0, 1 or 2");
    for (Color c : app.state.draw_colors) fuzz::require(c <= 0xFFFFFF, "colour within 24 bits");

    const std::string left = fuzz::get("kurvex.cfg");
    App next(platform, platform);
    load_startup_preferences(next);
    fuzz::require(fuzz::get("kurvex.cfg") == left, "the next start reads the file without repair");
    fuzz::require(next.state.draw_colors == app.state.draw_colors, "the next start reads the same colours");
    for (int i = 0; i < 6; ++i)
        fuzz::require(next.prefs_window.switches[i].value == app.prefs_window.switches[i].value, "the next start reads the same switches");
    return 0;
}
