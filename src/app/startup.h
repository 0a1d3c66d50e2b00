#pragma once
// Start-up: the banner, the start values, the windows and the controls.
#include "model/app.h"

namespace kurvex {

inline constexpr const char* kBannerText = "Kurvex version 1";
inline constexpr const char* kBannerTitle = "Kurvex";

// What a start without a window leaves out: the banner, and the preferences file, which is neither
// read nor rebuilt (the default colours and switches stay).
struct StartOptions {
    bool banner = true;
    bool preferences_file = true;
};

// The whole start-up sequence, in its order. The view sets the frame's size before calling it.
void start_program(App& app, StartOptions options = {});

// Start values, array sizes and the preferences file.
void init_state(App& app, bool preferences_file = true);

// Brings the controls into their start-up state from the state record.
void init_controls(App& app);

// Stores the chosen pointer tool.
void set_edit_mode(App& app, int index);

// Column widths of a coordinate table: the three columns fill the table less 350 twips.
void set_table_column_widths(Grid& grid);

}  // namespace kurvex
