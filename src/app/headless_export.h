#pragma once
// The text exports of a project, written without a window: what "Save [digitize.txt]", "Save
// [spline.txt]" and "Export all series (CSV)..." write after the project is opened in the window,
// byte for byte.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/series_csv.h"
#include "model/app_state.h"
#include "model/pictures.h"

namespace kurvex {

// A press of the Trace or the Markers tool made on the command line, at a place in graph units
// of the project's calibration, with the tool's boxes set as given (empty: as they are).
struct HeadlessPress {
    bool markers = false;
    double x = 0, y = 0;
    std::string tolerance;  // what the tolerance box holds
    std::string points;     // "every", "corners" or the count of points evenly in x
    // The region to look inside, in graph units: three or more corners, or two for a rectangle.
    // Empty: the project's own region, or else the plot area.
    std::vector<GraphPoint> region;
    bool loop = false;  // the trace follows the curve through its turns in x, as one path
    bool operator==(const HeadlessPress&) const = default;
};

// Makes what reads the project's picture from its file, for a press.
using PicturesMaker = std::function<std::unique_ptr<Pictures>()>;

struct ExportJob {
    std::string project;
    std::optional<std::string> digitize, spline;  // where each export goes; nothing: not written
    int curve_kind = CubicSpline;                 // the curve chosen on the Spline page
    // Every series (or the one named) as CSV, as File > "Export all series (CSV)..." writes it.
    std::optional<std::string> csv;
    CsvLayout csv_layout = CsvLayout::Long;
    std::optional<std::string> csv_series;
    // A press made after opening, before the exports: its points go into the current series.
    std::optional<HeadlessPress> press;
    PicturesMaker pictures;
    // The PDF process: a Trace press on a picture drawn from a PDF page takes a curve still drawn
    // as a path by its vertices, as in the window. Empty: the press traces by colour.
    std::string pdf_program;
};

// Opens the project as the window does at start-up (without the banner, and without reading or
// rebuilding the preferences file, which only colours the drawing) and writes the exports asked
// for. A project the window would refuse is refused with the window's reason on `err`, and the
// result is 1; so is an export that cannot be written. Messages the window would show and then
// carry on (a picture that cannot be read) go to `err` as warnings. 0 when all went well.
// With a press, the picture is read through job.pictures, the press is made as a press in the
// window makes it, and the hint it leaves goes to `err`; the result is 1 when it added no points.
int run_headless_export(const ExportJob& job, std::ostream& err);

}  // namespace kurvex
