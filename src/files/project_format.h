#pragma once
// The project file (".dig"): the picture's name, the axes and their values, the transform, the
// picture sizes, the digitized points and the control points, in print-zone lines, and after them
// the data series when a project has more than those slots hold. Here is only the format; opening
// and saving a project are commands of the program.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/app_state.h"
#include "model/axis_transform.h"
#include "model/series.h"

namespace kurvex {

// The largest project file that is read, and how a message names it. A project of a few hundred
// points is a few kilobytes; a million points with their error values and labels fit.
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t(64) << 20;
inline constexpr std::string_view kMaxProjectFileSize = "64 MiB";
// The most corners a drawn region has in a project.
inline constexpr int kMaxRegionCorners = 10000;


// Everything a project file holds. Positions are twips of the picture box at the reference size.
struct Project {
    std::string image_file;
    // The axis lines: the origin both share, the end of the x axis and the end of the y axis.
    float axes_origin_x = 0, axes_origin_y = 0, x_end_x = 0, x_end_y = 0, y_end_x = 0, y_end_y = 0;
    std::array<std::string, 4> axis_values;  // x start, x end, y start, y end, as typed
    AxisTransform transform;                 // x_log and y_log come from the "[axis scale]" section
    double base_height = 0, base_width = 0;
    float ref_width = 0, ref_height = 0;
    int point_slots = 1;                       // N: the points and the spare slot after them
    std::vector<float> point_x, point_y;      // slots 1..N at their own index
    int last_control = -1;                    // L
    std::vector<float> control_x, control_y;  // 0..L
    // The data series, each in full, and which one the tools fill (from 0). Empty when the file
    // has no "[data series]" section. When there are any, they are the points: the writer then
    // takes the digitized slots, which programs that know no series read, from the first
    // series' first 100 points, and leaves point_slots, point_x and point_y unread.
    std::vector<Series> series;
    std::size_t current_series = 0;
    // The region Trace and Markers look inside, when the user drew one: its corners, three or
    // more. Empty when the file has no "[extraction region]" section, which is written last and
    // only for a region, so that a project without one reads and writes as it always did.
    std::vector<ImagePoint> region;

    bool operator==(const Project&) const = default;
};

// Reads a project's text. Nothing, with `error` saying why as a phrase that follows
// "cannot be opened: ", when the text is not a whole, sound project.
std::optional<Project> parse_project(std::string_view text, std::string& error);

// Why the project cannot be written under `path` so that it reads back, or nothing when it can.
std::optional<std::string> why_unstorable(const Project& project, const std::string& path);

// The bytes of the project file, line 2 naming `path`.
std::string project_text(const Project& project, const std::string& path);

// A position as the program holds what a project gives: within the farthest that is written and
// read back whole.
float stored_position(double v);

// The single-precision place a project file gives back for `v` once written and read: the axis
// lines are written to 7 significant digits, so a frame computed to be exact is first put where
// the file keeps it.
float saved_single(double v);

}  // namespace kurvex
