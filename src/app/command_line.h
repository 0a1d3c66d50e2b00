#pragma once
// The program's command line: a picture or project to open, the headless export, help and version.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_export.h"
#include "files/series_csv.h"
#include "model/app_state.h"

namespace kurvex {

enum class CommandAction {
    Start,    // the window, with `file` opened after the banner when one is given
    Help,     // print help_text() and end
    Version,  // print version_text() and end
    Export,   // write the exports of the project `file` without a window
    Batch,    // "kurvex batch ...": many pictures without a window, `batch_args` the words after it
    Error,    // print `error` and the hint to --help, end with status 2
    ProposeAxes,  // print the axes proposed for the picture or PDF `file` as JSON
    PdfPaths,     // list the paths a page of the PDF `file` draws
};

struct CommandLine {
    CommandAction action = CommandAction::Start;
    std::string file;  // the picture or project named, empty when none
    std::optional<std::string> export_digitize, export_spline;
    int curve_kind = CubicSpline;
    std::optional<std::string> export_csv;  // where every series goes as CSV
    CsvLayout csv_layout = CsvLayout::Long;
    std::optional<std::string> csv_series;  // the one series the CSV holds, when one is named
    std::vector<std::string> batch_args;
    int page = 1;    // --page: the PDF page read by --propose-axes and --pdf-paths
    int dpi = 150;   // --dpi: the resolution a PDF page's pixels are counted at
    std::optional<HeadlessPress> press;     // --trace or --markers
    std::string error;
    bool operator==(const CommandLine&) const = default;
};

// Reads the arguments after the program name. "--help" and "--version" win over everything
// after them; "--" ends the options, so a file whose name starts with '-' can be named.
// "--opt=value" and "--opt value" are the same.
CommandLine parse_command_line(const std::vector<std::string>& args);

// Whether the line holds one of the window toolkit's own options ("-platform offscreen",
// "-style=fusion", "-reverse"), before any "--". The toolkit takes those out before the rest is read.
bool has_toolkit_options(const std::vector<std::string>& args);

// The line without the toolkit's options and their values: what the program itself reads. A
// toolkit option that lacks its value gives an error line instead.
CommandLine parse_without_toolkit_options(const std::vector<std::string>& args);

// What the window's start knows of where it would show: the toolkit's platform from the command
// line or QT_QPA_PLATFORM, and the X11 and Wayland displays from the environment.
struct DisplayEnvironment {
    std::string qpa_platform, display, wayland_display;
};

// Why the window would find no display to show on, in one line, or nothing when it will find one
// (or the platform needs none, such as "offscreen").
std::optional<std::string> missing_display(const std::vector<std::string>& args,
                                           const DisplayEnvironment& env);

// A name ending in ".dig" (any case) is a project; any other file is a picture.
bool is_project_path(const std::string& path);

// The lines of how the program is called, which open the help and follow a wrong line.
std::string usage_text();
std::string help_text();
std::string version_text();

// Does what a command line asks that needs no window: help, version, an error or the export.
// The result is the exit status, or nothing when the window is to start.
// A press on the command line reads the picture through `pictures`.
std::optional<int> run_without_window(const CommandLine& command, std::ostream& out, std::ostream& err,
                                      const PicturesMaker& pictures = {}, const std::string& pdf_program = {});

}  // namespace kurvex
