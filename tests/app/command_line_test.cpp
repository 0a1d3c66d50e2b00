/*
 * Checks the launcher's command-line reading and its window-free runs. parse_command_line turns an
 * argument list into a CommandLine, which is compared whole against one built by the small helpers
 * below, while wrong lists must give action Error with an exact message. Further tests cover
 * spotting the toolkit's own options, reading with those options set aside, telling projects and
 * PDFs by extension, what run_without_window prints and returns, and missing_display's reasons
 * drawn from the environment. Each helper starts from a default CommandLine, so equality also
 * holds every field it leaves alone to its default.
 */
#include "app/command_line.h"
#include "app/pdf_page.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kurvex {
namespace {

using Args = std::vector<std::string>;

// With no argument the file stays empty, which is what an empty argument list must parse to.
CommandLine start(std::string file = {}) {
    CommandLine c;
    c.file = std::move(file);
    return c;
}

// Only the action is set, so a help or version line must leave file and exports at their defaults,
// even when a file name or a bad option came with it.
CommandLine simple(CommandAction a) {
    CommandLine c;
    c.action = a;
    return c;
}

// The default kind CubicSpline is what the parser must choose when no --curve is given.
CommandLine exporting(std::string project, std::optional<std::string> dig, std::optional<std::string> spl,
                      int kind = CubicSpline) {
    CommandLine c;
    c.action = CommandAction::Export;
    c.file = std::move(project);
    c.export_digitize = std::move(dig);
    c.export_spline = std::move(spl);
    c.curve_kind = kind;
    return c;
}

// Built on exporting with neither digitize nor spline output, so Long layout and no series are
// what the parser must give when --layout and --series are left out.
CommandLine csv(std::string project, std::string out, CsvLayout layout = CsvLayout::Long,
                std::optional<std::string> series = std::nullopt) {
    CommandLine c = exporting(std::move(project), std::nullopt, std::nullopt);
    c.export_csv = std::move(out);
    c.csv_layout = layout;
    c.csv_series = std::move(series);
    return c;
}

// Page 1 and 150 dpi are the values the parser must fill in when --page or --dpi is absent.
CommandLine reading(CommandAction a, std::string file, int page = 1, int dpi = 150) {
    CommandLine c;
    c.action = a;
    c.file = std::move(file);
    c.page = page;
    c.dpi = dpi;
    return c;
}

// Takes its CommandLine by value so it can wrap another helper's result, as with csv plus a
// digitize export.
CommandLine with_digitize(CommandLine c, std::string out) {
    c.export_digitize = std::move(out);
    return c;
}

TEST(CommandLineTest, ArgumentListsGiveTheirActions) {
    const struct {
        Args args;
        CommandLine expected;
    } cases[] = {
        {{}, start()},
        {{"chart.tif"}, start("chart.tif")},
        {{"project.dig"}, start("project.dig")},
        {{"/tmp/my charts/Größe 1.png"}, start("/tmp/my charts/Größe 1.png")},
        {{"--", "-odd name.png"}, start("-odd name.png")},
        {{"-"}, start("-")},
        {{"--help"}, simple(CommandAction::Help)},
        {{"-h"}, simple(CommandAction::Help)},
        {{"chart.png", "--version"}, simple(CommandAction::Version)},
        {{"--help", "--bogus"}, simple(CommandAction::Help)},
        {{"--export-digitize", "d.txt", "--export-spline", "s.txt", "p.dig"},
         exporting("p.dig", "d.txt", "s.txt")},
        {{"p.dig", "--export-spline=s.txt"}, exporting("p.dig", std::nullopt, "s.txt")},
        {{"--export-digitize", "out dir/d.txt", "p.dig"}, exporting("p.dig", "out dir/d.txt", std::nullopt)},
        {{"--curve", "bspline", "--export-spline", "s.txt", "p.dig"},
         exporting("p.dig", std::nullopt, "s.txt", BSpline)},
        {{"--export-spline", "s.txt", "--curve=tension", "p.dig"},
         exporting("p.dig", std::nullopt, "s.txt", TensionSpline)},
        {{"--curve", "cubic", "--export-spline", "s.txt", "--", "-p.dig"},
         exporting("-p.dig", std::nullopt, "s.txt", CubicSpline)},
        {{"--export-csv", "all.csv", "p.dig"}, csv("p.dig", "all.csv")},
        {{"p.dig", "--export-csv=a.csv", "--layout=wide"}, csv("p.dig", "a.csv", CsvLayout::Wide)},
        {{"--layout", "long", "--series", "Dose, 10 mg", "--export-csv", "a.csv", "p.dig"},
         csv("p.dig", "a.csv", CsvLayout::Long, "Dose, 10 mg")},
        {{"--export-csv", "a.csv", "--series", "-x", "p.dig"}, csv("p.dig", "a.csv", CsvLayout::Long, "-x")},
        {{"--export-digitize", "d.txt", "--export-csv", "a.csv", "p.dig"},
         with_digitize(csv("p.dig", "a.csv"), "d.txt")},
        {{"--propose-axes", "chart.png"}, reading(CommandAction::ProposeAxes, "chart.png")},
        {{"--propose-axes=paper.pdf", "--page", "3", "--dpi=300"}, reading(CommandAction::ProposeAxes, "paper.pdf", 3, 300)},
        {{"--page=2", "--pdf-paths", "paper.pdf"}, reading(CommandAction::PdfPaths, "paper.pdf", 2)},
    };
    // Each argument is bracketed so that empty names, spaces and leading dashes show plainly in a
    // failure message.
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += "[" + a + "]";
        EXPECT_EQ(parse_command_line(c.args), c.expected) << joined;
    }
}

TEST(CommandLineTest, WrongArgumentListsSayWhatIsWrong) {
    const struct {
        Args args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"a.png", "b.png"}, "only one picture or project can be named, not 2"},
        {{""}, "an empty file name was given"},
        {{"--export-digitize"}, "option --export-digitize needs a value"},
        {{"--export-spline=", "p.dig"}, "option --export-spline needs a value"},
        {{"--export-digitize", "a", "--export-digitize", "b", "p.dig"},
         "option --export-digitize is given twice"},
        {{"--export-digitize", "d.txt"}, "the export needs a project file (.dig)"},
        {{"--export-digitize", "x.txt", "--export-spline", "x.txt", "p.dig"},
         "the two exports cannot go to the same file"},
        {{"--curve", "spiral", "--export-spline", "s.txt", "p.dig"},
         "unknown curve \"spiral\": choose cubic, bspline or tension"},
        {{"--curve", "cubic", "p.dig"}, "--curve goes with --export-spline"},
        {{"p.dig", "--export-csv"}, "option --export-csv needs a value"},
        {{"--export-csv", "a.csv", "--series=", "p.dig"}, "option --series needs a value"},
        {{"--export-csv", "a.csv", "--layout"}, "option --layout needs a value"},
        {{"--export-csv", "a.csv", "--layout", "tall", "p.dig"},
         "unknown layout \"tall\": choose long or wide"},
        {{"--export-csv", "a.csv", "--layout", "Wide", "p.dig"},
         "unknown layout \"Wide\": choose long or wide"},
        {{"--layout", "wide", "p.dig"}, "--layout goes with --export-csv"},
        {{"--export-digitize", "d.txt", "--series", "A", "p.dig"}, "--series goes with --export-csv"},
        {{"--export-csv", "a.csv"}, "the export needs a project file (.dig)"},
        {{"--export-spline", "x", "--export-csv", "x", "p.dig"},
         "the two exports cannot go to the same file"},
        {{"--export-csv", "a.csv", "--export-csv", "b.csv", "p.dig"}, "option --export-csv is given twice"},
        {{"--propose-axes", "a.pdf", "--pdf-paths", "a.pdf"}, "--propose-axes and --pdf-paths are two commands: give one"},
        {{"--propose-axes", "a.pdf", "--export-csv", "a.csv"}, "--propose-axes goes with no export"},
        {{"--propose-axes", "a.pdf", "b.pdf"}, "only one picture or project can be named, not 2"},
        {{"--pdf-paths", "a.pdf", "--page", "0"}, "--page takes a page number from 1"},
        {{"--pdf-paths", "a.pdf", "--page", "2x"}, "--page takes a page number from 1"},
        {{"--propose-axes", "a.pdf", "--dpi", "5000"}, "--dpi takes a resolution from 1 to 1200"},
        {{"--page", "2", "a.pdf"}, "--page goes with --propose-axes or --pdf-paths"},
    };
    // The message is compared whole, so changing its wording breaks these cases.
    for (const auto& c : cases) {
        const CommandLine got = parse_command_line(c.args);
        EXPECT_EQ(got.action, CommandAction::Error) << c.error;
        EXPECT_EQ(got.error, c.error);
    }
}

// Toolkit options are single-dash names, standing alone or as name=value; "--" ends option reading
// so "-odd.png" after it does not count, and near misses such as "-platformx" or "-style:fusion"
// are not taken as toolkit options.
TEST(CommandLineTest, ToolkitOptionsAreToldFromTheProgramsOwn) {
    EXPECT_TRUE(has_toolkit_options({"-platform", "offscreen", "chart.png"}));
    EXPECT_TRUE(has_toolkit_options({"-style=fusion"}));
    EXPECT_TRUE(has_toolkit_options({"chart.png", "-reverse"}));
    EXPECT_FALSE(has_toolkit_options({"--help", "-h", "chart.png", "-"}));
    EXPECT_FALSE(has_toolkit_options({"--", "-odd.png"}));
    EXPECT_FALSE(has_toolkit_options({"-v"}));
    EXPECT_FALSE(has_toolkit_options({"-platformx", "-style:fusion"}));
}

// Only the last extension decides, in any letter case: "x.pdf.dig" is a project, "x.dig.pdf" a
// PDF, ".dig" alone counts, and "dig" with no dot does not.
TEST(CommandLineTest, ProjectAndPdfNamesGoByTheirExtensionInAnyCase) {
    struct Case {
        const char* path;
        bool project, pdf;
    };
    const Case cases[] = {
        {"a/b/Project.DIG", true, false},   {"x.dig", true, false},      {"x.dig.png", false, false},
        {"dig", false, false},              {".dig", true, false},       {"x.pdf.dig", true, false},
        {"/papers/Paper.PdF", false, true}, {"paper.pdf", false, true},  {"x.pdf.png", false, false},
        {"pdf", false, false},              {"", false, false},          {"x.dig.pdf", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_project_path(c.path), c.project) << c.path;
        EXPECT_EQ(is_pdf_path(c.path), c.pdf) << c.path;
    }
}

// Help and version return 0 and a parse error returns 2, while a plain start returns nullopt,
// meaning the window must be opened.
TEST(CommandLineTest, HelpVersionAndErrorsPrintAndEnd) {
    std::ostringstream out, err;
    EXPECT_EQ(run_without_window(simple(CommandAction::Help), out, err), 0);
    for (const char* option :
         {"--export-digitize OUT", "--export-csv OUT", "--layout LAYOUT", "--series NAME"})
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    out.str("");
    EXPECT_EQ(run_without_window(simple(CommandAction::Version), out, err), 0);
    // rfind with position 0 can only match at the start, so this checks that the version text
    // begins with "Kurvex ".
    EXPECT_EQ(out.str().rfind("Kurvex ", 0), 0u);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(run_without_window(parse_command_line({"--bogus"}), out, err), 2);
    // An error is printed as the program name and message, then the usage text, then a pointer to
    // --help.
    EXPECT_EQ(err.str(), "kurvex: unknown option \"--bogus\"\n" + usage_text() +
                             "Try \"kurvex --help\" for more information.\n");
    EXPECT_EQ(help_text().rfind(usage_text(), 0), 0u);
    EXPECT_EQ(run_without_window(start("chart.png"), out, err), std::nullopt);
    // Two names of one file for the CSV and another export: refused before the project is read.
    err.str("");
    // "x.csv" and "./x.csv" differ as text, so this clash is caught in run_without_window, which
    // refuses it with status 2 before any project is read.
    const CommandLine one_file =
        parse_command_line({"--export-csv", "x.csv", "--export-digitize", "./x.csv", "p.dig"});
    EXPECT_EQ(run_without_window(one_file, out, err), 2);
    EXPECT_EQ(err.str().rfind("kurvex: the two exports cannot go to the same file\n", 0), 0u) << err.str();
}

// What the launcher reads itself once the toolkit's options and their values are set aside: an
// option the toolkit does not know is refused here, before any display is needed.
TEST(CommandLineTest, TheLineWithoutTheToolkitsOptionsIsReadBeforeAnyWindow) {
    // Toolkit options that take a value ("-platform offscreen", "-style fusion") are set aside
    // together with that value, and the rest is read as usual.
    const struct {
        Args args;
        CommandLine expected;
    } cases[] = {
        {{"-platform", "offscreen", "chart.png"}, start("chart.png")},
        {{"-style=fusion", "-reverse", "p.dig"}, start("p.dig")},
        {{"-style", "fusion", "--help"}, simple(CommandAction::Help)},
        {{"-platform", "offscreen", "--export-spline", "s.txt", "p.dig"},
         exporting("p.dig", std::nullopt, "s.txt")},
        {{"-reverse", "--", "-platform"}, start("-platform")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_without_toolkit_options(c.args), c.expected) << c.args.front();

    // A toolkit option missing its value is an error, and "-platform=offscreen" is not taken in
    // the = form, so it falls through as an unknown option.
    const struct {
        Args args;
        std::string error;
    } wrong[] = {
        {{"-v"}, "unknown option \"-v\""},
        {{"-platform", "offscreen", "-v"}, "unknown option \"-v\""},
        {{"-display"}, "option -display needs a value"},
        {{"-platform=offscreen"}, "unknown option \"-platform=offscreen\""},
    };
    for (const auto& c : wrong) {
        const CommandLine got = parse_without_toolkit_options(c.args);
        EXPECT_EQ(got.action, CommandAction::Error) << c.error;
        EXPECT_EQ(got.error, c.error);
    }
}

// The environment's fields are the toolkit platform, then DISPLAY, then WAYLAND_DISPLAY, as the
// cases show: xcb needs DISPLAY, wayland needs WAYLAND_DISPLAY, a list such as "wayland;xcb"
// passes when any entry finds its display, text after a colon is ignored, offscreen and minimal
// need none, and a -platform or -display argument outranks the environment.
TEST(CommandLineTest, AWindowWithNoDisplayToShowOnIsToldBeforeTheToolkitStarts) {
    const std::string none = "the window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
    const std::string no_x = "the window needs an X display, and DISPLAY is not set";
    const std::string no_wayland = "the window needs a Wayland display, and WAYLAND_DISPLAY is not set";
    const struct {
        Args args;
        DisplayEnvironment env;
        std::optional<std::string> why;
    } cases[] = {
        {{}, {}, none},
        {{}, {"", ":0", ""}, std::nullopt},
        {{}, {"", "", "wayland-0"}, std::nullopt},
        {{}, {"offscreen", "", ""}, std::nullopt},
        {{}, {"xcb", "", "wayland-0"}, no_x},
        {{}, {"wayland", ":0", ""}, no_wayland},
        {{}, {"wayland;xcb", ":0", ""}, std::nullopt},
        {{}, {"xcb:nograb", "", ""}, no_x},
        {{"-platform", "offscreen"}, {"xcb", "", ""}, std::nullopt},
        {{"-platform", "xcb"}, {"offscreen", "", ""}, no_x},
        {{"-display", ":3"}, {}, std::nullopt},
        {{"chart.png"}, {"minimal", "", ""}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(missing_display(c.args, c.env), c.why)
            << c.env.qpa_platform << " " << ::testing::PrintToString(c.args);
}

}  // namespace
}  // namespace kurvex
