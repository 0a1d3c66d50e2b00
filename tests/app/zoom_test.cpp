// Zoom about a place keeps that place's graph value and every point on its feature.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "support/points.h"
#include "model/units.h"
#include "state/transform.h"
#include "app/calibrated_chart.h"
#include "app/startup.h"
#include "support/fake_platform.h"
#include "app/main_window.h"
#include "workspace/pointer_tools.h"
#include "workspace/document_frame.h"
#include "app/tool_choice.h"
#include "workspace/zoom.h"

namespace kurvex {
namespace {

class ZoomTest : public testing::CalibratedChartTest {
protected:
    void SetUp() override {
        testing::CalibratedChartTest::SetUp();
        choose_tool(app, AddPoint);
        for (auto [x, y] : {std::pair{2500.f, 3000.f}, {4100.f, 2200.f}}) picture_press(app, 1, 0, x, y);
    }
};

TEST_F(ZoomTest, TheNumbersUnderThePointerStayAndZoomingBackRestoresEveryPosition) {
    const PictureBox fitted = app.image_window.picture;
    const Line axis = app.image_window.x_axis;
    const float px = testing::point(app, 2).x, py = testing::point(app, 2).y;
    float x = 3000, y = 2500;  // on the box as shown
    const auto graph_under = [&] {
        const ImagePoint p = to_frame(app, x, y);
        return image_to_graph(app, p.x, p.y);
    };
    const GraphPoint under = graph_under();

    ASSERT_TRUE(zoom_picture(app, kZoomStep, x, y));
    EXPECT_FLOAT_EQ(app.image_window.picture.width, fitted.width * 1.25f);
    EXPECT_FLOAT_EQ(x, 3750);
    const GraphPoint after = graph_under();
    EXPECT_NEAR(after.X, under.X, 1e-6);
    EXPECT_NEAR(after.Y, under.Y, 1e-6);
    // The point stays where it is in the document and is shown a quarter further out.
    EXPECT_EQ(testing::point(app, 2).x, px);
    EXPECT_FLOAT_EQ(float(to_box(app, px, py).x), px * 1.25f);

    for (int i = 0; i < 3; ++i) zoom_picture(app, kZoomStep, x, y);
    for (int i = 0; i < 4; ++i) zoom_picture(app, 1 / kZoomStep, x, y);
    EXPECT_NEAR(app.image_window.picture.width, fitted.width, 0.01);
    EXPECT_EQ(testing::point(app, 2).x, px);
    EXPECT_EQ(testing::point(app, 2).y, py);
    EXPECT_EQ(app.image_window.x_axis, axis);
    EXPECT_NEAR(x, 3000, 1.0);
}

TEST_F(ZoomTest, ZoomStaysBetweenATenthOfTheFitAndEightTimesThePicturesOwnPixels) {
    float x = 0, y = 0;
    const float fitted = app.image_window.picture.width;
    for (int i = 0; i < 100; ++i) zoom_picture(app, 1 / kZoomStep, x, y);
    EXPECT_FLOAT_EQ(app.image_window.picture.width, fitted / 10);
    EXPECT_FLOAT_EQ(app.image_window.picture.height / app.image_window.picture.width, 0.75f);
    EXPECT_FALSE(zoom_picture(app, 1 / kZoomStep, x, y));
    for (int i = 0; i < 100; ++i) zoom_picture(app, kZoomStep, x, y);
    EXPECT_FLOAT_EQ(app.image_window.picture.width, 8 * 9600);
    EXPECT_FALSE(zoom_picture(app, kZoomStep, x, y));
    // Fit brings the box back with the points on their features.
    const float point_x = testing::point(app, 1).x;
    const double share = to_box(app, point_x, 0).x / app.image_window.picture.width;
    ASSERT_TRUE(zoom_fit(app, x, y));
    double fit_w = 0, fit_h = 0;
    fitted_box_size(app, fit_w, fit_h);
    EXPECT_NEAR(app.image_window.picture.width, fit_w, 0.01);
    EXPECT_EQ(testing::point(app, 1).x, point_x);
    EXPECT_NEAR(to_box(app, point_x, 0).x / app.image_window.picture.width, share, 1e-6);
}

// A fresh picture, Fit, the double click and Reset image size all give the box that lies whole
// inside the room the image window has, in both directions, on tall and wide screens alike.
TEST(FitTest, APictureIsFittedWholeInsideTheWindowInBothDirections) {
    const struct {
        int screen_w, screen_h;  // the frame, in pixels
        int picture_w, picture_h;
    } cases[] = {
        {1280, 1024, 640, 480}, {1920, 1080, 640, 480},  {2560, 1440, 640, 480},    {1920, 1080, 4000, 3000},
        {1920, 1080, 480, 640}, {1280, 1024, 2000, 500}, {2560, 1440, 16000, 9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.screen_w << "x" << c.screen_h << " " << c.picture_w << "x" << c.picture_h);
        testing::FakePlatform platform;
        App app{platform, platform};
        platform.pictures["chart.png"] = PictureInfo{true, 15.f * c.picture_w, 15.f * c.picture_h, {}};
        app.frame.window.width = 15.f * c.screen_w;
        app.frame.window.height = 15.f * c.screen_h;
        start_program(app);
        // As the view measures them: frame and title bar, readouts, and the box's margins.
        app.image_window.fit_margin_width = 15 * 24;
        app.image_window.fit_margin_height = 15 * 80;
        ASSERT_TRUE(show_picture(app, "chart.png"));
        const double room_w = app.image_window.window.width - 15 * 24, room_h = app.image_window.window.height - 15 * 80;
        const PictureBox fitted = app.image_window.picture;
        EXPECT_LE(fitted.width, room_w + 0.01);
        EXPECT_LE(fitted.height, room_h + 0.01);
        EXPECT_TRUE(std::fabs(fitted.width - room_w) < 0.01 || std::fabs(fitted.height - room_h) < 0.01);
        EXPECT_NEAR(fitted.height / fitted.width, double(c.picture_h) / c.picture_w, 1e-6);

        float x = 0, y = 0;
        for (int i = 0; i < 3; ++i) zoom_picture(app, kZoomStep, x, y);
        ASSERT_TRUE(zoom_fit(app, x, y));
        EXPECT_NEAR(app.image_window.picture.width, fitted.width, 0.01);
        zoom_picture(app, kZoomStep, x, y);
        menu_view_reset(app);
        EXPECT_NEAR(app.image_window.picture.width, fitted.width, 0.01);
        zoom_picture(app, kZoomStep, x, y);
        fit_picture(app);
        EXPECT_NEAR(app.image_window.picture.width, fitted.width, 0.01);
        EXPECT_NEAR(app.image_window.picture.height, fitted.height, 0.01);
    }
}

TEST(WheelStepsTest, FineStepsAddUpToWholeNotchesAndATurnBackStartsAfresh) {
    const struct {
        std::vector<int> deltas;
        std::vector<int> steps;
    } cases[] = {
        {{120, -120, 240}, {1, -1, 2}},                                // a mouse wheel, notch by notch
        {{15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1}},  // a touchpad
        {{100, 100, 30}, {0, 1, 0}},                                   // 80 left over after the first step
        {{90, -30, -100}, {0, 0, -1}},  // the way back does not pay off the way there
        {{-40, -40, -40, -40}, {0, 0, -1, 0}},
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        WheelSteps wheel;
        std::vector<int> got;
        for (int d : c.deltas) got.push_back(wheel.take(d));
        EXPECT_EQ(got, c.steps) << ::testing::PrintToString(c.deltas);
    }
    WheelSteps wheel;
    EXPECT_GT(wheel.take(INT_MAX), 0);  // no overflow on absurd turns
    EXPECT_GT(wheel.take(INT_MAX), 0);
}

}  // namespace
}  // namespace kurvex
