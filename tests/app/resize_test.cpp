// The document's positions live in a frame that no zoom, resize or fit changes: what is drawn
// stays on its feature when the box changes size, undo needs no rescaling, and a project opens
// with its box at the size its positions refer to and writes back the bytes it was read from.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <filesystem>
#include <limits>
#include <vector>

#include "support/points.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "state/transform.h"
#include "support/fake_platform.h"
#include "support/work_dir.h"
#include "app/calibrated_chart.h"
#include "app/main_window.h"
#include "workspace/pointer_tools.h"
#include "workspace/document_frame.h"
#include "app/curve_settings.h"
#include "app/tool_choice.h"
#include "model/history.h"
#include "workspace/view_reset.h"
#include "workspace/zoom.h"

namespace kurvex {
namespace {

// The two tables' coordinate texts, as the user reads them.
std::vector<std::string> table_texts(const App& app) {
    std::vector<std::string> out;
    for (const Grid* g : {&app.panel.point_table, &app.panel.control_table})
        for (int r = 1; r < g->rows(); ++r) {
            out.push_back(g->cell(r, 1));
            out.push_back(g->cell(r, 2));
        }
    return out;
}

class ResizeTest : public testing::CalibratedChartTest {
protected:
    void SetUp() override {
        testing::CalibratedChartTest::SetUp();
        choose_tool(app, AddPoint);
        for (auto [x, y] : {std::pair{2500.f, 3000.f}, {4100.f, 2200.f}, {5300.f, 1700.f}})
            picture_press(app, 1, 0, x, y);
        choose_tool(app, AddControl);
        for (auto [x, y] : {std::pair{2200.f, 3900.f}, {3600.f, 2600.f}, {5000.f, 2400.f}, {6200.f, 1500.f}})
            picture_press(app, 1, 0, x, y);
        platform.messages.clear();
    }

    // Everything the document keeps of positions and calibration.
    struct Positions {
        SeriesSet series;
        std::array<float, control_capacity + 1> control_x, control_y;
        std::array<double, curve_capacity + 1> curve_x, curve_y;
        Line x_axis, y_axis, ruler;
        AxisTransform transform;
        std::vector<Segment> drawing;
        bool operator==(const Positions&) const = default;
    };
    Positions positions() const {
        const AppState& s = app.state;
        const ImageForm& f = app.image_window;
        return {s.series, s.control_x, s.control_y, s.curve_x, s.curve_y,
                f.x_axis,      f.y_axis,      f.ruler,     s.transform, f.picture.drawing};
    }

    // Recal and Recalc: the tables computed afresh from the points and the lines.
    std::vector<std::string> recomputed() {
        recalculate_points(app);
        recalculate_spline(app);
        return table_texts(app);
    }
};

TEST_F(ResizeTest, ZoomResizeAndFitLeaveEveryPositionAndShowItOnItsFeature) {
    const std::vector<std::string> before = recomputed();
    const Positions kept = positions();
    const PictureBox box = app.image_window.picture;
    const auto shown_centre_share = [&] {
        const ImagePoint m = to_box(app, testing::point(app, 2).x, testing::point(app, 2).y);
        const PictureBox& now = app.image_window.picture;
        return std::pair{m.x / now.width, m.y / now.height};
    };
    const auto share = shown_centre_share();

    float x = 3000, y = 2000;
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"zoom in", [&] { zoom_picture(app, kZoomStep * kZoomStep, x, y); }},
        {"corner drag to 1.5 x 1.25", [&] {
             app.image_window.picture.width = box.width * 1.5f;
             app.image_window.picture.height = box.height * 1.25f;
         }},
        {"zoom out", [&] { zoom_picture(app, 1 / kZoomStep, x, y); }},
        {"Fit", [&] { zoom_fit(app, x, y); }},
        {"Reset image size", [&] { menu_view_reset(app); }},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(positions(), kept) << step.what;
        const auto now = shown_centre_share();
        EXPECT_NEAR(now.first, share.first, 1e-6) << step.what;
        EXPECT_NEAR(now.second, share.second, 1e-6) << step.what;
        EXPECT_EQ(recomputed(), before) << step.what;
    }
    EXPECT_EQ(app.image_window.picture.width, box.width);

    // A press where the point is shown finds the point, at any size of the box: the reach is
    // measured on the screen.
    app.image_window.picture.width = box.width * 3;
    app.image_window.picture.height = box.height * 3;
    choose_tool(app, MoveControl);
    const Shape shown = shown_marker(app, app.image_window.control_markers[1]);
    const ImagePoint at = to_frame(app, shown.left + shown.width / 2 + 200, shown.top + shown.height / 2);
    select_control_point(app, float(at.x), float(at.y));
    EXPECT_EQ(app.state.selected_control, 1);
    const ImagePoint beyond = to_frame(app, shown.left + shown.width / 2 + 260, shown.top + shown.height / 2);
    select_control_point(app, float(beyond.x), float(beyond.y));
    EXPECT_EQ(app.state.selected_control, -1);

    // The double click fits the box and puts the axes back at their default places; the points,
    // the ruler and the curve stay.
    app.image_window.window.width *= 0.8f;
    fit_picture(app);
    EXPECT_LT(app.image_window.picture.width, box.width);
    EXPECT_EQ(app.state.series, kept.series);
    EXPECT_EQ(app.image_window.ruler, kept.ruler);
    EXPECT_EQ(app.image_window.x_axis.X1, app.state.ref_width / 4);
}

TEST_F(ResizeTest, AnEditMadeInTheEventOfAResizeIsAStepThatUndoes) {
    const Positions kept = positions();
    choose_tool(app, AddPoint);
    app.history.before_event(app);
    app.image_window.picture.width *= 1.5f;
    app.image_window.picture.height *= 1.5f;
    picture_press(app, 1, 0, 3000, 2000);
    ASSERT_TRUE(app.history.after_event(app, Gesture::Press));
    EXPECT_EQ(app.history.undo_text(), "Undo Add point");
    app.history.undo(app);
    EXPECT_EQ(positions(), kept);
    EXPECT_EQ(testing::point_count(app), 3u);
}

TEST_F(ResizeTest, AnOpenedProjectZoomedResizedAndUndoneWritesTheBytesItWasReadFrom) {
    ASSERT_TRUE(write_project_file(app, "chart.dig"));
    const std::string saved = testing::read_file("chart.dig");

    testing::FakePlatform other_platform;
    other_platform.pictures["chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
    App other{other_platform, other_platform};
    other.frame.window.width = 15000;  // another screen
    other.frame.window.height = 11000;
    start_program(other);
    ASSERT_TRUE(read_project_file(other, "chart.dig"));
    const AppState opened = other.state;
    const ImageForm opened_form = other.image_window;

    float x = 2000, y = 1500;
    zoom_picture(other, kZoomStep, x, y);
    other.image_window.picture.width *= 1.3f;  // a corner drag
    zoom_fit(other, x, y);
    other.history.before_event(other);  // an edit, undone: the curve made a B-spline
    other.panel.curve_kinds.list_index = BSpline;
    curve_kind_chosen(other);
    ASSERT_TRUE(other.history.after_event(other, Gesture::Single));
    other.history.undo(other);

    EXPECT_EQ(other.state.series, opened.series);
    EXPECT_EQ(other.state.control_y, opened.control_y);
    EXPECT_EQ(other.state.transform, opened.transform);
    EXPECT_EQ(other.image_window.x_axis, opened_form.x_axis);
    EXPECT_EQ(other.image_window.y_axis, opened_form.y_axis);
    EXPECT_EQ(other.state.ref_width, opened.ref_width);
    ASSERT_TRUE(write_project_file(other, "chart.dig"));
    EXPECT_EQ(testing::read_file("chart.dig"), saved);
}

TEST_F(ResizeTest, AProjectOpensWithItsBoxAtTheSizeItsPositionsReferTo) {
    // Made on a wide screen, where the picture was fitted 7 times as large as in this window.
    app.image_window.picture.width *= 7;
    app.image_window.picture.height *= 7;
    record_base_size(app);
    place_default_lines(app, app.image_window.picture.width, app.image_window.picture.height);
    compute_transform(app);
    choose_tool(app, AddPoint);
    picture_press(app, 1, 0, 7 * 5300.f, 7 * 1700.f);
    ASSERT_GT(testing::point(app, 4).x, 32767);  // positions past 16 bits
    const PictureBox saved_box = app.image_window.picture;
    const std::vector<std::string> tables = table_texts(app);
    const float feature_x = testing::point(app, 4).x, feature_y = testing::point(app, 4).y;
    const GraphPoint feature = image_to_graph(app, feature_x, feature_y);
    ASSERT_TRUE(write_project_file(app, "wide.dig"));
    const std::string saved = testing::read_file("wide.dig");

    // Opened on a fresh start in a smaller window.
    testing::FakePlatform other_platform;
    other_platform.pictures["chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
    App other{other_platform, other_platform};
    other.frame.window.width = 9000;
    other.frame.window.height = 7000;
    start_program(other);
    other_platform.messages.clear();  // the banner
    ASSERT_TRUE(read_project_file(other, "wide.dig"));
    for (const auto& m : other_platform.messages) ADD_FAILURE() << m.title << ": " << m.text;
    EXPECT_EQ(other.image_window.picture.width, saved_box.width);
    EXPECT_EQ(other.image_window.picture.height, saved_box.height);
    // Lines and the transform origin are kept to the seven digits the file holds for them.
    EXPECT_NEAR(other.image_window.x_axis.X2, app.image_window.x_axis.X2, 0.01);
    EXPECT_NEAR(other.image_window.y_axis.Y2, app.image_window.y_axis.Y2, 0.01);
    EXPECT_EQ(testing::point(other, 4).x, std::nearbyint(feature_x));
    const std::vector<std::string> reopened = table_texts(other);
    ASSERT_EQ(reopened.size(), tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i)
        EXPECT_NEAR(std::stod(reopened[i]), std::stod(tables[i]), 1e-4) << reopened[i] << " " << tables[i];
    // A new click on the feature reads the feature's value, and the file writes back unchanged.
    choose_tool(other, AddPoint);
    picture_press(other, 1, 0, feature_x, feature_y);
    const GraphPoint again = image_to_graph(other, feature_x, feature_y);
    EXPECT_NEAR(again.X, feature.X, 1e-4);
    EXPECT_NEAR(again.Y, feature.Y, 1e-4);
    testing::FakePlatform third_platform;
    third_platform.pictures["chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
    App third{third_platform, third_platform};
    start_program(third);
    ASSERT_TRUE(read_project_file(third, "wide.dig"));
    ASSERT_TRUE(write_project_file(third, "wide.dig"));
    EXPECT_EQ(testing::read_file("wide.dig"), saved);
}

// A reference size of nothing or of almost nothing (a damaged or hostile project) shows the
// positions as they are or saturated at the range a project holds, never overflowing.
TEST_F(ResizeTest, ReferenceSizesOfNothingOrAlmostNothingShowFiniteBoxes) {
    for (float ref : {0.0f, 1e-30f}) {
        app.state.ref_width = ref;
        app.state.ref_height = ref;
        const Positions kept = positions();
        app.image_window.picture.width = 3000;
        app.image_window.picture.height = 2000;
        EXPECT_EQ(positions(), kept);
        for (const Line& line : {app.image_window.x_axis, app.image_window.ruler}) {
            const Line shown = shown_line(app, line);
            for (float v : {shown.X1, shown.Y1, shown.X2, shown.Y2}) {
                EXPECT_TRUE(std::isfinite(v)) << ref;
                EXPECT_LE(std::fabs(v), 2147483648.0f) << ref;
            }
            if (ref == 0) {
                EXPECT_EQ(shown, line);
            }
        }
        const ImagePoint p = to_frame(app, 1500, 1000);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << ref;
    }
    // A box dragged down to nothing shows nothing of the frame, and a press on it is its corner.
    app.state.ref_width = 9000;
    app.state.ref_height = 6000;
    app.image_window.picture.width = 0;
    app.image_window.picture.height = 0;
    const ImagePoint corner = to_frame(app, 0, 0);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
}

}  // namespace
}  // namespace kurvex
