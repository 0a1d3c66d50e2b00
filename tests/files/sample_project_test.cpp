#include <gtest/gtest.h>

#include "files/project_file.h"
#include "state/startup.h"
#include "state/transform.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

using SampleProjectTest = testing::WorkDirTest;

// The sample project that ships with the program opens, and its points read off the chart.
TEST_F(SampleProjectTest, OpensWithItsCalibratedPoints) {
    const auto examples = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
    std::filesystem::create_directories(dir / "examples");
    std::filesystem::copy_file(examples / "sample.dig", dir / "examples" / "sample.dig");
    platform.pictures["examples/sample-chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
    start_program(app);
    ASSERT_TRUE(read_dig_file(app, "examples/sample.dig"));
    EXPECT_EQ(app.state.image_file, "examples/sample-chart.jpg");
    EXPECT_EQ(app.state.next_digitized_row, 6);
    EXPECT_EQ(app.state.last_control, 4);
    // The first point sits on the y axis at 5.6 and the last on the right edge at 10.
    const GraphPoint first = image_to_graph(app, app.state.digitized_x[1], app.state.digitized_y[1]);
    const GraphPoint last = image_to_graph(app, app.state.digitized_x[5], app.state.digitized_y[5]);
    EXPECT_NEAR(first.X, 0, 0.01);
    EXPECT_NEAR(first.Y, 100 * 20 / 360.0, 0.05);
    EXPECT_NEAR(last.X, 10, 0.01);
    EXPECT_NEAR(last.Y, 100 * 310 / 360.0, 0.05);
    EXPECT_EQ(app.Form2.Grid2.rows(), 6);
}

}  // namespace
}  // namespace kurvex
