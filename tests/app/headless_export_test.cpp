/*
 * Checks the export that runs without a window against the window's own output. Projects are made
 * and saved as a user would make them. Each one is opened in a simulated window that picks a curve
 * kind and saves both fixed-name exports. run_headless_export must then write the same bytes under
 * the names it is given. The remaining tests cover failures: an unreadable project, an unwritable
 * or self-replacing export, special files, two names for one file, and a picture that is a pipe.
 * Each is judged by exit code, error text and what is left on disk.
 */
#include "app/headless_export.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "app/curve_settings.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "state/transform.h"
#include "support/non_regular_files.h"
#include "support/work_dir.h"
#include "app/command_line.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"

namespace kurvex {
namespace {

using testing::read_file;
using testing::write_file;

class HeadlessExportTest : public testing::WorkDirTest {
protected:
    // A project made as a user makes one: axes set and calibrated, points and control points
    // clicked, then saved.
    void make_project(const std::string& path, int points, int controls, bool rotated,
                      const std::string& image) {
        // Uses its own platform and app, so nothing from the test's app reaches the file. Both
        // axes start at 1100, 5300. Unrotated, the x axis is horizontal and the y axis vertical;
        // rotated moves each far end across. Point k steps 61 right and 37 up per step of k mod
        // 11, so k 11 returns to y 5000. Control points step 150 right and 90 up on a five-step
        // cycle.
        testing::FakePlatform p;
        App a(p, p);
        start_program(a);
        a.state.image_file = image;
        a.image_window.x_axis = {1100, 5300, 7300, rotated ? 4600.f : 5300.f};
        a.image_window.y_axis = {1100, 5300, rotated ? 1700.f : 1100.f, 900};
        const char* values[] = {"-2.5", "1e3", "0.001", "7"};
        for (int i = 0; i < 4; ++i) a.panel.axis_values[i].text = values[i];
        // The four value boxes must hold their text before compute_transform reads them.
        compute_transform(a);
        choose_tool(a, AddPoint);
        for (int k = 0; k < points; ++k)
            picture_press(a, 1, 0, 1200.f + 61.f * k, 5000.f - 37.f * (k % 11));
        choose_tool(a, AddControl);
        for (int i = 0; i < controls; ++i)
            picture_press(a, 1, 0, 1300.f + 150.f * i, 4800.f - 90.f * (i % 5));
        ASSERT_EQ(int(a.state.series.current().points.size()), points);
        ASSERT_EQ(a.state.last_control, controls - 1);
        ASSERT_TRUE(write_project_file(a, path));
    }

    // What the window writes: started, the project opened, the curve kind picked, both Saves.
    std::pair<std::string, std::string> window_exports(const std::string& project, int kind) {
        // A fresh app with its own platform, so the window run and the headless run share only the
        // files on disk.
        testing::FakePlatform p;
        App a(p, p);
        start_program(a);
        EXPECT_TRUE(read_project_file(a, project));
        a.panel.curve_kinds.list_index = kind;
        curve_kind_chosen(a);
        save_digitized_points(a);
        save_spline_points(a);
        // The window writes under fixed names in the working directory, and they are read back
        // through dir.
        return {read_file(dir / kDigitizeExport), read_file(dir / kSplineExport)};
    }
};

// Every project is exported with all three curve kinds, 5 by 3 runs, and compared byte for byte.
// The projects range from empty to 100 points and 41 controls, and one name has non-ASCII letters.
// Only missing.png names an absent picture, and only its runs may write to err.
TEST_F(HeadlessExportTest, WritesTheWindowsFilesForEachProjectAndCurve) {
    write_file(dir / "chart.png", "not decoded by the export");
    const struct {
        std::string name;
        int points, controls;
        bool rotated;
        std::string image;
    } projects[] = {
        {"empty.dig", 0, 0, false, ""},
        {"two controls.dig", 3, 2, false, "chart.png"},
        {"five.dig", 5, 5, true, "chart.png"},
        {"eight controls.dig", 12, 8, true, "missing.png"},  // curve_last 200/3
        {"Größe full.dig", 100, 41, true, "chart.png"},
    };
    for (const auto& pr : projects) {
        make_project((dir / pr.name).string(), pr.points, pr.controls, pr.rotated, pr.image);
        for (int kind : {CubicSpline, BSpline, TensionSpline}) {
            const auto [dig, spl] = window_exports(pr.name, kind);
            ExportJob job{pr.name, "out d.txt", "out s.txt", kind};
            std::ostringstream err;
            EXPECT_EQ(run_headless_export(job, err), 0) << pr.name;
            EXPECT_EQ(read_file(dir / "out d.txt"), dig) << pr.name << " kind " << kind;
            EXPECT_EQ(read_file(dir / "out s.txt"), spl) << pr.name << " kind " << kind;
            // Only the picture that is not there is worth a word.
            EXPECT_EQ(err.str().empty(), pr.image != "missing.png") << err.str();
        }
    }
    // Nothing is written but the exports asked for: no preferences file, no fixed-name exports
    // beyond those the window simulation wrote.
    std::filesystem::remove(dir / kDigitizeExport);
    std::filesystem::remove(dir / kSplineExport);
    std::filesystem::remove(dir / "kurvex.cfg");
    std::ostringstream err;
    // Only the spline export is requested. The two fixed-name files and the configuration file
    // were removed just before, so none of them may reappear.
    ASSERT_EQ(run_headless_export({"five.dig", std::nullopt, "only spline.txt", BSpline}, err), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "kurvex.cfg"));
    EXPECT_FALSE(std::filesystem::exists(dir / kDigitizeExport));
    EXPECT_FALSE(std::filesystem::exists(dir / kSplineExport));
}

// The project is first opened in a window to capture its single message. For bad.dig, the headless
// run must print exactly that text after the "kurvex: " prefix. A project that does not exist must
// still say it cannot be opened. Both runs exit with 1 and write neither export.
TEST_F(HeadlessExportTest, ABadProjectGivesTheWindowsReasonAndNoFiles) {
    write_file(dir / "bad.dig", "[dig file]\r\nbad.dig\r\n[image file]\r\n\r\n[reference axes]\r\n 1 x\r\n");
    testing::FakePlatform p;
    App a(p, p);
    start_program(a);
    p.messages.clear();
    ASSERT_FALSE(read_project_file(a, "bad.dig"));
    ASSERT_EQ(p.messages.size(), 1u);

    for (const std::string& project : {std::string("bad.dig"), std::string("absent.dig")}) {
        std::ostringstream err;
        EXPECT_EQ(run_headless_export({project, "d.txt", "s.txt", CubicSpline}, err), 1);
        if (project == "bad.dig") {
            EXPECT_EQ(err.str(), "kurvex: " + p.messages[0].text + "\n");
        }
        EXPECT_NE(err.str().find("cannot be opened"), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(dir / "d.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "s.txt"));
    }
}

// Both cases exit with 1. In the first, the export's folder does not exist, and the error names
// the path. In the second, the export names the project through another spelling; the project's
// bytes are compared afterwards to show it was not replaced.
TEST_F(HeadlessExportTest, AnExportThatCannotBeWrittenFails) {
    make_project("p.dig", 2, 3, false, "");
    std::ostringstream err;
    EXPECT_EQ(run_headless_export({"p.dig", "no such folder/d.txt", std::nullopt, CubicSpline}, err), 1);
    EXPECT_NE(err.str().find("no such folder/d.txt"), std::string::npos) << err.str();

    const std::string project = testing::read_file(dir / "p.dig");
    err.str("");
    EXPECT_EQ(run_headless_export({"p.dig", std::nullopt, "./p.dig", CubicSpline}, err), 1);
    EXPECT_EQ(err.str(), "kurvex: the export \"./p.dig\" would replace the project itself\n");
    EXPECT_EQ(testing::read_file(dir / "p.dig"), project);
}

// Special files named as exports stay what they are, and the export fails naming them.
TEST_F(HeadlessExportTest, NonRegularFilesNamedAsExportsAreRefusedUntouched) {
    make_project("p.dig", 2, 3, false, "");
    // The types of the special files are read before and after the runs, so replacing any one of
    // them would show. Each run names one of them as the digitize export.
    const testing::NonRegularFiles targets(dir);
    const auto types = targets.types();
    for (const auto& [name, kind] : targets.kinds()) {
        SCOPED_TRACE(name);
        std::ostringstream err;
        EXPECT_EQ(run_headless_export({"p.dig", name, "s.txt", CubicSpline}, err), 1);
        EXPECT_NE(err.str().find("\"" + name + "\" could not be written (it is a " + kind), std::string::npos)
            << err.str();
    }
    EXPECT_EQ(targets.types(), types);
}

// One file under two names would have the spline export silently take the digitize export's place.
TEST_F(HeadlessExportTest, TwoNamesOfOneFileAreRefused) {
    // x.txt gets a hard link, a symbolic link and two other spellings of its path. Each is tried
    // as the spline export, with x.txt as the digitize export.
    make_project("p.dig", 2, 3, false, "");
    write_file(dir / "x.txt", "old");
    std::filesystem::create_hard_link(dir / "x.txt", dir / "hard.txt");
    std::filesystem::create_symlink("x.txt", dir / "soft.txt");
    for (const char* second : {"./x.txt", "hard.txt", "soft.txt", "sub/../x.txt"}) {
        SCOPED_TRACE(second);
        std::ostringstream out, err;
        // Through the command line, the clash is a usage error: code 2, followed by the usage
        // text. Called directly, the export returns 1.
        EXPECT_EQ(run_without_window(
                      parse_command_line({"--export-digitize", "x.txt", "--export-spline", second, "p.dig"}), out, err),
                  2);
        EXPECT_EQ(err.str(), "kurvex: the two exports cannot go to the same file\n" + usage_text() +
                                 "Try \"kurvex --help\" for more information.\n");
        err.str("");
        EXPECT_EQ(run_headless_export({"p.dig", "x.txt", second, CubicSpline}, err), 1);
        EXPECT_NE(err.str().find("are the same file"), std::string::npos) << err.str();
    }
    EXPECT_EQ(read_file(dir / "x.txt"), "old");
    // Two names of files still to be made are told apart by their paths alone.
    std::ostringstream out, err;
    // new.txt does not exist, so the two spellings can only be compared as paths; they are still
    // refused, and nothing is created.
    EXPECT_EQ(run_without_window(
                  parse_command_line({"--export-digitize", "new.txt", "--export-spline", "./new.txt", "p.dig"}), out, err),
              2);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

// A project whose picture is a pipe: the export warns as for a missing picture and ends, where an
// open of the pipe would wait for a writer for ever.
TEST_F(HeadlessExportTest, APictureThatIsAPipeIsWarnedAboutWithoutWaiting) {
    // mkfifo makes a named pipe called chart.png in the working directory, and the project then
    // names it as its picture. The run must still exit with 0, give the warning and write d.txt.
    ASSERT_EQ(::mkfifo("chart.png", 0666), 0);
    make_project("p.dig", 2, 3, false, "chart.png");
    std::ostringstream err;
    EXPECT_EQ(run_headless_export({"p.dig", "d.txt", std::nullopt, CubicSpline}, err), 0);
    EXPECT_NE(err.str().find("warning: The picture \"chart.png\" could not be loaded: it is a pipe (FIFO)"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(std::filesystem::exists(dir / "d.txt"));
}

}  // namespace
}  // namespace kurvex
