// Graph values on log axes in the tables and exports, and the project's "[axis scale]" section.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "files/number_text.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "state/transform.h"
#include "support/work_dir.h"
#include "workspace/cursor.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"

namespace kurvex {
namespace {

using testing::read_file;
using testing::write_file;

TEST(LogNumberText, SevenSignificantDigitsWithExponentOutsideTheUsualRange) {
    const std::pair<double, const char*> cases[] = {
        {31.6227766, "31.62278"},   {1000, "1000.0"},          {1, "1.0"},
        {2.5, "2.5"},               {0.001234567891, "0.001234568"}, {1e-4, "0.0001"},
        {9.9999996e-5, "0.0001"},   {9.99999e-5, "9.99999E-05"},   {1.234e-7, "1.234E-07"},
        {3.2e9, "3.2E+09"},         {9999999.4, "9999999.0"},      {9999999.6, "1E+07"},
        {1e7, "1E+07"},             {1.2345678e20, "1.234568E+20"}, {1e-20, "1E-20"},
        {1e-300, "1E-300"},         {0, "0.0"},                     {-0.5, "-0.5"},
    };
    // Seven significant digits, after rounding, decide between the two forms. 9.9999996e-5 rounds
    // to 0.0001 and stays fixed, while 9.99999e-5 does not and takes an exponent. 9999999.6 rounds
    // up to 1E+07. The fixed form keeps at least one decimal, as in "1000.0". The exponent carries
    // a sign and at least two digits, and trailing mantissa zeros are dropped.
    for (const auto& [value, text] : cases) EXPECT_EQ(format_log_number(value), text) << value;
    // The point is the separator under any locale.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale with nullptr only queries the current locale. Its name is copied before the next
    // call can overwrite it, and "C" stands in if the query fails.
    const std::string saved = old ? old : "C";
    // Where the German locale, whose decimal separator is a comma, cannot be set, these checks are
    // skipped.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(format_log_number(31.6227766), "31.62278");
        EXPECT_EQ(format_log_number(1.234e-7), "1.234E-07");
    }
    std::setlocale(LC_ALL, saved.c_str());
    // A linear axis keeps its patterns.
    EXPECT_EQ(format_axis_number(2, "######0.0###", false), "2.0");
    EXPECT_EQ(format_axis_number(2, "######0.0###", true), "2.0");
    EXPECT_EQ(format_axis_number(1e-7, "######0.0###", false), "0.0");
    EXPECT_EQ(format_axis_number(1e-7, "######0.0###", true), "1E-07");
}

class LogAxisFilesTest : public testing::WorkDirTest {
protected:
    // Upright frame, x 0..10 over 5000 twips (linear unless asked), y 1e-6..1e6 over 4000 twips.
    void calibrate(bool x_log, bool y_log) {
        // The x axis runs right from (1000, 5000) to (6000, 5000) and the y axis runs up from
        // (1000, 5000) to (1000, 1000). The four texts are x start, x end, y start and y end. A
        // log y therefore spans 12 decades over 4000 twips.
        app.image_window.picture.width = 8000;
        app.image_window.picture.height = 6000;
        app.image_window.x_axis = {1000, 5000, 6000, 5000};
        app.image_window.y_axis = {1000, 5000, 1000, 1000};
        const char* v[] = {x_log ? "1" : "0", x_log ? "1e10" : "10", y_log ? "1e-6" : "0", y_log ? "1e6" : "10"};
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = v[i];
        app.panel.log_scale[0].value = x_log;
        app.panel.log_scale[1].value = y_log;
        compute_transform(app);
    }
    void add_points() {
        choose_tool(app, AddPoint);
        picture_press(app, 1, 0, 3500, 3000);  // halfway along both axes
        // Sits 500 twips right and 50 up. That gives x = 500/5000 * 10 = 1.0 and, on the log y,
        // 50/4000 * 12 = 0.15 decades above 1e-6, so y = 10^-5.85 = 1.412538E-06.
        picture_press(app, 1, 0, 1500, 4950);
        choose_tool(app, AddControl);
        // Each control point lies between 55 and 155 twips above the x axis, which keeps every y
        // value small enough to need the exponent form checked later.
        for (float x : {1500.f, 3000.f, 4500.f, 5500.f}) picture_press(app, 1, 0, x, 4900 - x / 100);
    }
};

TEST_F(LogAxisFilesTest, TablesAndExportsWriteLogValuesInTheLogForm) {
    calibrate(false, true);
    add_points();
    const Grid& g1 = app.panel.point_table;
    EXPECT_EQ(g1.cell(1, 1), "5.0");  // a linear axis keeps its pattern
    // On a log axis the midpoint is the geometric mean of the ends, here 10^0 = 1.
    EXPECT_EQ(g1.cell(1, 2), "1.0");  // halfway up 1e-6 .. 1e6
    EXPECT_EQ(g1.cell(2, 2), "1.412538E-06");
    save_digitized_points(app);
    EXPECT_EQ(read_file("digitize.txt"),
              "[digitized point]\r\n" + print_zone_line("5.0", "1.0") + print_zone_line("1.0", "1.412538E-06"));
    recalculate_points(app);  // Recal
    EXPECT_EQ(g1.cell(2, 2), "1.412538E-06");
    EXPECT_EQ(g1.cell(2, 1), "1.0");
    recalculate_spline(app);  // Recalc
    // Rows 1 to 4 are the four control points. Each y column must be written in the exponent form.
    for (int r = 1; r <= 4; ++r) EXPECT_NE(app.panel.control_table.cell(r, 2).find('E'), std::string::npos);
    save_spline_points(app);
    const std::string spline = read_file("spline.txt");
    EXPECT_EQ(spline.find("NaN"), std::string::npos);
    EXPECT_EQ(spline.find("Inf"), std::string::npos);
    // Curve points on the log axis are in the log form too.
    const std::size_t curve = spline.find("[points on curve]");
    ASSERT_NE(curve, std::string::npos);
    EXPECT_NE(spline.find("E-0", curve), std::string::npos);
    // The readout follows the axis.
    picture_pointer_move(app, 0, 0, 3500, 3000);
    EXPECT_EQ(app.image_window.graph_readout.text, "5.0, 1.0");
    picture_pointer_move(app, 0, 0, 3500, 1000);
    // At the top of the y axis the value is 1e6. That is below 1e7, so it is printed in fixed
    // form.
    EXPECT_EQ(app.image_window.graph_readout.text, "5.0, 1000000.0");
}

TEST_F(LogAxisFilesTest, TheAxisScaleSectionIsWrittenOnlyWithALogAxisAndReadsBack) {
    // For all four log/linear combinations: the section must be absent when both axes are linear,
    // and otherwise sit at the end of the file after an empty line. Reading into a fresh App must
    // restore the flags, the transform, a sample conversion and a table cell, and writing again
    // must reproduce the file byte for byte.
    for (const auto& [x_log, y_log] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        calibrate(x_log, y_log);
        add_points();
        ASSERT_TRUE(write_project_file(app, "log.dig"));
        const std::string first = read_file("log.dig");
        const std::size_t at = first.find("[axis scale]");
        if (!x_log && !y_log) {
            EXPECT_EQ(at, std::string::npos);
        } else {
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(first.substr(at), "[axis scale]\r\n" +
                                            print_zone_line(number_text_integer(x_log), number_text_integer(y_log)) +
                                            "\r\n");
            // The section follows the project's own closing empty line.
            EXPECT_EQ(first.substr(at - 4, 4), "\r\n\r\n");
        }
        const GraphPoint before = image_to_graph(app, 2000, 2000);
        const std::string table = app.panel.point_table.cell(1, 2);

        testing::FakePlatform other_platform;
        App other{other_platform, other_platform};
        ASSERT_TRUE(read_project_file(other, "log.dig")) << other_platform.messages.back().text;
        EXPECT_EQ(other.panel.log_scale[0].value, x_log ? 1 : 0);
        EXPECT_EQ(other.panel.log_scale[1].value, y_log ? 1 : 0);
        EXPECT_TRUE(other.state.transform == app.state.transform);
        const GraphPoint after = image_to_graph(other, 2000, 2000);
        EXPECT_DOUBLE_EQ(after.X, before.X);
        EXPECT_DOUBLE_EQ(after.Y, before.Y);
        EXPECT_EQ(other.panel.point_table.cell(1, 2), table);
        ASSERT_TRUE(write_project_file(other, "log.dig"));
        EXPECT_EQ(read_file("log.dig"), first);
        // Clearing lets the next combination's add_points start from an empty document.
        clear_points(app);
        clear_control_points(app);
    }
}

TEST_F(LogAxisFilesTest, TheSectionIsOptionalAndAMalformedOneIsRefused) {
    calibrate(false, true);
    add_points();
    ASSERT_TRUE(write_project_file(app, "log.dig"));
    const std::string good = read_file("log.dig");
    // Up to the last control point; the empty line after it is part of each case.
    const std::string body = good.substr(0, good.find("[axis scale]") - 2);

    struct Case {
        const char* name;
        std::string tail;
        bool accepted;
        int y_log;
        int blank_lines_before = 1;
    };
    // Accepted files have the section missing, follow an unknown section, lack the final empty
    // line, or have any number of blank lines before it. Refused files hold a value other than 0
    // or 1, the wrong count of numbers, a word, no values line, or a non-empty line right after
    // the values.
    const Case cases[] = {
        {"no section", "", true, 0},
        {"no final empty line", "[axis scale]\r\n 0             1 \r\n", true, 1},
        {"both zero", "[axis scale]\r\n 0             0 \r\n\r\n", true, 0},
        {"an unknown section first", "[something new]\r\nwhatever\r\n\r\n[axis scale]\r\n 0 1\r\n\r\n", true, 1},
        {"a 2", "[axis scale]\r\n 0             2 \r\n\r\n", false, 0},
        {"a fraction", "[axis scale]\r\n 0             .5 \r\n\r\n", false, 0},
        {"one number", "[axis scale]\r\n 1 \r\n\r\n", false, 0},
        {"three numbers", "[axis scale]\r\n 1 1 1\r\n\r\n", false, 0},
        {"a word", "[axis scale]\r\n log           1 \r\n\r\n", false, 0},
        {"missing line", "[axis scale]\r\n", false, 0},
        {"no empty line after", "[axis scale]\r\n 0             1 \r\nmore\r\n", false, 0},
        // Hand-edited files: the section is found whatever blank lines stand before it.
        {"no empty line before", "[axis scale]\r\n 0             1 \r\n\r\n", true, 1, 0},
        {"three empty lines before", "[axis scale]\r\n 0             1 \r\n", true, 1, 3},
        {"blanks between sections", "[something new]\r\nwhatever\r\n\r\n  \r\n\r\n[axis scale]\r\n 0 1\r\n", true, 1,
         2},
        {"right after an unknown section", "[something new]\r\nwhatever\r\n[axis scale]\r\n 0 1\r\n", true, 1},
        {"malformed after no empty line", "[axis scale]\r\n 0             2 \r\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string blanks;
        for (int i = 0; i < c.blank_lines_before; ++i) blanks += "\r\n";
        write_file("case.dig", body + blanks + c.tail);
        testing::FakePlatform other_platform;
        App other{other_platform, other_platform};
        // Cleared first, so an accepted file's y flag can only come from the file.
        other.panel.log_scale[1].value = 0;
        EXPECT_EQ(read_project_file(other, "case.dig"), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(other.panel.log_scale[1].value, c.y_log) << c.name;
            EXPECT_EQ(other.state.transform.y_log, c.y_log == 1) << c.name;
        } else {
            // A refused file gives exactly one message titled "Open dig" and leaves the y axis
            // linear.
            ASSERT_EQ(other_platform.messages.size(), 1u) << c.name;
            EXPECT_EQ(other_platform.messages[0].title, "Open dig");
            EXPECT_FALSE(other.state.transform.y_log) << c.name;
        }
    }
}

}  // namespace
}  // namespace kurvex
