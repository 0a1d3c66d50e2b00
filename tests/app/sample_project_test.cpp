#include <gtest/gtest.h>

#include "support/points.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "state/transform.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

using SampleProjectTest = testing::WorkDirTest;

// The sample project that ships with the program opens, and its points read off the chart.
TEST_F(SampleProjectTest, OpensWithItsCalibratedPoints) {
    const auto examples = std::filesystem::path(KURVEX_SOURCE_DIR) / "examples";
    std::filesystem::create_directories(dir / "examples");
    std::filesystem::copy_file(examples / "sample.dig", dir / "examples" / "sample.dig");
    platform.pictures["examples/sample-chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
    start_program(app);
    ASSERT_TRUE(read_project_file(app, "examples/sample.dig"));
    EXPECT_EQ(app.state.image_file, "examples/sample-chart.jpg");
    EXPECT_EQ(testing::point_count(app), 5u);
    EXPECT_EQ(app.state.last_control, 4);
    // The chart draws y = 5 + 24.6 t - 4.8 t^2 + 0.32 t^3; the points sit on it at t = 0, 2.5, .., 10.
    const auto curve = [](double t) { return 5 + 24.6 * t - 4.8 * t * t + 0.32 * t * t * t; };
    for (int k = 1; k <= 5; ++k) {
        const GraphPoint d = image_to_graph(app, testing::point(app, k).x, testing::point(app, k).y);
        const GraphPoint c = image_to_graph(app, app.state.control_x[k - 1], app.state.control_y[k - 1]);
        EXPECT_NEAR(d.X, 2.5 * (k - 1), 0.01) << k;
        EXPECT_NEAR(d.Y, curve(d.X), 0.05) << k;
        EXPECT_NEAR(c.Y, curve(c.X), 0.05) << k;
    }
    EXPECT_EQ(app.panel.control_table.rows(), 6);
}

}  // namespace
}  // namespace kurvex
