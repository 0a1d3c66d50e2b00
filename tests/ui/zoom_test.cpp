// Zoom about a place keeps that place's graph value and every point on its feature.
#include <gtest/gtest.h>

#include <cmath>

#include "state/transform.h"
#include "ui/calibrated_chart.h"
#include "workspace/pointer_tools.h"
#include "workspace/tool_choice.h"
#include "workspace/zoom.h"

namespace kurvex {
namespace {

// SetUp chooses the Add point tool and presses at two places, so the tests below have digitized
// points to follow through each zoom.
class ZoomTest : public testing::CalibratedChartTest {
protected:
    void SetUp() override {
        testing::CalibratedChartTest::SetUp();
        Option1_Click(app, AddPoint);
        for (auto [x, y] : {std::pair{2500.f, 3000.f}, {4100.f, 2200.f}}) Picture1_MouseDown(app, 1, 0, x, y);
    }
};

TEST_F(ZoomTest, TheNumbersUnderThePointerStayAndZoomingBackRestoresEveryPosition) {
    const PictureBox fitted = app.form1.Picture1;
    const Line axis = app.form1.Line_x;
    const float px = app.state.digitized_x[2], py = app.state.digitized_y[2];
    float x = 3000, y = 2500;
    const GraphPoint under = image_to_graph(app, x, y);

    // zoom_picture takes the pointer place by reference and rewrites it to the same spot in the
    // enlarged box, so one step of 1.25 turns x = 3000 into 3750, and the graph value read there
    // must not move.
    ASSERT_TRUE(zoom_picture(app, kZoomStep, x, y));
    EXPECT_FLOAT_EQ(app.form1.Picture1.width, fitted.width * 1.25f);
    EXPECT_FLOAT_EQ(x, 3750);
    const GraphPoint after = image_to_graph(app, x, y);
    EXPECT_NEAR(after.X, under.X, 1e-6);
    EXPECT_NEAR(after.Y, under.Y, 1e-6);
    EXPECT_FLOAT_EQ(app.state.digitized_x[2], px * 1.25f);

    // Three more steps in and then four out make 1.25⁴ / 1.25⁴, which should land back on the
    // fitted width, with every position within a twip.
    for (int i = 0; i < 3; ++i) zoom_picture(app, kZoomStep, x, y);
    for (int i = 0; i < 4; ++i) zoom_picture(app, 1 / kZoomStep, x, y);
    EXPECT_NEAR(app.form1.Picture1.width, fitted.width, 0.01);
    EXPECT_NEAR(app.state.digitized_x[2], px, 1.0);
    EXPECT_NEAR(app.state.digitized_y[2], py, 1.0);
    EXPECT_NEAR(app.form1.Line_x.X2, axis.X2, 1.0);
    EXPECT_NEAR(x, 3000, 1.0);
}

TEST_F(ZoomTest, ZoomStaysBetweenTheFitAndEightTimesThePicturesOwnPixels) {
    float x = 0, y = 0;
    // At the fitted size a step out is refused and reported as false.
    EXPECT_FALSE(zoom_picture(app, 1 / kZoomStep, x, y));  // already at the fit
    // A hundred steps in is far more than enough to reach the cap of eight times the picture's own
    // 9600 width, after which a further step in is refused.
    for (int i = 0; i < 100; ++i) zoom_picture(app, kZoomStep, x, y);
    EXPECT_FLOAT_EQ(app.form1.Picture1.width, 8 * 9600);
    EXPECT_FALSE(zoom_picture(app, kZoomStep, x, y));
    // Fit brings the box back with the points on their features.
    const double share = app.state.digitized_x[1] / app.form1.Picture1.width;
    // The point's share of the box width taken before the fit must be the same after it.
    ASSERT_TRUE(zoom_fit(app, x, y));
    double fit_w = 0, fit_h = 0;
    fitted_box_size(app, fit_w, fit_h);
    EXPECT_NEAR(app.form1.Picture1.width, fit_w, 0.01);
    EXPECT_NEAR(app.state.digitized_x[1] / app.form1.Picture1.width, share, 1e-6);
}

}  // namespace
}  // namespace kurvex
