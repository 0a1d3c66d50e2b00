// Several series through a project file: what the window saves, it opens again as it was.
#include <gtest/gtest.h>

#include "app/calibrated_chart.h"
#include "app/project_file.h"
#include "app/tool_choice.h"
#include "support/fake_platform.h"
#include "support/points.h"
#include "workspace/pointer_tools.h"

namespace kurvex {
namespace {

class SeriesProjectTest : public testing::CalibratedChartTest {};

// Three points go to the first series, then a second series gets 150 points and one point with
// errors and a label; the project is saved, opened in a fresh app, and saved again.
TEST_F(SeriesProjectTest, SeveralSeriesWithErrorsAndLabelsOpenAsSaved) {
    choose_tool(app, AddPoint);
    // With AddPoint chosen, each press adds a point to the current series, which is still the
    // first one: (2000, 3000), (2500, 2900) and (3000, 2800).
    for (int i = 0; i < 3; ++i) picture_press(app, 1, 0, 2000.f + 500 * i, 3000.f - 100 * i);
    Series dose = default_series(1);
    // A comma and embedded quotes in the name check that the writer quotes the text so the reader
    // gets it back unchanged.
    dose.name = "dose 1, \"high\"";
    app.state.series.add(dose);
    // These points land in the newly added series, as b[1] holding 150 points bears out; y cycles
    // through seven values from 2500 to 2620.
    for (int i = 0; i < 150; ++i) add_digitized_point(app, 1500.f + 30 * i, 2500.f + (i % 7) * 20);
    {
        PointList& points = app.state.series.edit_current().points;
        // The point is copied, changed and written back with set rather than edited in place.
        SeriesPoint p = points[4];
        p.errors.set(ErrorValues::YMinus, 1.5);
        p.errors.set(ErrorValues::YPlus, 2.25);
        p.label = "week 1";
        points.set(4, p);
    }
    // Choosing the first series before saving makes it the current one in the file, which the
    // checks on current_index, point_count and the four table rows rely on.
    app.state.series.choose(0);
    ASSERT_TRUE(write_project_file(app, "two.dig"));
    const std::string saved = testing::read_file("two.dig");

    testing::FakePlatform other_platform;
    other_platform.pictures["chart.jpg"] = PictureInfo{true, 9600, 7200, {}};
    App other{other_platform, other_platform};
    start_program(other);
    ASSERT_TRUE(read_project_file(other, "two.dig"));
    const SeriesSet& a = app.state.series;
    const SeriesSet& b = other.state.series;
    ASSERT_EQ(b.count(), 2u);
    EXPECT_EQ(b.current_index(), 0u);
    EXPECT_EQ(b[1].name, "dose 1, \"high\"");
    EXPECT_EQ(b[1].color, a[1].color);
    EXPECT_EQ(b[1].marker, a[1].marker);
    ASSERT_EQ(b[1].points.size(), 150u);
    // Coordinates are compared with exact equality, so the file must carry them without any
    // rounding.
    for (std::size_t s = 0; s < 2; ++s)
        for (std::size_t k = 0; k < a[s].points.size(); ++k) {
            EXPECT_EQ(b[s].points[k].x, a[s].points[k].x) << s << " " << k;
            EXPECT_EQ(b[s].points[k].y, a[s].points[k].y) << s << " " << k;
        }
    EXPECT_EQ(b[1].points[4].errors, a[1].points[4].errors);
    EXPECT_EQ(b[1].points[4].label, "week 1");
    EXPECT_EQ(testing::point_count(other), 3u);  // the first series is the table shown
    EXPECT_EQ(other.panel.point_table.rows(), 4);
    // Saving the reopened project under the same name must reproduce the first file byte for byte,
    // so nothing is lost or reordered across save, open and save.
    ASSERT_TRUE(write_project_file(other, "two.dig"));
    EXPECT_EQ(testing::read_file("two.dig"), saved);
}

}  // namespace
}  // namespace kurvex
