/*
 * Turns the program's argument list into a CommandLine: an action, at most one file, the exports
 * asked for and an optional Trace or Markers press, or an Error with a message for any wrong word
 * or combination. parse_command_line first puts each option's text into a slot, then checks the
 * slots against each other in a fixed order, so the order of options on the line does not matter.
 * The toolkit helpers take the window toolkit's own options out before that parse and decide from
 * them and the environment whether a display exists. run_without_window then carries out help,
 * version, error and export and returns an exit status, or nullopt for the actions that need a
 * window or the PDF process.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <ostream>

#include <cmath>

#include "files/file_kind.h"
#include "files/number_text.h"
#include "files/file_name.h"
#include "app/headless_export.h"
#include "workspace/trace_tool.h"

#ifndef KURVEX_VERSION
// When the build defines no version, version_text reports this one.
#define KURVEX_VERSION "1.0"
#endif

namespace kurvex {

namespace {

// Every parse failure returns through here, so the caller gets only the message in `error`;
// run_without_window prints it with the usage and exit status 2.
CommandLine fail(std::string why) {
    CommandLine c;
    c.action = CommandAction::Error;
    c.error = std::move(why);
    return c;
}

// Names must match exactly: "Cubic" gives nullopt, which the parse turns into an error listing the
// three names.
std::optional<int> curve_kind_named(const std::string& name) {
    if (name == "cubic") return CubicSpline;
    if (name == "bspline") return BSpline;
    if (name == "tension") return TensionSpline;
    return std::nullopt;
}

// As with curves, only the exact words "long" and "wide" are known.
std::optional<CsvLayout> csv_layout_named(const std::string& name) {
    if (name == "long") return CsvLayout::Long;
    if (name == "wide") return CsvLayout::Wide;
    return std::nullopt;
}

// A whole number from `least` to `most` with nothing after it.
std::optional<int> whole_number(const std::string& t, int least, int most) {
    // from_chars takes no leading '+' or space, so "+3" fails; "12x" fails because the end is not
    // at the string's end, and "" fails with an error code. "-3" parses but falls below `least`. A
    // number too big for int gives result_out_of_range and so nullopt. With 1 to 1200, "1200"
    // passes and "1201" fails.
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || v < least || v > most) return std::nullopt;
    return v;
}

// Whether two of the exports asked for go to one file, as `same` tells files apart.
template <class Same>
bool two_exports_share_a_file(const CommandLine& c, Same same) {
    // Only the exports given are gathered; with fewer than two names there is no pair and the
    // answer is false. With all three given, three pairs are compared.
    std::vector<std::string> names;
    for (const auto* name : {&c.export_digitize, &c.export_spline, &c.export_csv})
        if (*name) names.push_back(**name);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (same(names[i], names[j])) return true;
    return false;
}

}  // namespace

// Options take a value either joined ("--page=3") or as the next word ("--page 3"), and each may
// be given once. The first failing check returns, so a line with several faults reports only one.
CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine c;
    // "batch" first is the batch command; its words are its own (a picture named "batch" is
    // "./batch").
    if (!args.empty() && args[0] == "batch") {
        c.action = CommandAction::Batch;
        c.batch_args.assign(args.begin() + 1, args.end());
        return c;
    }
    std::vector<std::string> files;
    std::optional<std::string> curve, layout, propose, paths, page, dpi, trace, markers, tolerance, points, region;
    bool options_end = false, loop = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A word not starting with '-', or the single "-", is a file, and after "--" every word is
        // one, even if it starts with a dash.
        if (options_end || a.size() < 2 || a[0] != '-') {
            if (a.empty()) return fail("an empty file name was given");
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        // Help and version end the parse at once, so faults after them on the line are not
        // reported; faults before them have already returned.
        if (a == "--help" || a == "-h") {
            c.action = CommandAction::Help;
            return c;
        }
        if (a == "--version") {
            c.action = CommandAction::Version;
            return c;
        }
        // --loop takes no value, so it is handled before the '=' split; "--loop=x" gets the name
        // "--loop" there, which has no slot and is reported as unknown.
        if (a == "--loop") {
            if (loop) return fail("option --loop is given twice");
            loop = true;
            continue;
        }
        // With no '=' eq is npos and the whole word is the name: "--page=3" gives "--page" with
        // value "3", "--page" gives "--page" and the value comes from the next word.
        const std::size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        // Exports and the series go straight into the result; the rest stay as text here until the
        // checks after the loop read them.
        std::optional<std::string>* slot = name == "--export-digitize" ? &c.export_digitize
                                           : name == "--export-spline" ? &c.export_spline
                                           : name == "--curve"         ? &curve
                                           : name == "--export-csv"    ? &c.export_csv
                                           : name == "--layout"        ? &layout
                                           : name == "--series"        ? &c.csv_series
                                           : name == "--propose-axes"  ? &propose
                                           : name == "--pdf-paths"     ? &paths
                                           : name == "--page"          ? &page
                                           : name == "--dpi"           ? &dpi
                                           : name == "--trace"         ? &trace
                                           : name == "--markers"       ? &markers
                                           : name == "--tolerance"     ? &tolerance
                                           : name == "--points"        ? &points
                                           : name == "--region"        ? &region
                                                                       : nullptr;
        if (!slot) return fail("unknown option \"" + a + "\"");
        // A slot already filled means the option came twice, whether joined or not.
        if (slot->has_value()) return fail("option " + name + " is given twice");
        std::string value;
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else {
            // The next word is taken as the value even if it starts with a dash: "--series --x"
            // names the series "--x".
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
            value = args[++i];
        }
        // "--page=" and an empty next word are both refused here.
        if (value.empty()) return fail("option " + name + " needs a value");
        *slot = value;
    }

    // Named values are checked only after the whole line is read, so an unknown curve is reported
    // even if it came before an unknown option later... no: an unknown option returns first inside
    // the loop, and these checks run only on a line whose words all parsed.
    if (curve) {
        const auto kind = curve_kind_named(*curve);
        if (!kind) return fail("unknown curve \"" + *curve + "\": choose cubic, bspline or tension");
        c.curve_kind = *kind;
    }
    if (layout) {
        const auto chosen = csv_layout_named(*layout);
        if (!chosen) return fail("unknown layout \"" + *layout + "\": choose long or wide");
        c.csv_layout = *chosen;
    }
    if (files.size() > 1)
        return fail("only one picture or project can be named, not " + std::to_string(files.size()));
    if (!files.empty()) c.file = files.front();

    // Axis proposal and path listing take their file from the option's value, so a separate file
    // name makes two files; these commands accept only --page and --dpi besides.
    if (propose || paths) {
        if (propose && paths) return fail("--propose-axes and --pdf-paths are two commands: give one");
        if (c.export_digitize || c.export_spline || c.export_csv || curve || layout || c.csv_series)
            return fail(std::string(propose ? "--propose-axes" : "--pdf-paths") + " goes with no export");
        if (!c.file.empty()) return fail("only one picture or project can be named, not 2");
        c.file = propose ? *propose : *paths;
        c.action = propose ? CommandAction::ProposeAxes : CommandAction::PdfPaths;
        if (page) {
            // Pages run from 1 up to 1 << 30; "0" and "1.5" are refused.
            const auto n = whole_number(*page, 1, 1 << 30);
            if (!n) return fail("--page takes a page number from 1");
            c.page = *n;
        }
        if (dpi) {
            const auto n = whole_number(*dpi, 1, 1200);
            if (!n) return fail("--dpi takes a resolution from 1 to 1200");
            c.dpi = *n;
        }
        return c;
    }
    // Reached only without --propose-axes and --pdf-paths, so page or dpi here has nothing to go
    // with.
    if (page || dpi) return fail(std::string(page ? "--page" : "--dpi") + " goes with --propose-axes or --pdf-paths");
    if (trace && markers) return fail("--trace and --markers cannot be given together");
    // A press needs the CSV export because the points it finds are written only there.
    if (trace || markers) {
        if (!c.export_csv) return fail(std::string(trace ? "--trace" : "--markers") + " goes with --export-csv");
        HeadlessPress press;
        press.markers = markers.has_value();
        const std::string& at = trace ? *trace : *markers;
        const std::size_t comma = at.find(',');
        // The text is split at its first comma; with no comma both sides are nullopt and the error
        // below follows.
        const auto x = comma == std::string::npos ? std::nullopt : parse_number(at.substr(0, comma));
        const auto y = comma == std::string::npos ? std::nullopt : parse_number(at.substr(comma + 1));
        if (!x || !y)
            return fail("the press \"" + at + "\" is not X,Y: two numbers in graph units, split by a comma");
        press.x = *x, press.y = *y;
        if (tolerance) {
            const auto t = parse_number(*tolerance);
            if (!t || !(*t >= 1 && *t <= 100)) return fail("the tolerance \"" + *tolerance + "\" is not a number from 1 to 100");
            // The tolerance is checked as a number from 1 to 100 but kept in the press as the text
            // given.
            press.tolerance = *tolerance;
        }
        if (points) {
            if (markers) return fail("--points goes with --trace");
            const auto n = parse_number(*points);
            // A count must be whole and from 1 to kMaxTraceCount: "2.5" fails the floor test, "0"
            // the range; the words every and corners pass instead, and the text is kept as given.
            const bool count = n && *n >= 1 && *n <= kMaxTraceCount && *n == std::floor(*n);
            if (!count && *points != "every" && *points != "corners")
                return fail("the points \"" + *points + "\" are not a count from 1 to " +
                            std::to_string(kMaxTraceCount) + ", every or corners");
            press.points = *points;
        }
        if (loop) {
            if (markers) return fail("--loop goes with --trace");
            press.loop = true;
        }
        if (region) {
            // Corners split by semicolons, each X,Y in graph units.
            const std::string& text = *region;
            const std::string wrong = "the region \"" + text +
                                      "\" is not X,Y;X,Y;...: three or more corners in graph units, or two "
                                      "for a rectangle";
            // The loop runs while from is at most the size, so a trailing ';' leaves an empty last
            // corner that fails; "1,2;3,4" gives two corners, after which from passes the size and
            // the loop ends.
            for (std::size_t from = 0; from <= text.size();) {
                std::size_t end = text.find(';', from);
                if (end == std::string::npos) end = text.size();
                const std::string corner = text.substr(from, end - from);
                const std::size_t comma = corner.find(',');
                const auto x = comma == std::string::npos ? std::nullopt : parse_number(corner.substr(0, comma));
                const auto y = comma == std::string::npos ? std::nullopt : parse_number(corner.substr(comma + 1));
                if (!x || !y) return fail(wrong);
                press.region.push_back({*x, *y});
                from = end + 1;
            }
            // One corner is refused; two stand for a rectangle, three or more for a polygon.
            if (press.region.size() < 2) return fail(wrong);
        }
        c.press = press;
    } else {
        // Without a press every press option is an error, each message naming what it goes with.
        if (tolerance) return fail("--tolerance goes with --trace or --markers");
        if (points) return fail("--points goes with --trace");
        if (region) return fail("--region goes with --trace or --markers");
        if (loop) return fail("--loop goes with --trace");
    }
    if (!c.export_csv) {
        if (layout) return fail("--layout goes with --export-csv");
        if (c.csv_series) return fail("--series goes with --export-csv");
    }
    const bool exporting = c.export_digitize || c.export_spline || c.export_csv;
    // With no export the result keeps the action of a default CommandLine and at most a file name;
    // a press cannot reach here, as it required --export-csv.
    if (!exporting) {
        if (curve) return fail("--curve goes with --export-spline");
        return c;
    }
    // The file is not checked as a .dig here; only that one was named.
    if (c.file.empty()) return fail("the export needs a project file (.dig)");
    // This compares names as text; run_without_window compares them as files again before
    // exporting.
    if (two_exports_share_a_file(c, [](const std::string& a, const std::string& b) { return a == b; }))
        return fail("the two exports cannot go to the same file");
    c.action = CommandAction::Export;
    return c;
}

namespace {

// The toolkit's own options (the application's, the X11 and the widget ones) and whether each
// takes a value. Only these go to the window program unread: anything else with a dash is ours.
struct ToolkitOption {
    // Matched against the whole word, with its single dash.
    const char* name;
    // Whether the option takes a value, which is the next word unless it came joined.
    bool value;
    bool joined;  // the value may also follow an '=' ("-style=fusion")
};
// Searched in order and the first match wins; only -style, -stylesheet and -qmljsdebugger accept a
// joined value.
constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", true, false},        {"-platformpluginpath", true, false}, {"-platformtheme", true, false},
    {"-plugin", true, false},          {"-qwindowgeometry", true, false},    {"-qwindowicon", true, false},
    {"-qwindowtitle", true, false},    {"-reverse", false, false},           {"-session", true, false},
    {"-display", true, false},         {"-geometry", true, false},           {"-title", true, false},
    {"-icon", true, false},            {"-name", true, false},               {"-visual", true, false},
    {"-sync", false, false},           {"-nograb", false, false},            {"-dograb", false, false},
    {"-style", true, true},            {"-stylesheet", true, true},          {"-widgetcount", false, false},
    {"-qmljsdebugger", true, true},    {"-testability", false, false},
};

// The toolkit option an argument names, and whether it carries its value itself.
const ToolkitOption* toolkit_option(const std::string& a, bool& joined) {
    // joined is reset for each entry, so a miss leaves it false. "-stylesheet=x" is tried against
    // "-style" first, but its next character is 's', not '=', so it matches "-stylesheet" with
    // joined true. "-platform=x" matches nothing and is left for parse_command_line, which calls
    // it unknown.
    for (const ToolkitOption& o : kToolkitOptions) {
        const std::string name = o.name;
        joined = false;
        if (a == name) return &o;
        if (o.joined && a.size() > name.size() && a.compare(0, name.size(), name) == 0 &&
            a[name.size()] == '=') {
            joined = true;
            return &o;
        }
    }
    return nullptr;
}

// Splits the line into the toolkit's options with their values and the rest.
std::optional<std::string> split_toolkit_options(const std::vector<std::string>& args,
                                                 std::vector<std::string>& rest,
                                                 std::vector<std::string>* toolkit = nullptr) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "--" and every word after it go to the rest unchanged, so parse_command_line still sees
        // the end of options and toolkit names after it stay files.
        if (a == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        bool joined = false;
        const ToolkitOption* o = toolkit_option(a, joined);
        if (!o) {
            rest.push_back(a);
            continue;
        }
        if (toolkit) toolkit->push_back(a);
        if (!o->value || joined) continue;
        // A value-taking option as the last word gives the error; words already sorted stay in
        // rest and toolkit.
        if (i + 1 >= args.size()) return "option " + a + " needs a value";
        ++i;
        if (toolkit) toolkit->push_back(args[i]);
    }
    return std::nullopt;
}

}  // namespace

// Stops at "--" as the split does; a value-taking option with no value still counts as present.
bool has_toolkit_options(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") return false;
        bool joined = false;
        if (toolkit_option(a, joined)) return true;
    }
    return false;
}

// The toolkit's options and their values are dropped, so a value like "-platform offscreen" is not
// read as a file.
CommandLine parse_without_toolkit_options(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    if (const auto why = split_toolkit_options(args, rest)) return fail(*why);
    return parse_command_line(rest);
}

std::optional<std::string> missing_display(const std::vector<std::string>& args,
                                           const DisplayEnvironment& env) {
    std::vector<std::string> rest, toolkit;
    // The split's error is ignored here: a lone last "-platform" has no value and the loop below
    // never reads it.
    split_toolkit_options(args, rest, &toolkit);
    std::string platform = env.qpa_platform;
    bool display_option = false;
    // A -platform option overrides QT_QPA_PLATFORM from the environment, the last one given
    // winning; -display alone counts as an X display.
    for (std::size_t i = 0; i + 1 < toolkit.size(); ++i) {
        if (toolkit[i] == "-platform") platform = toolkit[i + 1];
        if (toolkit[i] == "-display") display_option = true;
    }
    const bool x11 = display_option || !env.display.empty();
    const bool wayland = !env.wayland_display.empty();
    // With no platform named, either kind of display suffices.
    if (platform.empty()) {
        if (x11 || wayland) return std::nullopt;
        return std::string("the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // A list of platforms to try in turn ("wayland;xcb"), each with its own options after ':'.
    std::string first_missing;
    std::size_t from = 0;
    // With "wayland;xcb" and only DISPLAY set, wayland misses and records its message, then xcb
    // finds the display and nothing is missing. Empty entries, as after a trailing ';', are
    // skipped.
    while (from <= platform.size()) {
        // find gives npos for the last entry, clamped to the size; from then passes the size and
        // the loop ends.
        const std::size_t end = std::min(platform.find(';', from), platform.size());
        const std::string entry = platform.substr(from, end - from);
        const std::string name = entry.substr(0, entry.find(':'));
        from = end + 1;
        if (name == "xcb") {
            if (x11) return std::nullopt;
            if (first_missing.empty())
                first_missing = "the window needs an X display, and DISPLAY is not set";
        } else if (name.rfind("wayland", 0) == 0) {
            if (wayland) return std::nullopt;
            if (first_missing.empty())
                first_missing = "the window needs a Wayland display, and WAYLAND_DISPLAY is not set";
        } else if (!name.empty()) {
            return std::nullopt;  // offscreen, minimal, vnc, eglfs, linuxfb...: no display to look for
        }
    }
    // Only the message of the first platform that lacked its display is reported.
    if (first_missing.empty()) return std::nullopt;
    return first_missing;
}

bool is_project_path(const std::string& path) {
    // has_extension decides whether the file is opened as a project rather than loaded as a
    // picture.
    return has_extension(path, ".dig");
}

std::string usage_text() {
    return "Usage: kurvex [FILE]\n"
           "       kurvex --export-digitize OUT --export-spline OUT [--curve KIND] PROJECT\n"
           "       kurvex --export-csv OUT [--layout long|wide] [--series NAME] PROJECT\n"
           "       kurvex --trace X,Y [--tolerance T] [--points N|every|corners] --export-csv OUT PROJECT\n"
           "       kurvex --markers X,Y [--tolerance T] --export-csv OUT PROJECT\n"
           "       kurvex batch [options] PICTURE|FOLDER|@LIST ... --out DIR\n";
}

// The exit status at its end matches run_without_window: 2 for an Error, and the status of
// run_headless_export for an export.
std::string help_text() {
    return usage_text() +
           "\n"
           "Reads numbers off a picture of a graph. FILE is a picture to load or a project (.dig)\n"
           "to open; the window starts with it after the banner.\n"
           "\n"
           "The export writes the files the window's \"Save [digitize.txt]\" and \"Save [spline.txt]\"\n"
           "write after opening PROJECT, to the names given, without a window or a display:\n"
           "  --export-digitize OUT  the digitized points\n"
           "  --export-spline OUT    the control points and the sampled curve\n"
           "  --curve KIND           the curve sampled: cubic (the default), bspline or tension\n"
           "\n"
           "The CSV export writes the data series of PROJECT, the hidden ones too:\n"
           "  --export-csv OUT       every series, in graph units with their error values and labels\n"
           "  --layout LAYOUT        long (the default): one row a point, its series named first;\n"
           "                         wide: the series side by side, each in columns of its own\n"
           "  --series NAME          only the series called NAME\n"
           "\n"
           "The batch runs many pictures without a window: \"kurvex batch --help\" tells how.\n"
           "\n"
           "Reading a chart's axes, without a window:\n"
           "  --propose-axes FILE    print as JSON the axes proposed from the tick labels of the\n"
           "                         picture or PDF FILE (see the README for its form)\n"
           "  --pdf-paths PDF        list the paths a page of PDF draws: kind, colour, number of\n"
           "                         vertices and extent in pixels\n"
           "  --page N               the PDF page read (from 1; the default 1)\n"
           "  --dpi D                the resolution a PDF page's pixels are counted at (150)\n"
           "\n"
           "A press of the Trace or the Markers tool, made on PROJECT's picture before the CSV export,\n"
           "puts the points it finds into the current series, as the same press in the window does:\n"
           "  --trace X,Y            follow the curve at X,Y (graph units) across the plot area\n"
           "  --markers X,Y          find every marker like the one at X,Y inside the plot area\n"
           "  --tolerance T          how far a pixel's colour may be from the curve's (1 to 100)\n"
           "  --points N             N points evenly in x (the default 100); every: one in every\n"
           "                         column of the picture; corners: the curve's corners\n"
           "  --loop                 follow the curve through its turns in x (a closed curve, a\n"
           "                         loop) as one path, its points in path order, N of them evenly\n"
           "                         along its length\n"
           "  --region X,Y;X,Y;...   look inside this region (graph units: three or more corners,\n"
           "                         or two for a rectangle) instead of the project's region or\n"
           "                         the plot area\n"
           "\n"
           "  -h, --help             print this help and end\n"
           "  --version              print the version and end\n"
           "\n"
           "Exit status: 0 done, 1 the project or an export failed, 2 a wrong command line.\n";
}

std::string version_text() {
    return std::string("Kurvex ") + KURVEX_VERSION + "\n";
}

// Returns the exit status for actions finished here, or nullopt when the caller must open the
// window, run the batch or read a chart with the PDF process.
std::optional<int> run_without_window(const CommandLine& command, std::ostream& out, std::ostream& err,
                                      const PicturesMaker& pictures, const std::string& pdf_program) {
    switch (command.action) {
        case CommandAction::Start:
            return std::nullopt;
        case CommandAction::Help:
            out << help_text();
            return 0;
        case CommandAction::Version:
            out << version_text();
            return 0;
        case CommandAction::Error:
            err << "kurvex: " << command.error << "\n"
                << usage_text() << "Try \"kurvex --help\" for more information.\n";
            return 2;
        case CommandAction::Batch:
            return std::nullopt;  // the batch, which needs the PDF process (see main.cpp)
        case CommandAction::ProposeAxes:
        case CommandAction::PdfPaths:
            return std::nullopt;  // the reader of charts, which needs the PDF process (see main.cpp)
        case CommandAction::Export: {
            // Two names of one file ("x.txt" and "./x.txt", a link, a hard link) are as wrong as
            // the same name twice: the second export would take the first one's place.
            if (two_exports_share_a_file(command, same_file)) {
                CommandLine wrong;
                wrong.action = CommandAction::Error;
                wrong.error = "the two exports cannot go to the same file";
                // Going through the Error case prints the message, usage and hint and gives status
                // 2, as a parse failure would.
                return run_without_window(wrong, out, err);
            }
            // The job copies the command's export fields and adds the picture maker and PDF
            // program, since a press on the picture may need them; the export's own status is
            // returned.
            ExportJob job;
            job.project = command.file;
            job.digitize = command.export_digitize;
            job.spline = command.export_spline;
            job.curve_kind = command.curve_kind;
            job.csv = command.export_csv;
            job.csv_layout = command.csv_layout;
            job.csv_series = command.csv_series;
            job.press = command.press;
            job.pictures = pictures;
            job.pdf_program = pdf_program;
            return run_headless_export(job, err);
        }
    }
    // After a switch covering every case, only a value matching none of them gets here, and it
    // counts as a wrong command line.
    return 2;
}

}  // namespace kurvex
