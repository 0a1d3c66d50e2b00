// What is drawn on the picture stays on its feature when the box changes size, and a project
// opens with its box at the size its positions refer to.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "app/panel_commands.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "state/transform.h"
#include "support/fake_platform.h"
#include "support/work_dir.h"
#include "app/calibrated_chart.h"
#include "app/main_window.h"
#include "workspace/pointer_tools.h"
#include "workspace/rescale.h"
#include "app/tool_choice.h"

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

    // Recal and Recalc: the tables computed afresh from the points and the lines.
    std::vector<std::string> recomputed() {
        recalculate_points(app);
        recalculate_spline(app);
        return table_texts(app);
    }
};

TEST_F(ResizeTest, CornerDragResetAndFitKeepEveryPointOnItsFeature) {
    const std::vector<std::string> before = recomputed();
    const PictureBox box = app.image_window.picture;
    const float px = app.state.digitized_x[2] / box.width, py = app.state.digitized_y[2] / box.height;
    const float cx = app.state.control_x[3] / box.width;
    const Line ruler = app.image_window.ruler;

    // A corner drag to 1.5 x 1.25 the size, then its release beside the picture.
    app.image_window.picture.width = box.width * 1.5f;
    app.image_window.picture.height = box.height * 1.25f;
    image_window_release(app);
    EXPECT_EQ(recomputed(), before);
    const PictureBox& now = app.image_window.picture;
    EXPECT_FLOAT_EQ(app.state.digitized_x[2] / now.width, px);
    EXPECT_FLOAT_EQ(app.state.digitized_y[2] / now.height, py);
    EXPECT_FLOAT_EQ(app.state.control_x[3] / now.width, cx);
    EXPECT_FLOAT_EQ(app.image_window.point_markers[2].left + 25, app.state.digitized_x[2]);  // the marker went along
    EXPECT_FLOAT_EQ(app.image_window.control_markers[3].top + 40, app.state.control_y[3]);
    EXPECT_FLOAT_EQ(app.image_window.ruler.X2, ruler.X2 * 1.5f);
    EXPECT_FLOAT_EQ(app.image_window.ruler.Y1, ruler.Y1 * 1.25f);
    // The curve was scaled with its control points: it still ends on the last one.
    const Segment& last = app.image_window.picture.drawing.back();
    EXPECT_NEAR(last.x2, app.state.control_x[3], 1e-3);

    // Reset image size brings the box back to the base size, and everything with it.
    menu_view_reset(app);
    EXPECT_EQ(app.image_window.picture.width, box.width);
    EXPECT_EQ(recomputed(), before);
    EXPECT_NEAR(app.state.digitized_x[2], px * box.width, 1e-3);

    // The double-click fit puts the axes back at their default places, but the points, the
    // ruler and the curve keep their places on the picture.
    app.image_window.window.width *= 0.8f;
    fit_picture(app);
    EXPECT_LT(app.image_window.picture.width, box.width);
    EXPECT_FLOAT_EQ(app.state.digitized_x[2] / app.image_window.picture.width, px);
    EXPECT_FLOAT_EQ(app.image_window.ruler.X2 / app.image_window.picture.width, ruler.X2 / box.width);
    EXPECT_EQ(app.image_window.x_axis.X1, app.image_window.picture.width / 4);
}

TEST_F(ResizeTest, AProjectOpensAtTheBoxSizeItWasSavedAt) {
    // Saved on a wide screen, where the box is 7 times the size of this window's fit.
    app.image_window.picture.width *= 7;
    app.image_window.picture.height *= 7;
    image_window_release(app);
    ASSERT_GT(app.state.digitized_x[3], 32767);  // positions past 16 bits
    const PictureBox saved_box = app.image_window.picture;
    const std::vector<std::string> tables = table_texts(app);
    const float feature_x = app.state.digitized_x[3], feature_y = app.state.digitized_y[3];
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
    EXPECT_EQ(other.state.digitized_x[3], std::nearbyint(feature_x));
    EXPECT_EQ(other.image_window.point_markers[3].left, std::nearbyint(feature_x) - 25);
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

TEST_F(ResizeTest, ScalingByNothingOrByAnInvalidRatioChangesNothing) {
    const AppState state = app.state;
    const ImageForm form = app.image_window;
    for (double r : {1.0, 0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        scale_drawing(app, r, r);
        EXPECT_EQ(app.state.digitized_x, state.digitized_x) << r;
        EXPECT_EQ(app.image_window.ruler, form.ruler) << r;
    }
}

}  // namespace
}  // namespace kurvex

namespace kurvex {
namespace {

// A reference size of almost nothing (a damaged or hostile project) gives a huge scale: positions
// saturate at the range a project holds instead of overflowing.
TEST_F(ResizeTest, AlmostNoReferenceSizeSaturatesThePositions) {
    app.state.ref_width = 1e-30f;
    app.state.ref_height = 1e-30f;
    image_window_release(app);
    for (float v : {app.image_window.x_axis.X2, app.image_window.ruler.X2, app.state.digitized_x[1], app.state.control_y[2]}) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_LE(std::fabs(v), 2147483648.0f);
    }
}

}  // namespace
}  // namespace kurvex
