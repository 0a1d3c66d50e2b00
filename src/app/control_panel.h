#pragma once
// The control panel's page switching.
#include <optional>
#include <string>
#include <string_view>

#include "model/app.h"

namespace kurvex {

// Shows and enables the page of the selected tab, hides and disables the other.
void show_chosen_page(App& app);

}  // namespace kurvex

namespace kurvex {

// The hint of a panel control under the pointer (name and index as on the panel), or nothing
// for a control without a hint.
std::optional<std::string> panel_hint(const App& app, std::string_view control, int index = 0);

// MouseMove over a panel control: its hint replaces the hint box's text; nothing clears it.
void show_panel_hint(App& app, std::string_view control, int index = 0);

// What a newcomer does first, in the hint box from start-up until a tool or a control's hint
// replaces it.
inline constexpr const char* kStartHint =
    "Load a picture (File, Load image...), choose Axis and drag the ends of the axis lines onto "
    "the chart's axes, then type the four axis values, each followed by Enter. Then choose "
    "Add point and click on the chart.";

}  // namespace kurvex
