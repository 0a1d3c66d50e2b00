// The command line's press: the same points as the same press in the window, written as CSV,
// from a project whose picture is read from its file.
#include "app/headless_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "app/command_line.h"
#include "app/main_window.h"
#include "model/frame.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "app/tool_choice.h"
#include "decode/file_pictures.h"
#include "files/series_csv.h"
#include "state/transform.h"
#include "support/work_dir.h"
#include "trace/chart_canvas.h"
#include "workspace/calibration.h"
#include "workspace/pointer_tools.h"
#include "workspace/region_tool.h"

namespace kurvex::testing {
namespace {

constexpr int kW = 400, kH = 300;

// The picture as a binary PPM, which the decoders read as they read any picture.
void write_ppm(const Canvas& c, const std::string& path) {
    std::string bytes = "P6\n" + std::to_string(c.width()) + " " + std::to_string(c.height()) + "\n255\n";
    for (std::uint32_t p : c.pixels()) {
        bytes += char((p >> 16) & 255);
        bytes += char((p >> 8) & 255);
        bytes += char(p & 255);
    }
    write_file(path, bytes);
}

class HeadlessPressTest : public WorkDirTest {
protected:
    Canvas canvas{kW, kH};

    // A chart calibrated from (20, 280) to (380, 280) for x 0..10 and up to (20, 20) for y 0..1,
    // saved as a project beside its picture.
    void make_project(const std::vector<GraphPoint>& region = {}) {
        // A curve, and scattered discs of another colour.
        canvas.stroke(sample_curve([](double x) { return 150 - 90 * std::sin((x - 20) / 50); }, 20, 380), 2, kBlue);
        for (int i = 0; i < 12; ++i) canvas.disc({40.3 + 28 * i, 60.7 + 15 * (i % 5)}, 4, kRed);
        write_ppm(canvas, "chart.ppm");
        FakePlatform p;
        p.pictures["chart.ppm"] = PictureInfo{true, kW * 15.f, kH * 15.f, {}};
        App a(p, p);
        start_program(a);
        p.open_answers.push_back("chart.ppm");
        menu_load_image(a);
        // The axes lie in the frame's twips, the picture box as shown.
        const float k = float(frame_width(a) / kW);
        a.image_window.x_axis = {20 * k, 280 * k, 380 * k, 280 * k};
        a.image_window.y_axis = {20 * k, 280 * k, 20 * k, 20 * k};
        const char* values[] = {"0", "10", "0", "1"};
        for (int i = 0; i < 4; ++i) a.panel.axis_values[i].text = values[i];
        compute_transform(a);
        std::string why;
        if (!region.empty()) {
            ASSERT_TRUE(set_region_in_graph_units(a, region, why)) << why;
        }
        ASSERT_TRUE(write_project_file(a, "chart.dig"));
    }

    // The press in the window: the project opened with the picture's own pixels, the tool
    // chosen and its boxes set, a press at the place. Every series as CSV.
    std::string window_press(const HeadlessPress& press) {
        FakePlatform p;
        p.pictures["chart.ppm"] = PictureInfo{true, kW * 15.f, kH * 15.f, {}};
        p.own_pixels = {kW, kH, {}};
        for (std::uint32_t px : canvas.pixels()) p.own_pixels.pixels.push_back(0xff000000u | px);
        App a(p, p);
        start_program(a, StartOptions{.banner = false, .preferences_file = false});
        EXPECT_TRUE(read_project_file(a, "chart.dig"));
        if (!press.tolerance.empty()) a.panel.trace_tolerance.text = press.tolerance;
        if (press.points == "corners") a.panel.trace_spacing.list_index = 2;
        else if (!press.points.empty()) a.panel.trace_count.text = press.points;
        choose_tool(a, press.markers ? Markers : Trace);
        std::string why;
        if (!press.region.empty()) {
            EXPECT_TRUE(set_region_in_graph_units(a, press.region, why)) << why;
        }
        a.panel.follow_loops.value = press.loop ? 1 : 0;
        const auto at = graph_to_image(a.state.transform, press.x, press.y);
        EXPECT_TRUE(at.has_value());
        a.history.before_event(a);
        picture_press(a, 1, 0, float(at->x), float(at->y));
        a.history.after_event(a, Gesture::Press);
        return series_csv_text(a.state.series, a.state.transform, CsvLayout::Long, std::nullopt);
    }

    int run(const std::vector<std::string>& args, std::string& err) {
        std::ostringstream out, errs;
        const CommandLine command = parse_command_line(args);
        const auto status = run_without_window(command, out, errs, [] { return std::make_unique<decode::FilePictures>(); });
        err = errs.str();
        return status.value_or(-1);
    }
};

TEST_F(HeadlessPressTest, WritesWhatTheSamePressInTheWindowAdds) {
    make_project();
    struct Case {
        std::vector<std::string> args;
        HeadlessPress press;
        std::string said;  // what the hint says, on the error stream
    };
    const double y_on_curve = (280 - (150 - 90 * std::sin((200 - 20) / 50.0))) / 260;
    const std::string at = "5," + std::to_string(y_on_curve);
    // The third disc's centre, in graph units.
    const std::string disc = std::to_string((96.3 - 20) / 36) + "," + std::to_string((280 - 90.7) / 260);
    const Case cases[] = {
        {{"--trace", at, "--export-csv", "out.csv", "chart.dig"}, {false, 5, y_on_curve, "", ""},
         "Trace: 100 points added along the curve."},
        {{"--trace", at, "--points", "37", "--tolerance", "40", "--export-csv", "out.csv", "chart.dig"},
         {false, 5, y_on_curve, "40", "37"},
         "Trace: 37 points added along the curve."},
        {{"--markers", disc, "--export-csv", "out.csv", "chart.dig"},
         {true, (96.3 - 20) / 36, (280 - 90.7) / 260, "", ""},
         "Markers: 12 markers found, each added at its centre."},
        // A region of the discs left of x = 5, as a rectangle by two corners and as a polygon.
        {{"--markers", disc, "--region", "0,0;5,1", "--export-csv", "out.csv", "chart.dig"},
         {true, (96.3 - 20) / 36, (280 - 90.7) / 260, "", "", {{0, 0}, {5, 1}}},
         "Markers: 6 markers found, each added at its centre."},
        {{"--trace", at, "--region=0.2,0.02;6,0.02;6,0.98;0.2,0.98", "--export-csv", "out.csv", "chart.dig"},
         {false, 5, y_on_curve, "", "", {{0.2, 0.02}, {6, 0.02}, {6, 0.98}, {0.2, 0.98}}},
         "Trace: 100 points added along the curve."},
        {{"--trace", at, "--loop", "--points", "40", "--export-csv", "out.csv", "chart.dig"},
         {false, 5, y_on_curve, "", "40", {}, true},
         // A red disc lies over the curve: jumped, as a trace bridges it, with no points under it.
         "Trace: 40 points added along the curve in the order of its path. The path jumped 1 gap in the line, "
         "where no points were added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::string err;
        ASSERT_EQ(run(c.args, err), 0) << err;
        EXPECT_EQ(err, "kurvex: " + c.said + "\n");
        const std::string csv = read_file("out.csv");
        EXPECT_EQ(csv, window_press(c.press));
        EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 6);
    }
}

TEST_F(HeadlessPressTest, RefusesWhatItCannotPress) {
    make_project();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {{"--trace", "5", "--export-csv", "o.csv", "chart.dig"}, 2, "is not X,Y"},
        {{"--trace", "5,0.5", "chart.dig"}, 2, "--trace goes with --export-csv"},
        {{"--trace", "5,0.5", "--markers", "5,0.5", "--export-csv", "o.csv", "chart.dig"}, 2, "together"},
        {{"--markers", "5,0.5", "--points", "10", "--export-csv", "o.csv", "chart.dig"}, 2, "--points goes with --trace"},
        {{"--trace", "5,0.5", "--points", "some", "--export-csv", "o.csv", "chart.dig"}, 2, "every or corners"},
        {{"--trace", "5,0.5", "--tolerance", "0", "--export-csv", "o.csv", "chart.dig"}, 2, "from 1 to 100"},
        {{"--tolerance", "20", "--export-csv", "o.csv", "chart.dig"}, 2, "--tolerance goes with"},
        {{"--region", "0,0;1,1", "--export-csv", "o.csv", "chart.dig"}, 2, "--region goes with"},
        {{"--loop", "--export-csv", "o.csv", "chart.dig"}, 2, "--loop goes with --trace"},
        {{"--markers", "5,0.5", "--loop", "--export-csv", "o.csv", "chart.dig"}, 2, "--loop goes with --trace"},
        {{"--trace", "5,0.5", "--region", "0,0", "--export-csv", "o.csv", "chart.dig"}, 2, "is not X,Y;X,Y"},
        {{"--trace", "5,0.5", "--region", "0,0;1;2,2", "--export-csv", "o.csv", "chart.dig"}, 2, "is not X,Y;X,Y"},
        {{"--trace", "5,0.5", "--region", "0,0;1,0;2,0", "--export-csv", "o.csv", "chart.dig"}, 1, "enclose nothing"},
        // Nothing of a colour of its own under the press: no points, status 1.
        {{"--trace", "9.5,0.95", "--export-csv", "o.csv", "chart.dig"}, 1, "no pixels of this colour here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::string err;
        EXPECT_EQ(run(c.args, err), c.status);
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

// A project saved with a region: the command line's press keeps inside it, and --region puts
// another in its place for the run.
TEST_F(HeadlessPressTest, UsesTheProjectsRegion) {
    make_project({{0, 0}, {5, 1}});
    const std::string disc = std::to_string((96.3 - 20) / 36) + "," + std::to_string((280 - 90.7) / 260);
    std::string err;
    ASSERT_EQ(run({"--markers", disc, "--export-csv", "out.csv", "chart.dig"}, err), 0) << err;
    EXPECT_EQ(err, "kurvex: Markers: 6 markers found, each added at its centre.\n");
    ASSERT_EQ(run({"--markers", disc, "--region", "0,0;10,1", "--export-csv", "out.csv", "chart.dig"}, err), 0) << err;
    EXPECT_EQ(err, "kurvex: Markers: 12 markers found, each added at its centre.\n");
}

}  // namespace
}  // namespace kurvex::testing
