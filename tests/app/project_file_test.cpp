/*
 * Checks that a project is saved as CRLF text laid out field by field and read back whole. Each
 * test builds an App's state with set_case_state, set_controls and testing::set_points, then
 * writes it with write_project_file. It reopens the file with read_project_file, often in a second
 * App, and compares fields, tables, markers or the raw bytes. Broken, hand-edited or awkward files
 * are built by splicing lines into a good file's text. The menu tests drive menu_save_project and
 * menu_open_project through the fake platform's queued dialog answers and recorded requests and
 * messages.
 */
#include "support/points.h"
#include "app/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/number_text.h"
#include "support/work_dir.h"
#include "state/transform.h"
#include "app/main_window.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// What the Open dig and Save dig dialogs list: "DIG (*.dig)" and "All file (*)".
const std::vector<FileFilter> kDigFilters = {{"DIG", {"*.dig"}}, {"All file", {"*"}}};

// Lines 1 to 22 of the project that set_case_state describes, saved as "case.dig".
const std::string kCaseHead =
    "[dig file]\r\n"
    "case.dig\r\n"
    "[image file]\r\n"
    "/data/chart.jpg\r\n"
    "[reference axes]\r\n"
    " 1152          2844 \r\n"
    " 5000.5        2844 \r\n"
    " 1152         -.25 \r\n"
    "[transformation parameter]\r\n"
    "0.00\r\n"
    "1.00\r\n"
    "-5\r\n"
    "1e3\r\n"
    " 1152          2844 \r\n"
    " 1             0 \r\n"
    " 1.23456789012345E-05       -1 \r\n"
    " .25          -1.23456789012346E+17 \r\n"
    " 123456.78901               -.001 \r\n"
    "[image size]\r\n"
    " 6000          8000 \r\n"
    " 8000.5        1E-04 \r\n"
    "[digitized coordinates]\r\n";

// Everything in the project file, with negative values, exponent forms and a first field of
// exactly 14 characters.
void set_case_state(App& app) {
    // Every field here has its own place in kCaseHead, so the expected bytes in the tests can be
    // matched to these values one by one.
    AppState& s = app.state;
    s.image_file = "/data/chart.jpg";
    app.image_window.x_axis = {1152, 2844, 5000.5f, 2844};
    app.image_window.y_axis = {1152, 2844, 1152, -0.25f};
    // The axis value texts are written as typed, so "0.00" and "1e3" appear unchanged in the file
    // rather than normalised.
    const char* values[] = {"0.00", "1.00", "-5", "1e3"};
    for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = values[i];
    s.transform.origin_x = 1152, s.transform.origin_y = 2844;
    s.transform.x_axis_cos = 1, s.transform.x_axis_sin = 0;
    s.transform.skew_cot = 1.23456789012345e-05, s.transform.skew_csc = -1;
    // The writer keeps 15 significant digits, so this value is written as -1.23456789012346E+17
    // and reads back as -123456789012346000.0, which is what the opening test expects.
    s.transform.x_scale = 0.25, s.transform.y_scale = -123456789012345678.0;
    s.transform.x_at_origin = 123456.78901, s.transform.y_at_origin = -0.001;
    // The base size fills the first "[image size]" pair as " 6000 8000", and the reference size
    // fills the second, where 0.0001f comes out as 1E-04.
    s.base_height = 6000, s.base_width = 8000;
    s.ref_width = 8000.5f, s.ref_height = 0.0001f;
}

// Six control positions: set_controls copies the first last+1 of them, so last can be at most 5.
// 123456789 held as a float is written with 7 significant digits as 1.234568E+08, and 1.25e-7f as
// 1.25E-07.
const std::pair<float, float> kCaseControls[] = {
    {1152, 2844}, {-0.5f, 1.25e-7f}, {123456789, 32767.5f}, {100, 200}, {300, 400}, {500, 600}};

// With last = -1 the loop copies nothing, and the file records "-1 " as the control count.
void set_controls(App& app, int last) {
    app.state.last_control = last;
    for (int i = 0; i <= last; ++i) {
        app.state.control_x[i] = kCaseControls[i].first;
        app.state.control_y[i] = kCaseControls[i].second;
    }
}

// Tests use the fixture's app, platform and dir, and name files relative to the current folder.
class ProjectFileTest : public testing::WorkDirTest {};

TEST_F(ProjectFileTest, WritesEveryLineByteForByte) {
    struct Case {
        int last_control;
        const char* tail;
    };
    // Each case pairs a control count with the exact text expected after "[spline control point]".
    // A non-negative count gets a leading space where a negative one has its minus sign.
    const Case cases[] = {
        {-1, "-1 \r\n"},
        {0, " 0 \r\n"
            " 1152          2844 \r\n"},
        {1, " 1 \r\n"
            " 1152          2844 \r\n"
            "-.5            1.25E-07 \r\n"},
        {2, " 2 \r\n"
            " 1152          2844 \r\n"
            "-.5            1.25E-07 \r\n"
            " 1.234568E+08                32767.5 \r\n"},
        {5, " 5 \r\n"
            " 1152          2844 \r\n"
            "-.5            1.25E-07 \r\n"
            " 1.234568E+08                32767.5 \r\n"
            " 100           200 \r\n"
            " 300           400 \r\n"
            " 500           600 \r\n"},
    };
    // The state is set once, and only the controls change between cases, so kCaseHead stays the
    // expected head throughout.
    set_case_state(app);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_control);
        set_controls(app, c.last_control);
        ASSERT_TRUE(write_project_file(app, "case.dig"));
        // With no digitized points the count is still 1, followed by the one blank slot of 14
        // spaces.
        EXPECT_EQ(read_file("case.dig"), kCaseHead +
                                             " 1 \r\n"
                                             "              \r\n"  // the spare slot alone
                                             "[spline control point]\r\n" +
                                             c.tail + "\r\n");
    }

    // Two points give a count of 3, the points plus the spare slot. " 1234" is padded to 14
    // characters before "-32768", whose minus takes the sign column.
    testing::set_points(app, {{1234, -32768}, {0, 32767}});
    set_controls(app, -1);
    ASSERT_TRUE(write_project_file(app, "case.dig"));
    EXPECT_EQ(read_file("case.dig"), kCaseHead +
                                         " 3 \r\n"
                                         " 1234         -32768 \r\n"
                                         " 0             32767 \r\n"
                                         "              \r\n"
                                         "[spline control point]\r\n"
                                         "-1 \r\n"
                                         "\r\n");
    // None of these saves shows a message.
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ProjectFileTest, OpeningPutsTheWholeProjectInForce) {
    set_case_state(app);
    testing::set_points(app, {{1000, 2000}, {1500, 2500}});
    set_controls(app, 3);
    ASSERT_TRUE(write_project_file(app, "case.dig"));

    // A separate App on its own platform, so only what the file holds can reach it.
    testing::FakePlatform other_platform;
    // Registering the picture lets the fake platform load it, which the assertion on loaded then
    // checks.
    other_platform.pictures["/data/chart.jpg"] = {true, 4800, 3600, ""};
    App opened(other_platform, other_platform);
    // Unrelated items and a selection, so the test can show that opening rebuilds the list and
    // clears the selection.
    opened.panel.bspline_orders.items = {"9", "8"};
    opened.panel.bspline_orders.list_index = 1;
    ASSERT_TRUE(read_project_file(opened, "case.dig"));
    EXPECT_TRUE(other_platform.messages.empty());
    ASSERT_EQ(other_platform.loaded, std::vector<std::string>{"/data/chart.jpg"});

    const AppState& s = opened.state;
    EXPECT_EQ(s.image_file, "/data/chart.jpg");
    EXPECT_EQ(opened.image_window.x_axis, app.image_window.x_axis);
    EXPECT_EQ(opened.image_window.y_axis, app.image_window.y_axis);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(opened.panel.axis_values[i].text, app.panel.axis_values[i].text);
    // The stored transform is in force, not one recomputed from the lines.
    EXPECT_EQ(s.transform.skew_cot, 1.23456789012345e-05);
    // The 15-digit value that was written, not the exact one set before saving.
    EXPECT_EQ(s.transform.y_scale, -123456789012346000.0);
    EXPECT_EQ(s.transform.x_at_origin, 123456.78901);
    EXPECT_EQ(s.base_height, 6000);
    EXPECT_EQ(s.base_width, 8000);
    EXPECT_EQ(s.ref_width, 8000.5f);

    EXPECT_EQ(s.series.current().points.size(), 2u);
    // testing::point numbers points from 1, so point 2 is the second one set, at x 1500.
    EXPECT_EQ(testing::point(opened, 2).x, 1500);
    EXPECT_EQ(s.last_control, 3);
    EXPECT_EQ(s.control_x[1], -0.5f);
    EXPECT_EQ(s.control_y[3], 200);

    EXPECT_FALSE(testing::point(opened, 2).marker_hidden);
    // Controls 0 to 3 exist after opening, so marker 3 is shown and marker 4, beyond last_control,
    // stays hidden.
    EXPECT_TRUE(opened.image_window.control_markers[3].visible);
    EXPECT_EQ(opened.image_window.control_markers[3].left, 60);
    EXPECT_EQ(opened.image_window.control_markers[3].border_color, s.draw_colors[kPrefControl]);
    EXPECT_FALSE(opened.image_window.control_markers[4].visible);

    // Rows are numbered from 1 in both tables and written with "#####0.0#####".
    const Grid& g1 = opened.panel.point_table;
    // Row r holds item r and has its number in column 0, so two points give three rows and four
    // control points give five.
    ASSERT_EQ(g1.rows(), 3);
    const GraphPoint p = image_to_graph(s, 1500, 2500);
    EXPECT_EQ(g1.cell(2, 0), "2");
    EXPECT_EQ(g1.cell(2, 1), format_number(p.X, "#####0.0#####"));
    const Grid& g2 = opened.panel.control_table;
    ASSERT_EQ(g2.rows(), 5);
    EXPECT_EQ(g2.cell(1, 0), "1");
    EXPECT_EQ(g2.cell(4, 0), "4");

    // The order list is rebuilt for four points, and the curve regenerated and drawn.
    EXPECT_EQ(opened.panel.bspline_orders.items, (std::vector<std::string>{"3", "2", "1", "0"}));
    EXPECT_EQ(opened.panel.bspline_orders.list_index, -1);
    EXPECT_EQ(s.curve_last, 50);
    EXPECT_FALSE(opened.image_window.picture.drawing.empty());
}

TEST_F(ProjectFileTest, SaveOpenSaveGivesTheSameFileForAwkwardPaths) {
    // Commas, spaces, extra dots and non-ASCII characters in both names. Each name sits alone on
    // its own line, so none of them can split a field.
    const std::string image = "my charts, 2024/äöü.v2/graph, final 1.5 ©.jpg";
    const std::string project = "proj, v1.0 ü.dig";
    set_case_state(app);
    app.state.image_file = image;
    testing::set_points(app, {{-12, 4321}});
    set_controls(app, 5);
    ASSERT_TRUE(write_project_file(app, project));
    const std::string first = read_file(project);

    App opened(platform, platform);
    ASSERT_TRUE(read_project_file(opened, project));
    EXPECT_EQ(opened.state.image_file, image);
    ASSERT_TRUE(write_project_file(opened, project));
    // A second save of the reopened project must match the first byte for byte.
    EXPECT_EQ(read_file(project), first);
}

// Digitized positions are rounded half to even. 1234.5 gives 1234, 1235.5 gives 1236, -2.5 gives
// -2, -32768.5 gives -32768, -.5 gives 0, and 32767.4 gives 32767.
TEST_F(ProjectFileTest, DigitizedPositionsReadAs16BitIntegersHalvesToEven) {
    set_case_state(app);
    ASSERT_TRUE(write_project_file(app, "case.dig"));
    std::string text = read_file("case.dig");
    // The count line and blank slot the writer emits with no points; replacing them splices in the
    // test's own points.
    const std::string slots = " 1 \r\n              \r\n";
    text.replace(text.find(slots), slots.size(),
                 " 4 \r\n"
                 " 1234.5        1235.5 \r\n"
                 "-2.5           32767.4 \r\n"
                 "-32768.5      -.5 \r\n"
                 "              \r\n");
    write_file("case.dig", text);
    ASSERT_TRUE(read_project_file(app, "case.dig")) << platform.messages.back().text;
    const AppState& s = app.state;
    EXPECT_EQ(s.series.current().points[0].x, 1234);
    EXPECT_EQ(s.series.current().points[0].y, 1236);
    EXPECT_EQ(s.series.current().points[1].x, -2);
    EXPECT_EQ(s.series.current().points[1].y, 32767);
    EXPECT_EQ(s.series.current().points[2].x, -32768);
    EXPECT_EQ(s.series.current().points[2].y, 0);
    // A count of 4 means three points plus the spare slot.
    EXPECT_EQ(s.series.current().points.size(), 3u);
}

// Positions at the ends of the 32-bit range open (as they always did) and save again, and the
// saved file opens and saves to the same bytes: held as floats, they are kept within what the
// writer's 7 digits carry back.
TEST_F(ProjectFileTest, PositionsAtThe32BitLimitsOpenAndSaveAgain) {
    // Three controls, so control 0 adds one more " 1152          2844 " line to the file.
    set_case_state(app);
    set_controls(app, 2);
    ASSERT_TRUE(write_project_file(app, "case.dig"));
    std::string text = read_file("case.dig");
    const std::string slots = " 1 \r\n              \r\n";
    text.replace(text.find(slots), slots.size(),
                 " 3 \r\n"
                 " 2147483647   -2147483648 \r\n"
                 "-2147483648    2147483647 \r\n"
                 "              \r\n");
    // Both replacements are exactly 22 bytes. The first overwrites the x axis's far end.
    text.replace(text.find(" 5000.5        2844 \r\n"), 22, " 2147483647   -2147483647 \r\n");
    // The origin line is matched together with the line after it, because the same pair text also
    // opens the x axis and the first control point.
    text.replace(text.find(" 1152          2844 \r\n 1             0"), 22, "-2147483647    2147483647 \r\n");
    write_file("case.dig", text);

    App opened(platform, platform);
    ASSERT_TRUE(read_project_file(opened, "case.dig")) << platform.messages.back().text;
    EXPECT_EQ(testing::point_count(opened), 2u);
    // The float nearest to 2147483647 is 2147483648, so only a bound near the limit can be checked
    // here.
    EXPECT_GT(testing::point(opened, 1).x, 2147480000.f);
    EXPECT_LT(testing::point(opened, 1).y, -2147480000.f);
    ASSERT_TRUE(write_project_file(opened, "again.dig")) << platform.messages.back().text;
    const std::string again = read_file("again.dig");
    EXPECT_NE(again.find(" 2.147483E+09 "), std::string::npos) << again;
    EXPECT_NE(again.find("-2.147483E+09 "), std::string::npos) << again;
    // Written as 2.147484E+09, the value would read back as 2147484000, which is beyond the 32-bit
    // range that the reader refuses (see rounds-out.dig).
    EXPECT_EQ(again.find("2.147484E+09"), std::string::npos) << again;

    App reopened(platform, platform);
    ASSERT_TRUE(read_project_file(reopened, "again.dig")) << platform.messages.back().text;
    ASSERT_TRUE(write_project_file(reopened, "again.dig"));
    // A third round trip must give the same bytes again.
    EXPECT_EQ(read_file("again.dig"), again);
}

// Unlike digitized positions, control positions keep fractions such as 1234.5 and -0.125 through a
// save and an open.
TEST_F(ProjectFileTest, ControlPositionsKeepTheirFractions) {
    set_case_state(app);
    set_controls(app, 0);
    app.state.control_x[0] = 1234.5f;
    app.state.control_y[0] = -0.125f;
    ASSERT_TRUE(write_project_file(app, "case.dig"));
    App opened(platform, platform);
    ASSERT_TRUE(read_project_file(opened, "case.dig"));
    EXPECT_EQ(opened.state.control_x[0], 1234.5f);
    EXPECT_EQ(opened.state.control_y[0], -0.125f);
}

TEST_F(ProjectFileTest, OpeningHidesMarkersOfPointsBeyondTheNewCounts) {
    // Five points and five visible control markers first, so the open must hide what the smaller
    // project no longer uses.
    testing::set_points(app, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
    for (int i = 0; i <= 4; ++i) app.image_window.control_markers[i].visible = true;
    set_case_state(app);
    testing::set_points(app, {{0, 0}, {0, 0}});
    set_controls(app, 1);
    ASSERT_TRUE(write_project_file(app, "case.dig"));

    app.prefs_window.switches[kPrefDigitized].value = 0;  // the points read are then shown without markers
    ASSERT_TRUE(read_project_file(app, "case.dig"));
    EXPECT_EQ(testing::point_count(app), 2u);
    for (int i = 2; i <= 4; ++i) EXPECT_FALSE(app.image_window.control_markers[i].visible) << i;
    EXPECT_TRUE(testing::point(app, 1).marker_hidden);
    // last_control is 1 in the file, so marker 1 stays shown.
    EXPECT_TRUE(app.image_window.control_markers[1].visible);
}

TEST_F(ProjectFileTest, APictureThatCannotBeLoadedIsReportedAndTheRestAppliedWithoutAPicture) {
    platform.pictures["old.jpg"] = {true, 4000, 3000, ""};
    write_file(dir / "broken.jpg", "not a picture");
    // One picture path is absent, and the other exists but is not a picture the fake platform
    // knows.
    for (const std::string picture : {"/data/chart.jpg", "broken.jpg"}) {  // not there; there but unreadable
        SCOPED_TRACE(picture);
        // A picture is shown first, and the opened App copies that picture box, so the test can
        // check it is dropped.
        ASSERT_TRUE(show_picture(app, "old.jpg"));
        const int revision = app.image_window.picture.picture_revision;
        set_case_state(app);
        app.state.image_file = picture;
        testing::set_points(app, {{700, 0}});
        set_controls(app, 2);
        ASSERT_TRUE(write_project_file(app, "case.dig"));
        App opened(platform, platform);
        opened.image_window.picture = app.image_window.picture;
        platform.messages.clear();
        ASSERT_TRUE(read_project_file(opened, "case.dig"));

        // Not over the picture shown before, which belongs to another chart.
        EXPECT_FALSE(opened.image_window.picture.has_picture);
        // The revision rises, so whatever shows the picture box sees that it changed.
        EXPECT_GT(opened.image_window.picture.picture_revision, revision);
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_NE(platform.messages[0].text.find("\"" + picture + "\""), std::string::npos);
        // A missing file is reported under the open's title, and an unreadable one under the
        // loader's.
        EXPECT_EQ(platform.messages[0].title, picture == "broken.jpg" ? "Load image" : "Open dig");
        EXPECT_EQ(opened.state.image_file, picture);  // a save keeps the name
        EXPECT_EQ(testing::point(opened, 1).x, 700);
        EXPECT_EQ(opened.state.last_control, 2);
        EXPECT_EQ(opened.image_window.x_axis.X2, 5000.5f);
    }
}

// What a refused file must leave exactly as it was.
struct Snapshot {
    std::string project;
    std::array<Shape, 41> controls;
    PictureBox picture;
    Line line_d;
    Grid grid1, grid2;
    ListBox list;
    SeriesSet series;
    std::array<double, curve_capacity + 1> curve_x;
    double curve_last;
    std::size_t pictures_loaded;
    bool operator==(const Snapshot&) const = default;

    Snapshot(const App& app, const testing::FakePlatform& p)
        : project(project_file_text(app, "x")),
          controls(app.image_window.control_markers),
          picture(app.image_window.picture),
          line_d(app.image_window.ruler),
          grid1(app.panel.point_table),
          grid2(app.panel.control_table),
          list(app.panel.bspline_orders),
          series(app.state.series),
          curve_x(app.state.curve_x),
          curve_last(app.state.curve_last),
          pictures_loaded(p.loaded.size()) {}
};

// The good file has 31 lines: 22 in the head, then the count 3, two points, the blank slot, the
// section line, the control count 2, and controls 0 to 2.
TEST_F(ProjectFileTest, ABrokenFileIsRefusedAndChangesNothing) {
    // A sound project to break: two points, three control points.
    set_case_state(app);
    testing::set_points(app, {{0, 0}, {0, 0}});
    set_controls(app, 2);
    ASSERT_TRUE(write_project_file(app, "good.dig"));
    const std::string good = read_file("good.dig");
    // Returns the first count lines of good, each with its CRLF.
    const auto lines_of = [&](std::size_t count) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) at = good.find("\r\n", at) + 2;
        return good.substr(0, at);
    };
    // Swaps in line number `number`, keeps everything around it, and drops the old line's text.
    const auto with_line = [&](int number, const std::string& line) {  // line numbers from 1
        const std::string head = lines_of(static_cast<std::size_t>(number - 1));
        const std::size_t end = good.find("\r\n", head.size());
        return head + line + good.substr(end);
    };

    struct Case {
        const char* name;
        std::string bytes;
        const char* why;    // a phrase the message must hold
    };
    // Each case pairs a file name, its bytes and a phrase its refusal message must contain.
    // lines_of(25) stops before the spare slot, and lines_of(30) before control 2.
    const std::vector<Case> cases = {
        {"empty.dig", "", "ends after line 0"},
        {"short.dig", lines_of(12), "ends after line 12, where the y end value"},
        {"no-slot.dig", lines_of(25), "digitized slot 3"},
        {"no-control.dig", lines_of(30), "control point 2"},
        {"text.dig", with_line(7, " 5000.5  abc"), "\"abc\""},
        {"three.dig", with_line(14, " 1 2 3"), "more than two numbers"},
        {"n0.dig", with_line(23, " 0 "), "1 to 101"},
        {"n-negative.dig", with_line(23, "-1 "), "1 to 101"},
        {"n102.dig", with_line(23, " 102 "), "1 to 101"},
        {"n-fraction.dig", with_line(23, " 2.5 "), "whole number"},
        {"n-pair.dig", with_line(23, " 3             0 "), "more than one number"},
        {"l-2.dig", with_line(28, "-2 "), "-1 to 40"},
        {"l41.dig", with_line(28, " 41 "), "-1 to 40"},
        {"wide.dig", with_line(24, " 2147483648    0 "), "outside -2147483648..2147483647"},
        {"low.dig", with_line(25, " 0            -2.2E+09 "), "outside -2147483648..2147483647"},
        {"rounds-out.dig", with_line(24, " 2147483647.5  0 "), "outside -2147483648..2147483647"},
        {"huge-single.dig", with_line(6, " 1E+39         0 "), "too large"},
        {"far-axis.dig", with_line(6, " 1E+30         0 "), "too large"},
        {"far-control.dig", with_line(30, " 0             3E+38 "), "too large"},
        {"huge-box.dig", with_line(21, " 1E+08         6000 "), "outside 0..15728640 twips"},
        {"negative-box.dig", with_line(20, " 6000         -1 "), "outside 0..15728640 twips"},
        {"cut-short.dig", lines_of(30) + " 12", "ends inside line 31"},
        {"long-path.dig", with_line(4, std::string(5000, 'a')), "longer than 4096"},
        {"huge-double.dig", with_line(15, " 1E+400        0 "), "not a number"},
        {"binary.dig", good.substr(0, 40) + std::string("\0\x01\xff", 3) + good.substr(40), "binary"},
        {"large.dig", good + std::string(kMaxProjectFileBytes, ' '), "larger than 64 MiB"},
    };
    for (const Case& c : cases) write_file(c.name, c.bytes);
    // A folder with a project's name, for the "folder" refusal.
    fs::create_directory("folder.dig");

    std::vector<Case> all = cases;
    // Never written, so the file does not exist.
    all.push_back({"missing.dig", "", "does not exist"});
    all.push_back({"folder.dig", "", "folder"});
    // Taken once, and every refused read is compared against it.
    const Snapshot before(app, platform);
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        platform.messages.clear();
        EXPECT_FALSE(read_project_file(app, c.name));
        ASSERT_EQ(platform.messages.size(), 1u);
        const auto& box = platform.messages[0];
        EXPECT_EQ(box.title, "Open dig");
        EXPECT_NE(box.text.find(std::string("\"") + c.name + "\""), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(c.why), std::string::npos) << box.text;
        EXPECT_TRUE(Snapshot(app, platform) == before);
    }
}

TEST_F(ProjectFileTest, HandEditedLineEndsAndMissingNumbersAreAccepted) {
    set_case_state(app);
    set_controls(app, 1);
    ASSERT_TRUE(write_project_file(app, "case.dig"));
    std::string text = read_file("case.dig");
    // Bare LF line ends, no closing empty line, and a pair line holding one number.
    std::string lf;
    // Every CR is dropped, leaving bare LF line ends.
    for (char c : text)
        if (c != '\r') lf += c;
    // This erases the final LF, so the closing empty line loses its line end.
    lf.erase(lf.size() - 1);
    // The x axis's first pair keeps only its x, and the missing y reads as 0.
    lf.replace(lf.find(" 1152          2844 \n"), 21, " 1152\n");
    write_file("lf.dig", lf);
    App opened(platform, platform);
    ASSERT_TRUE(read_project_file(opened, "lf.dig"));
    EXPECT_EQ(opened.image_window.x_axis.Y1, 0);
    EXPECT_EQ(opened.state.control_x[1], -0.5f);
}

TEST_F(ProjectFileTest, SaveDigProposesANameFromTheImageAndTrimsIt) {
    struct Case {
        const char* image;
        const char* proposal;
        const char* trimmed;
    };
    // The name proposed trims the image name and cuts it at the first dot of its last part before
    // adding ".dig". With no dot, "default.dig" is joined straight on: "/home/j.smith/scan"
    // becomes "/home/j.smith/scandefault.dig". An empty name gives "default.dig" alone.
    const Case cases[] = {
        {"", "default.dig", ""},
        {"  /scans/graph  ", "/scans/graphdefault.dig", "/scans/graph"},
        {"chart.jpg", "chart.dig", "chart.jpg"},
        // A dot in a folder name is no part of the picture's name.
        {" /home/me/v1.2 charts/graph.jpg", "/home/me/v1.2 charts/graph.dig", "/home/me/v1.2 charts/graph.jpg"},
        {"/home/j.smith/charts/a.png", "/home/j.smith/charts/a.dig", "/home/j.smith/charts/a.png"},
        {"scans/chart.v2.png", "scans/chart.dig", "scans/chart.v2.png"},
        {"/home/j.smith/scan", "/home/j.smith/scandefault.dig", "/home/j.smith/scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        app.state.image_file = c.image;
        // The queued answer is what the fake save dialog returns.
        platform.save_answers.push_back("saved.dig");
        menu_save_project(app);
        const FileDialogRequest& r = platform.save_requests.back();
        EXPECT_EQ(r.file_name, c.proposal);
        EXPECT_EQ(r.title, "Save dig");
        EXPECT_EQ(r.filters, kDigFilters);
        EXPECT_EQ(r.filter_index, 1);
        EXPECT_EQ(r.default_ext, ".dig");
        // The save also stores the trimmed name in the state.
        EXPECT_EQ(app.state.image_file, c.trimmed);
        // rfind with position 0 only matches at the start, so this is a starts-with check.
        EXPECT_EQ(read_file("saved.dig").rfind("[dig file]\r\nsaved.dig\r\n[image file]\r\n" +
                                                   std::string(c.trimmed) + "\r\n",
                                               0),
                  0u);
    }
}

TEST_F(ProjectFileTest, CancelledDialogsChangeAndWriteNothing) {
    set_case_state(app);
    // With the dialog cancelled, even the padding is left in place.
    app.state.image_file = "  padded.jpg ";
    app.image_window.picture.drawing.push_back({1, 2, 3, 4, 5});
    const Snapshot before(app, platform);
    // With no answer queued, the fake dialog reports a cancel.
    menu_save_project(app);  // no answer queued: cancelled
    menu_open_project(app);
    EXPECT_EQ(platform.save_requests.size(), 1u);
    ASSERT_EQ(platform.open_requests.size(), 1u);
    EXPECT_EQ(platform.open_requests[0].title, "Open dig");
    EXPECT_EQ(platform.open_requests[0].filters, kDigFilters);
    EXPECT_EQ(platform.open_requests[0].default_ext, ".dig");
    EXPECT_TRUE(Snapshot(app, platform) == before);
    EXPECT_EQ(app.state.image_file, "  padded.jpg ");
    // Neither cancelled dialog wrote any file.
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(ProjectFileTest, OpenDigReadsTheChosenFile) {
    set_case_state(app);
    set_controls(app, 2);
    ASSERT_TRUE(write_project_file(app, "case.dig"));
    App opened(platform, platform);
    // The queued answer is the file the fake open dialog returns.
    platform.open_answers.push_back("case.dig");
    menu_open_project(opened);
    EXPECT_EQ(opened.state.last_control, 2);
    EXPECT_EQ(opened.state.image_file, "/data/chart.jpg");
}

TEST_F(ProjectFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    set_case_state(app);
    write_file("old.dig", "old project");
    {
        testing::FileSizeLimit full_disk(100);
        // Within this scope the write fails, yet the old contents survive.
        EXPECT_FALSE(write_project_file(app, "old.dig"));
    }
    EXPECT_EQ(read_file("old.dig"), "old project");

    write_file("plain-file", "x");
    // A path through an ordinary file fails when the temporary file is made, and no file is left
    // behind.
    EXPECT_FALSE(write_project_file(app, "plain-file/new.dig"));  // a folder that is a file
    EXPECT_FALSE(fs::exists("plain-file/new.dig"));

    // 3e9 is beyond the 32-bit range, so the check fails before any file is touched.
    testing::set_points(app, {{3e9, 0}});  // beyond what a project holds: refused before writing
    EXPECT_FALSE(write_project_file(app, "old.dig"));
    EXPECT_EQ(read_file("old.dig"), "old project");

    ASSERT_EQ(platform.messages.size(), 3u);
    const std::string here = fs::current_path().string();
    // The two failed writes name the full path under the current folder, while the range refusal
    // names the file as it was passed.
    const std::string names[] = {"\"" + here + "/old.dig\"", "\"" + here + "/plain-file/new.dig\"", "\"old.dig\""};
    const char* reasons[] = {"cannot write", "cannot create temporary file", "digitized point 1"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(platform.messages[i].title, "Save dig");
        EXPECT_NE(platform.messages[i].text.find(names[i]), std::string::npos) << platform.messages[i].text;
        EXPECT_NE(platform.messages[i].text.find(reasons[i]), std::string::npos) << platform.messages[i].text;
    }
}

}  // namespace
}  // namespace kurvex
