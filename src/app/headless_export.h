#pragma once
// The text exports of a project, written without a window: what "Save [digitize.txt]", "Save
// [spline.txt]" and "Export all series (CSV)..." write after the project is opened in the window,
// byte for byte.
#include <iosfwd>
#include <optional>
#include <string>

#include "files/series_csv.h"
#include "model/app_state.h"

namespace kurvex {

struct ExportJob {
    std::string project;
    std::optional<std::string> digitize, spline;  // where each export goes; nothing: not written
    int curve_kind = CubicSpline;                 // the curve chosen on the Spline page
    // Every series (or the one named) as CSV, as File > "Export all series (CSV)..." writes it.
    std::optional<std::string> csv;
    CsvLayout csv_layout = CsvLayout::Long;
    std::optional<std::string> csv_series;
};

// Opens the project as the window does at start-up (without the banner, and without reading or
// rebuilding the preferences file, which only colours the drawing) and writes the exports asked
// for. A project the window would refuse is refused with the window's reason on `err`, and the
// result is 1; so is an export that cannot be written. Messages the window would show and then
// carry on (a picture that cannot be read) go to `err` as warnings. 0 when all went well.
int run_headless_export(const ExportJob& job, std::ostream& err);

}  // namespace kurvex
