/*
 * Tests for the panel commands that export digitized and spline points to text files, rewrite the
 * point table from the current axes, clear points or control points, and redraw the spline. Each
 * test starts from a WorkDirTest app whose platform fake records messages, and its exports land in
 * the working directory. Helpers write axes, control points and digitized rows straight into the
 * app state before a command runs. Exports are compared byte for byte, CRLF line ends and column
 * padding included. The failure cases cap the file size so writes fail, then check that the old
 * file survives and the message names it.
 */
#include "support/points.h"
#include "app/panel_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/work_dir.h"
#include "workspace/cursor.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"

namespace kurvex {
namespace {

using testing::read_file;
using testing::write_file;

class PanelCommandsTest : public testing::WorkDirTest {
protected:
    // Axes that make graph X = x and graph Y = 1000 - y once the transform is computed.
    void unit_axes() {
        // With the four value fields set below to 0 and 1000, these pixel ends give the stated
        // mapping. For example, a point at y = 999.5 becomes graph Y 0.5, and one at y = 1012
        // becomes -12.
        app.image_window.x_axis = {0, 1000, 1000, 1000};
        app.image_window.y_axis = {0, 1000, 0, 0};
        // Odd indices get "1000" and even ones "0", so the fields read 0, 1000, 0, 1000.
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = i % 2 ? "1000" : "0";
    }
    void add_controls(const std::vector<std::pair<float, float>>& points) {
        // last_control is the index of the last point, not a count. An empty list therefore sets
        // it to -1, the same value clear_control_points leaves.
        app.state.last_control = static_cast<int>(points.size()) - 1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            app.state.control_x[i] = points[i].first;
            app.state.control_y[i] = points[i].second;
        }
    }
    void add_digitized(const std::vector<std::pair<float, float>>& points) {
        // Rows numbered, their coordinates not yet written.
        PointList& list = app.state.series.edit_current().points;
        // Cleared first so the series holds exactly the given points and nothing from an earlier
        // call.
        list.clear();
        for (const auto& [x, y] : points) list.push_back(SeriesPoint{x, y});
        show_current_series(app);
    }
};

TEST_F(PanelCommandsTest, DigitizeExportWritesTheTableTextsInPrintZones) {
    save_digitized_points(app);
    EXPECT_EQ(read_file("digitize.txt"), "[digitized point]\r\n");

    add_digitized({{0, 0}, {0, 0}});
    // The rows' texts as commands wrote them.
    const auto texts = [&](std::size_t i, const char* x, const char* y) {
        PointList& points = app.state.series.edit_current().points;
        SeriesPoint p = points[i];
        p.x_text = x;
        p.y_text = y;
        points.set(i, p);
    };
    texts(0, "1.5", "-2.25");
    texts(1, "-12345678.1234", "7.0");  // 14 characters: the Y text moves to column 29
    save_digitized_points(app);
    // Zones are 14 columns wide. "1.5" is padded with 11 spaces, so its Y text starts in column
    // 15. A 14-character X text fills its zone, and its Y text goes to the next zone.
    EXPECT_EQ(read_file("digitize.txt"),
              "[digitized point]\r\n"
              "1.5           -2.25\r\n"
              "-12345678.1234              7.0\r\n");
    // A successful export shows no message.
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PanelCommandsTest, SplineExportWritesControlRowsAndTheCurveInGraphUnits) {
    unit_axes();
    add_controls({{0.5f, 1000}, {100, 1100}, {-2.25f, 0}});
    recalculate_spline(app);  // Recalc fills the table the export copies
    // Set after the recalculation so the exported curve is these three hand-made samples, indices
    // 0 through curve_last inclusive. Each Y is shown as 1000 - y, so 999.75 becomes 0.25.
    app.state.curve_last = 2;
    app.state.curve_x[0] = 1, app.state.curve_y[0] = 999.75;
    app.state.curve_x[1] = 2.5, app.state.curve_y[1] = 1000;
    app.state.curve_x[2] = -3, app.state.curve_y[2] = 1003.5;
    save_spline_points(app);
    // The export pads whole numbers to one decimal, "100.0", and keeps the leading zero, "0.5".
    // The recalculated point table drops that zero, ".5".
    EXPECT_EQ(read_file("spline.txt"),
              "[control points]\r\n"
              "0.5           0.0\r\n"
              "100.0         -100.0\r\n"
              "-2.25         1000.0\r\n"
              "[points on curve]\r\n"
              "1.0           0.25\r\n"
              "2.5           0.0\r\n"
              "-3.0          -3.5\r\n");
}

TEST_F(PanelCommandsTest, SplineExportWithSixControlsEndsTheCurveAtTheWholePartOf200Over3) {
    unit_axes();
    std::vector<std::pair<float, float>> points;
    // Six control points at x = 0.5, 100.5, …, 500.5, falling 20 pixels in y each step.
    for (int i = 0; i < 6; ++i) points.push_back({100.0f * i + 0.5f, 1000.0f - 20.0f * i});
    add_controls(points);
    recalculate_spline(app);
    // 200 / 3 is about 66.67, and only its whole part, 66, may end the curve. Sample 67 is filled
    // as well, so an export that rounded up would not match the fixture.
    app.state.curve_last = 200.0 / 3;
    for (int j = 0; j <= 67; ++j) {
        app.state.curve_x[j] = 10.0 * j + 0.25;
        app.state.curve_y[j] = 1000 - j / 2.0;
    }
    save_spline_points(app);
    EXPECT_EQ(read_file("spline.txt"), read_file(testing::fixture_path("spline_6_controls.txt")));
}

TEST_F(PanelCommandsTest, CurveSectionFollowsTheNumberOfControlPoints) {
    struct Case {
        int controls;
        int curve_lines;
    };
    // No curve below three control points; 3..5 sample j = 0..50, 6..8 stop at j = 66.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 51}, Case{6, 67}}) {
        SCOPED_TRACE(c.controls);
        unit_axes();
        // The app persists across the loop's cases, so the previous case's points and curve must
        // go first.
        clear_control_points(app);
        std::vector<std::pair<float, float>> points;
        // Y alternates between 500 and 600 so the points zigzag and are never all on one line.
        for (int i = 0; i < c.controls; ++i) points.push_back({300.0f * i, 500.0f + 100.0f * (i % 2)});
        add_controls(points);
        recalculate_spline(app);
        redraw_spline(app);
        save_spline_points(app);
        const std::string text = read_file("spline.txt");
        const std::size_t section = text.find("[points on curve]\r\n");
        // Even with no control points, the curve header is written.
        ASSERT_NE(section, std::string::npos);
        int control_lines = 0, curve_lines = 0;
        // Lines before the curve header are the control header plus one per control point, hence
        // the -1 below.
        for (std::size_t i = 0; i < section; ++i) control_lines += text[i] == '\n';
        for (std::size_t i = section; i < text.size(); ++i) curve_lines += text[i] == '\n';
        EXPECT_EQ(control_lines - 1, c.controls);
        EXPECT_EQ(curve_lines - 1, c.curve_lines);
        EXPECT_EQ(text.back(), '\n');
    }
}

TEST_F(PanelCommandsTest, RecalRewritesDigitizedCoordinatesWithTheCurrentAxes) {
    unit_axes();
    add_digitized({{0.5f, 999.5f}, {12, 1012}, {-0.25f, 1000}});
    // A wrong text is planted so the test shows recalculation rewrites every cell from the stored
    // coordinates.
    app.panel.point_table.cell(1, 1) = "stale";
    recalculate_points(app);
    const Grid& g = app.panel.point_table;
    ASSERT_EQ(g.rows(), 4);
    // (12, 1012) maps to 12 and 1000 - 1012 = -12. Values below one lose their leading zero: ".5",
    // "-.25" and ".0".
    const char* expected[][3] = {{"1", ".5", ".5"}, {"2", "12.0", "-12.0"}, {"3", "-.25", ".0"}};
    for (int k = 1; k <= 3; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(g.cell(k, c), expected[k - 1][c]) << k << "," << c;
}

TEST_F(PanelCommandsTest, DigitizeClearEmptiesTheTableAndHidesAllMarkers) {
    add_digitized({{10, 10}, {20, 20}, {30, 30}});
    add_controls({{1, 1}, {2, 2}});
    app.image_window.control_markers[0].visible = app.image_window.control_markers[1].visible = true;
    // A drawn segment is added so the test can show that clearing digitized points leaves the
    // curve alone.
    app.image_window.picture.drawing.push_back({0, 0, 1, 1, 0});
    const Grid controls_table = app.panel.control_table;

    clear_points(app);
    EXPECT_EQ(testing::point_count(app), 0u);
    EXPECT_FALSE(app.image_window.control_markers[0].visible);
    EXPECT_FALSE(app.image_window.control_markers[1].visible);
    const Grid& g = app.panel.point_table;
    // Header plus one blank row. Its number cell is empty and its coordinate cells hold a single
    // space.
    ASSERT_EQ(g.rows(), 2);
    EXPECT_EQ(g.cell(1, 0), "");
    EXPECT_EQ(g.cell(1, 1), " ");
    EXPECT_EQ(g.cell(1, 2), " ");
    // The control points, their table and the curve stay.
    EXPECT_EQ(app.state.last_control, 1);
    EXPECT_EQ(app.panel.control_table, controls_table);
    EXPECT_EQ(app.image_window.picture.drawing.size(), 1u);

    // A control marker shows again as soon as an edit places it.
    choose_tool(app, MoveControl);
    // Pressing and then dragging with the MoveControl tool selects a control point. Its marker
    // must become visible again, even though clearing hid it.
    picture_press(app, 1, 0, 100, 100);
    picture_pointer_move(app, 1, 0, 150, 150);
    ASSERT_GE(app.state.selected_control, 0);
    EXPECT_TRUE(app.image_window.control_markers[static_cast<std::size_t>(app.state.selected_control)].visible);
}

TEST_F(PanelCommandsTest, SplineClearDropsPointsCurveAndMarkersButKeepsTheRowLabel) {
    unit_axes();
    add_controls({{100, 100}, {200, 300}, {400, 200}});
    recalculate_spline(app);
    redraw_spline(app);
    // A nonzero tab_control shows that clearing resets it too.
    app.state.tab_control = 2;
    ASSERT_FALSE(app.image_window.picture.drawing.empty());

    clear_control_points(app);
    const AppState& s = app.state;
    EXPECT_EQ(s.last_control, -1);
    // curve_last returns to 1, not to -1 as last_control does.
    EXPECT_EQ(s.curve_last, 1);
    EXPECT_EQ(s.tab_control, -1);
    EXPECT_FALSE(s.control_markers_shown);
    EXPECT_TRUE(app.image_window.picture.drawing.empty());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(app.image_window.control_markers[i].visible);
    const Grid& g = app.panel.control_table;
    ASSERT_EQ(g.rows(), 2);
    // Unlike the cleared point table, the control table keeps "0" as its row label.
    EXPECT_EQ(g.cell(1, 0), "0");
    EXPECT_EQ(g.cell(1, 1), " ");
    EXPECT_EQ(g.cell(1, 2), " ");
}

TEST_F(PanelCommandsTest, FirstRedrwShowsControlMarkersWhateverTheSwitchLaterOnesLeaveThem) {
    unit_axes();
    add_controls({{100, 100}, {200, 300}, {400, 200}});
    // The control-marker switch is off, which the first redraw must ignore.
    app.prefs_window.switches[kPrefControl].value = 0;

    redraw_spline(app);
    // This flag is what tells later redraws that the first one has already happened.
    EXPECT_TRUE(app.state.control_markers_shown);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(app.image_window.control_markers[i].visible);
    // Only markers 0 through last_control are shown, so marker 3 stays hidden.
    EXPECT_FALSE(app.image_window.control_markers[3].visible);
    EXPECT_FALSE(app.image_window.picture.drawing.empty());

    // Hidden by hand so the second redraw, with the switch still off, can be seen to leave them
    // hidden.
    for (int i = 0; i < 3; ++i) app.image_window.control_markers[i].visible = false;
    redraw_spline(app);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(app.image_window.control_markers[i].visible);
}

TEST_F(PanelCommandsTest, FailedExportKeepsTheOldFileAndSaysWhichFile) {
    struct Case {
        const char* file;
        void (*save)(App&);
        const char* title;
    };
    const Case cases[] = {
        {"digitize.txt", [](App& a) { save_digitized_points(a); }, "Save [digitize.txt]"},
        {"spline.txt", [](App& a) { save_spline_points(a); }, "Save [spline.txt]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        platform.messages.clear();
        write_file(c.file, "old");
        {
            testing::FileSizeLimit full_disk(8);  // both exports are longer than this
            c.save(app);
        }
        // The old contents must survive, so a failed export cannot leave the target truncated or
        // half written.
        EXPECT_EQ(read_file(c.file), "old");
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].title, c.title);
        // The message must quote the absolute path, closing quote included, even though the export
        // was named relative to the working directory.
        EXPECT_NE(platform.messages[0].text.find((std::filesystem::current_path() / c.file).string() + "\""), std::string::npos);
        EXPECT_NE(platform.messages[0].text.find("cannot write"), std::string::npos) << platform.messages[0].text;
    }
}

// A folder closed to new files has the export written in place; when that fails, the message says
// that the old file was written over and put back, not that it was never touched.
TEST_F(PanelCommandsTest, AFailedSaveInPlaceSaysTheOldFileWasPutBack) {
    write_file("digitize.txt", "old");
    ::chmod("digitize.txt", 0666);
    ::chmod(dir.c_str(), 0755);
    // in_child runs the lambda in a child process and hands back its string, so dropping root and
    // changing modes there do not touch the test process. An empty string means every check
    // passed.
    const std::string failure = testing::in_child([&]() -> std::string {
        if (!testing::drop_root()) return "cannot drop root";
        // The folder is made unwritable, which leaves only the in-place path, and only when the
        // child no longer runs as root.
        if (::geteuid() != 0) ::chmod(dir.c_str(), 0555);
        {
            testing::FileSizeLimit full_disk(8);
            save_digitized_points(app);
        }
        if (platform.messages.size() != 1) return "not one message";
        const std::string& text = platform.messages[0].text;
        // The message must state the write error and the restore, and must not claim the file was
        // unchanged.
        if (text.find("could not be written (cannot write: File too large)") == std::string::npos ||
            text.find("its old contents were put back and checked") == std::string::npos ||
            text.find("unchanged") != std::string::npos)
            return text;
        return {};
    });
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(failure, "");
    // The parent restored the folder's modes above, so it can read back the restored contents.
    EXPECT_EQ(read_file("digitize.txt"), "old");
}

}  // namespace
}  // namespace kurvex
