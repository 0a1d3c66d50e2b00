// The series box: making, naming, choosing, hiding and deleting series, each an undoable step,
// and the exports of every series at once.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/calibrated_chart.h"
#include "app/headless_export.h"
#include "app/project_file.h"
#include "app/series_commands.h"
#include "app/tool_choice.h"
#include "support/fake_platform.h"
#include "support/points.h"
#include "workspace/pointer_tools.h"

namespace kurvex {
namespace {

class SeriesCommandsTest : public testing::CalibratedChartTest {
protected:
    // One user event, as the window brackets it.
    void event(const std::function<void()>& f) {
        app.history.before_event(app);
        f();
        app.history.after_event(app, Gesture::Single);
    }
    void add(float x, float y) { event([&] { add_digitized_point(app, x, y); }); }
};

TEST_F(SeriesCommandsTest, EachCommandIsAStepAndTheTableFollowsTheCurrentSeries) {
    add(2000, 3000);
    struct Step {
        const char* label;
        std::function<void(App&)> run;
        std::size_t series, current;
    } steps[] = {
        {"New series", [](App& a) { ASSERT_FALSE(new_series(a, "dose 1")); }, 2, 1},
        {"Add point", [](App& a) { add_digitized_point(a, 4000, 2000); }, 2, 1},
        {"Rename series", [](App& a) { ASSERT_FALSE(rename_series(a, "dose one")); }, 2, 1},
        {"Series look", [](App& a) { set_series_color(a, rgb(1, 2, 3)); }, 2, 1},
        {"Hide series", [](App& a) { show_series(a, false); }, 2, 1},
        {"Delete series", [](App& a) { ASSERT_TRUE(delete_series(a)); }, 1, 0},
    };
    for (const Step& s : steps) {
        event([&] { s.run(app); });
        EXPECT_EQ(app.history.undo_text(), std::string("Undo ") + s.label);
        EXPECT_EQ(app.state.series.count(), s.series) << s.label;
        EXPECT_EQ(app.state.series.current_index(), s.current) << s.label;
    }
    // The first series' one point is what the table shows again.
    EXPECT_EQ(app.panel.point_table.rows(), 2);
    EXPECT_EQ(testing::point_count(app), 1u);
    // Undo brings the deleted series back, hidden, with its point.
    app.history.undo(app);
    ASSERT_EQ(app.state.series.count(), 2u);
    EXPECT_EQ(app.state.series[1].name, "dose one");
    EXPECT_FALSE(app.state.series[1].shown);
    EXPECT_EQ(app.state.series[1].points.size(), 1u);
    // Choosing is where the user works, not a step.
    const std::string undo = app.history.undo_text();
    event([&] { choose_series(app, 0); });
    EXPECT_EQ(app.history.undo_text(), undo);
}

TEST_F(SeriesCommandsTest, BadNamesAndTheLastSeriesAreRefusedWithTheReason) {
    ASSERT_FALSE(new_series(app, "control"));
    const std::pair<std::string, const char*> names[] = {
        {"", "needs a name"}, {"control", "already"}, {"a\nb", "one line"}};
    for (const auto& [name, why] : names) {
        const auto refused = new_series(app, name);
        ASSERT_TRUE(refused) << name;
        EXPECT_NE(refused->find(why), std::string::npos) << *refused;
        EXPECT_EQ(app.panel.hint_box.text, *refused);
    }
    EXPECT_EQ(app.state.series.count(), 2u);
    EXPECT_TRUE(rename_series(app, "Series 1"));  // the other one's name
    EXPECT_FALSE(rename_series(app, "control"));  // its own
    ASSERT_TRUE(delete_series(app));
    EXPECT_FALSE(delete_series(app));
    EXPECT_EQ(app.state.series.count(), 1u);

    // Through the dialogs: a refused name is said in a message box.
    platform.text_answers = {std::string("Series 1")};
    platform.messages.clear();
    menu_new_series(app);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].title, kSeriesTitle);
}

TEST_F(SeriesCommandsTest, EverySeriesIsExportedFromTheMenuAndWithoutAWindow) {
    add(2000, 3000);
    ASSERT_FALSE(new_series(app, "b"));
    add(4000, 2000);
    platform.choice_answers = {1};  // wide
    platform.save_answers = {std::string("all.csv")};
    menu_export_all_series(app);
    const std::string wide = testing::read_file("all.csv");
    EXPECT_EQ(wide, series_csv_text(app.state.series, app.state.transform, CsvLayout::Wide));
    EXPECT_EQ(wide.substr(0, wide.find('\r')), "Series 1 x,Series 1 y,b x,b y");
    platform.choice_answers = {std::nullopt};
    menu_export_all_series(app);  // cancelled: no file dialog
    EXPECT_TRUE(platform.save_answers.empty());

    ASSERT_TRUE(write_project_file(app, "two.dig"));
    std::ostringstream err;
    ExportJob job;
    job.project = "two.dig";
    job.csv = "long.csv";
    EXPECT_EQ(run_headless_export(job, err), 0) << err.str();
    // What the window gives after opening the same project.
    testing::FakePlatform other_platform;
    App opened{other_platform, other_platform};
    start_program(opened);
    ASSERT_TRUE(read_project_file(opened, "two.dig"));
    EXPECT_EQ(testing::read_file("long.csv"),
              series_csv_text(opened.state.series, opened.state.transform, CsvLayout::Long));
    job.csv_series = "nothing like it";
    EXPECT_EQ(run_headless_export(job, err), 1);
    EXPECT_NE(err.str().find("no series named"), std::string::npos);
}

}  // namespace
}  // namespace kurvex

namespace kurvex {
namespace {

TEST_F(SeriesCommandsTest, ATypedCoordinateMovesItsPointAndTheRowShowsIt) {
    add(2000, 3000);
    add(4000, 2000);
    const SeriesPoint before = testing::point(app, 1);
    ASSERT_FALSE(type_point_cell(app, 1, 1, "5"));
    EXPECT_EQ(app.panel.point_table.cell(1, 1), "5.0");
    EXPECT_EQ(app.panel.point_table.cell(1, 2), before.y_text);  // the other coordinate kept
    const GraphPoint now = image_to_graph(app, testing::point(app, 1).x, testing::point(app, 1).y);
    EXPECT_NEAR(now.X, 5, 1e-3);
    EXPECT_NEAR(now.Y, image_to_graph(app, before.x, before.y).Y, 1e-3);
    const struct {
        int row, column;
        const char* text;
        bool refused;
    } cases[] = {{1, 2, "abc", true}, {2, 1, "", true}, {3, 1, "1", false} /* no such row */, {1, 0, "7", false}};
    for (const auto& c : cases) {
        const SeriesSet kept = app.state.series;
        EXPECT_EQ(type_point_cell(app, c.row, c.column, c.text).has_value(), c.refused) << c.text;
        EXPECT_EQ(app.state.series, kept) << c.text;
    }
    pick_point_row(app, 2);
    EXPECT_EQ(app.state.selected_point, 1);
    pick_point_row(app, 9);
    EXPECT_EQ(app.state.selected_point, -1);
}

}  // namespace
}  // namespace kurvex
