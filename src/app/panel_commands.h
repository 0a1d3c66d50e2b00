#pragma once
// The command buttons of the control panel's two pages, and the text exports they write.
#include <string>
#include <string_view>

#include "model/app.h"

namespace kurvex {

inline constexpr const char* kDigitizeExport = "digitize.txt";
inline constexpr const char* kSplineExport = "spline.txt";

// The "Digitize" page's buttons.
// Clear: the digitized points go, and the control markers are hidden so that digitizing starts
// again on an uncluttered picture.
void clear_points(App& app);
// Recal: the transform is computed again from the axes and every point's row rewritten with it.
void recalculate_points(App& app);
// Save: the table of digitized points to "digitize.txt" in the working directory.
void save_digitized_points(App& app);

// The "Spline" page's buttons.
// Clear: the control points and the curve go.
void clear_control_points(App& app);
// Redrw: the curve is fitted again and drawn; the first time after a Clear it shows every
// control marker.
void redraw_spline(App& app);
// Recalc: the transform is computed again and the control points' table rewritten with it.
void recalculate_spline(App& app);
// Save: the control points and the sampled curve to "spline.txt" in the working directory.
void save_spline_points(App& app);

// The bytes of the two exports as the tables and the curve stand now.
std::string digitize_export_text(const App& app);
std::string spline_export_text(const App& app);

// Writes a user file through write_file_atomically. On failure a message box with `title` names
// the file and the reason and says what became of a file already there, and the result is false.
bool save_file_or_report(App& app, const std::string& path, std::string_view bytes, const std::string& title);

}  // namespace kurvex
