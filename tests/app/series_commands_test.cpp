// The series box: making, naming, choosing, hiding and deleting series, each an undoable step,
// and the exports of every series at once.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/calibrated_chart.h"
#include "app/headless_export.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "app/series_commands.h"
#include "app/tool_choice.h"
#include "support/fake_platform.h"
#include "support/points.h"
#include "workspace/pointer_tools.h"

namespace kurvex {
namespace {

// Each test starts from the calibrated chart of the base fixture, and add routes a point through
// event, so the history sees the same before and after calls a window event would make.
class SeriesCommandsTest : public testing::CalibratedChartTest {
protected:
    // One user event, as the window brackets it.
    void event(const std::function<void()>& f) {
        // before_event runs ahead of the change and after_event after it; the choose_series check
        // at the end of the first test relies on an event that changes nothing undoable leaving
        // the undo text as it was.
        app.history.before_event(app);
        f();
        // The result of after_event is dropped here; the tests check the step through undo_text
        // instead.
        app.history.after_event(app, Gesture::Single);
    }
    // The lambda takes x and y by reference and runs inside event, before add returns.
    void add(float x, float y) { event([&] { add_digitized_point(app, x, y); }); }
};

// Each command below runs as one event, and after it the test checks its undo label, the series
// count and the current series index.
TEST_F(SeriesCommandsTest, EachCommandIsAStepAndTheTableFollowsTheCurrentSeries) {
    add(2000, 3000);
    struct Step {
        const char* label;
        // run takes the App because the lambdas capture nothing; an ASSERT inside one returns only
        // from that lambda, so a failure marks the test failed while the loop carries on.
        std::function<void(App&)> run;
        // series is the count expected after the step and current the expected index: the new
        // series becomes current at index 1, and deleting it leaves index 0 current.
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
        // The history names each step after its command, so the undo text is "Undo " followed by
        // the label.
        EXPECT_EQ(app.history.undo_text(), std::string("Undo ") + s.label);
        EXPECT_EQ(app.state.series.count(), s.series) << s.label;
        EXPECT_EQ(app.state.series.current_index(), s.current) << s.label;
    }
    // The first series' one point is what the table shows again.
    EXPECT_EQ(app.panel.point_table.rows(), 2);
    // This is the point added before the loop; the point from "Add point" went into the series
    // that was deleted.
    EXPECT_EQ(testing::point_count(app), 1u);
    // Undo brings the deleted series back, hidden, with its point.
    app.history.undo(app);
    // Only the delete is undone, so the rename and the hide made before it stay on the restored
    // series.
    ASSERT_EQ(app.state.series.count(), 2u);
    EXPECT_EQ(app.state.series[1].name, "dose one");
    EXPECT_FALSE(app.state.series[1].shown);
    EXPECT_EQ(app.state.series[1].points.size(), 1u);
    // Choosing is where the user works, not a step.
    const std::string undo = app.history.undo_text();
    // choose_series changes the current index inside an event, yet the undo text stays what it
    // was.
    event([&] { choose_series(app, 0); });
    EXPECT_EQ(app.history.undo_text(), undo);
}

// A refused command returns its reason, which the hint box then shows; success returns nothing,
// which is why ASSERT_FALSE marks success.
TEST_F(SeriesCommandsTest, BadNamesAndTheLastSeriesAreRefusedWithTheReason) {
    // "control" is made first so the duplicate case below has a name to clash with, and it is the
    // current series from here on.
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
    // Renaming to the other series' name is refused, while renaming the current series to its own
    // name is taken.
    EXPECT_TRUE(rename_series(app, "Series 1"));  // the other one's name
    EXPECT_FALSE(rename_series(app, "control"));  // its own
    // Deleting works while two series exist; with one left, delete_series returns false and the
    // count stays 1.
    ASSERT_TRUE(delete_series(app));
    EXPECT_FALSE(delete_series(app));
    EXPECT_EQ(app.state.series.count(), 1u);

    // Through the dialogs: a refused name is said in a message box.
    platform.text_answers = {std::string("Series 1")};
    // text_answers feeds the name dialog; "Series 1" is taken, so menu_new_series reports the
    // refusal as exactly one message box titled kSeriesTitle.
    platform.messages.clear();
    menu_new_series(app);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].title, kSeriesTitle);
}

TEST_F(SeriesCommandsTest, EverySeriesIsExportedFromTheMenuAndWithoutAWindow) {
    add(2000, 3000);
    ASSERT_FALSE(new_series(app, "b"));
    add(4000, 2000);
    // The fake platform answers the layout choice and then the save dialog from these queues.
    platform.choice_answers = {1};  // wide
    platform.save_answers = {std::string("all.csv")};
    menu_export_all_series(app);
    const std::string wide = testing::read_file("all.csv");
    EXPECT_EQ(wide, series_csv_text(app.state.series, app.state.transform, CsvLayout::Wide));
    // The header, up to the carriage return, has an x and a y column per series, named after each
    // series, in series order.
    EXPECT_EQ(wide.substr(0, wide.find('\r')), "Series 1 x,Series 1 y,b x,b y");
    platform.choice_answers = {std::nullopt};
    menu_export_all_series(app);  // cancelled: no file dialog
    EXPECT_TRUE(platform.save_answers.empty());

    ASSERT_TRUE(write_project_file(app, "two.dig"));
    std::ostringstream err;
    ExportJob job;
    job.project = "two.dig";
    job.csv = "long.csv";
    // With only the project and a csv path set, the headless export succeeds with code 0 and
    // writes every series in the long layout, as the comparison below shows.
    EXPECT_EQ(run_headless_export(job, err), 0) << err.str();
    // What the window gives after opening the same project.
    testing::FakePlatform other_platform;
    App opened{other_platform, other_platform};
    start_program(opened);
    ASSERT_TRUE(read_project_file(opened, "two.dig"));
    EXPECT_EQ(testing::read_file("long.csv"),
              series_csv_text(opened.state.series, opened.state.transform, CsvLayout::Long));
    // csv_series limits the export to one named series; a name that matches none gives code 1 and
    // a "no series named" message in err.
    job.csv_series = "nothing like it";
    EXPECT_EQ(run_headless_export(job, err), 1);
    EXPECT_NE(err.str().find("no series named"), std::string::npos);
}

}  // namespace
}  // namespace kurvex

namespace kurvex {
namespace {

// Typing a number into column 1 or 2 of a point row sets that graph coordinate: the point moves in
// the image so that it reads back the typed value, and the other coordinate stays.
TEST_F(SeriesCommandsTest, ATypedCoordinateMovesItsPointAndTheRowShowsIt) {
    add(2000, 3000);
    add(4000, 2000);
    const SeriesPoint before = testing::point(app, 1);
    ASSERT_FALSE(type_point_cell(app, 1, 1, "5"));
    // The cell shows the formatted value "5.0", not the typed text.
    EXPECT_EQ(app.panel.point_table.cell(1, 1), "5.0");
    EXPECT_EQ(app.panel.point_table.cell(1, 2), before.y_text);  // the other coordinate kept
    const GraphPoint now = image_to_graph(app, testing::point(app, 1).x, testing::point(app, 1).y);
    EXPECT_NEAR(now.X, 5, 1e-3);
    EXPECT_NEAR(now.Y, image_to_graph(app, before.x, before.y).Y, 1e-3);
    // No case changes the series: a bad number and an empty text are refused with a reason, while
    // a row past the last point and column 0 are ignored without one.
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
    // Table row r selects point index r - 1; row 9, past the two points, clears the selection to
    // -1.
    pick_point_row(app, 2);
    EXPECT_EQ(app.state.selected_point, 1);
    pick_point_row(app, 9);
    EXPECT_EQ(app.state.selected_point, -1);
}

}  // namespace
}  // namespace kurvex

namespace kurvex {
namespace {

// Error values and labels get columns of their own once a point holds one, and emptying every such
// value takes the columns away again.
TEST_F(SeriesCommandsTest, ErrorAndLabelCellsAreTypedIntoAndEmptiedCellsRemoveThem) {
    add(2000, 3000);
    add(4000, 2000);
    EXPECT_EQ(point_columns(app.state.series.current()),
              (std::vector<PointColumn>{PointColumn::Number, PointColumn::X, PointColumn::Y}));
    // Row 2 is point index 1, as the point_cell checks below show.
    event([&] { ASSERT_FALSE(type_point_value(app, 2, PointColumn::YPlus, "2.5")); });
    EXPECT_EQ(app.history.undo_text(), "Undo Change points");
    event([&] { ASSERT_FALSE(type_point_value(app, 1, PointColumn::Label, "week 1, \"early\"")); });
    const Series& s = app.state.series.current();
    EXPECT_EQ(point_columns(s), (std::vector<PointColumn>{PointColumn::Number, PointColumn::X, PointColumn::Y,
                                                          PointColumn::YPlus, PointColumn::Label}));
    EXPECT_EQ(point_cell(s, 1, PointColumn::YPlus), "2.5");
    // A column is shown for all points once any point has a value in it; the first point's cell is
    // empty.
    EXPECT_EQ(point_cell(s, 0, PointColumn::YPlus), "");
    // The label is kept exactly as typed, comma and quotes included.
    EXPECT_EQ(point_cell(s, 0, PointColumn::Label), "week 1, \"early\"");
    EXPECT_EQ(point_cell(s, 1, PointColumn::X), app.panel.point_table.cell(2, 1));

    const struct {
        int row;
        PointColumn column;
        const char* text;
        const char* refused;  // a part of the reason, or nothing when it takes
    } cases[] = {{2, PointColumn::YPlus, "-1", "negative"},
                 {2, PointColumn::XMinus, "abc", "Row 2"},
                 {1, PointColumn::Label, "two\nlines", "one line"},
                 {2, PointColumn::YPlus, "  ", nullptr},
                 {1, PointColumn::Label, "", nullptr}};
    for (const auto& c : cases) {
        const SeriesSet kept = app.state.series;
        const auto why = type_point_value(app, c.row, c.column, c.text);
        if (c.refused) {
            ASSERT_TRUE(why) << c.text;
            EXPECT_NE(why->find(c.refused), std::string::npos) << *why;
            EXPECT_EQ(app.state.series, kept) << c.text;
        } else {
            // The message dereferences why only when the check fails, that is, when a reason came
            // back.
            EXPECT_FALSE(why) << *why;
        }
    }
    // Both values emptied: the table is back to its three columns.
    EXPECT_EQ(point_columns(app.state.series.current()).size(), 3u);
}

TEST_F(SeriesCommandsTest, SortingByXOrdersThePointsAndUndoRestoresTheirOrder) {
    // Four points, two of them at x 2000, made in the order 5000, 2000, 8000, 2000.
    for (float x : {5000.f, 2000.f, 8000.f, 2000.f}) add(x, 3000 + x / 10);
    const SeriesPoint first_made = testing::point(app, 1);
    // Index 0 is the point at 5000; after sorting it sits at index 2, and the selection follows
    // it.
    select_point(app, 0);  // the point at 5000 stays selected where it goes
    event([&] { set_series_order(app, PointOrder::ByX); });
    EXPECT_EQ(app.history.undo_text(), "Undo Series order");
    std::vector<float> xs;
    for (std::size_t i = 1; i <= testing::point_count(app); ++i) xs.push_back(testing::point(app, i).x);
    EXPECT_EQ(xs, (std::vector<float>{2000, 2000, 5000, 8000}));
    EXPECT_EQ(app.state.selected_point, 2);
    // Table row 3 is index 2, which now holds the first point made.
    EXPECT_EQ(app.panel.point_table.cell(3, 1), first_made.x_text);
    // In x order a new point is placed by its x: 3000 falls after the two at 2000 and before 5000,
    // at index 3.
    add(3000, 3000);  // a new point takes its place
    EXPECT_EQ(testing::point(app, 3).x, 3000);
    // The first undo takes the new point away and the second the sort, bringing back the made
    // order with the first point at index 1.
    app.history.undo(app);
    app.history.undo(app);
    EXPECT_EQ(app.state.series.current().order, PointOrder::AsMade);
    EXPECT_EQ(testing::point(app, 1), first_made);
}

TEST_F(SeriesCommandsTest, APastedTableFillsTheCurrentSeriesInOneStepOrNotAtAll) {
    ASSERT_FALSE(new_series(app, "dose 1"));
    // What "Copy all series" gives, with an error value and a label, pasted into another series.
    const std::string table =
        "series\tx\ty\tx_minus\tx_plus\ty_minus\ty_plus\tlabel\n"
        "a\t1.5\t20\t\t\t2\t3\tweek 1\n"
        "a\t4\t40\t\t\t\t\t\n";
    // The whole paste is one step named kPastePointsStep, and it goes into the current series,
    // "dose 1".
    event([&] { ASSERT_FALSE(paste_points(app, table)); });
    EXPECT_EQ(app.history.undo_text(), std::string("Undo ") + kPastePointsStep);
    ASSERT_EQ(testing::point_count(app), 2u);
    const SeriesPoint p = testing::point(app, 1);
    EXPECT_EQ(p.x_text, "1.5");
    EXPECT_EQ(p.label, "week 1");
    // The filled y_minus and y_plus cells become error values, while the empty x_minus cell stays
    // unset.
    EXPECT_EQ(p.errors.get(ErrorValues::YMinus), 2);
    EXPECT_EQ(p.errors.get(ErrorValues::YPlus), 3);
    EXPECT_FALSE(p.errors.get(ErrorValues::XMinus));
    // Pasted graph values are stored as image positions through the calibration, so converting
    // back gives 1.5 and 20 within rounding.
    const GraphPoint g = image_to_graph(app, p.x, p.y);
    EXPECT_NEAR(g.X, 1.5, 1e-4);
    EXPECT_NEAR(g.Y, 20, 1e-3);
    EXPECT_EQ(app.state.series[0].points.size(), 0u);
    EXPECT_NE(app.panel.hint_box.text.find("2 points added to \"dose 1\""), std::string::npos);

    // A faulty row names its line and adds nothing.
    const SeriesSet kept = app.state.series;
    const std::string undo = app.history.undo_text();
    const auto why = paste_points(app, "1 2\n3 4\n5 x\n");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("Line 3"), std::string::npos) << *why;
    EXPECT_EQ(app.state.series, kept);
    EXPECT_EQ(app.history.undo_text(), undo);
    // The single undo takes back the first paste, leaving "dose 1" empty.
    app.history.undo(app);
    EXPECT_EQ(testing::point_count(app), 0u);
}

// parse_pasted_rows reads X and Y pairs from pasted text, allowing at most the given number of
// rows; on failure it returns nothing and puts the reason in error.
TEST(PastedRows, TablesFromSpreadsheetsFilesAndThisProgramAreRead) {
    const struct {
        const char* text;
        std::vector<std::pair<double, double>> rows;
    } cases[] = {
        {"point\tX\tY\n1\t0.5\t7\n2\t1\t8\n", {{0.5, 7}, {1, 8}}},  // "Copy table"
        {"1,0.5,7\r\n2,1,8\r\n3,2,9\r\n", {{0.5, 7}, {1, 8}, {2, 9}}},   // numbered rows
        {"3,0.5,7\n", {{3, 0.5}}},                                    // a first column that does not count
        {"  0.25   1e3\n\n-2 \xe2\x88\x92" "4\n", {{0.25, 1000}, {-2, -4}}},
        {"x;y\n1;2\n", {{1, 2}}},
        {"\"label\",\"x\",\"y\"\n\"a, b\",1,2\n", {{1, 2}}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto rows = parse_pasted_rows(c.text, 100, error);
        ASSERT_TRUE(rows) << c.text << ": " << error;
        std::vector<std::pair<double, double>> got;
        for (const PastedRow& r : *rows) got.emplace_back(r.X, r.Y);
        EXPECT_EQ(got, c.rows) << c.text;
    }
    const struct {
        const char* text;
        std::size_t max_rows;
        const char* error;
    } faults[] = {{"", 10, "no table"},
                  {"a\tb\n1\t2\n", 10, "Line 1: the headings"},
                  {"1 2\n3\n", 10, "Line 2: a value is missing"},
                  {"x,y,y_minus\n1,2,-1\n", 10, "Line 2: an error value"},
                  {"1 2\n3 4\n5 6\n", 2, "at most 2"}};
    for (const auto& f : faults) {
        std::string error;
        EXPECT_FALSE(parse_pasted_rows(f.text, f.max_rows, error)) << f.text;
        EXPECT_NE(error.find(f.error), std::string::npos) << error;
    }
}

// Each series is written to its own file, named from the chosen save name with "-" and the series
// name before the extension.
TEST_F(SeriesCommandsTest, EachSeriesGoesToATextFileOfItsOwn) {
    add(2000, 3000);
    ASSERT_FALSE(new_series(app, "dose 1/2"));
    add(4000, 2000);
    add(5000, 2500);
    platform.save_answers = {std::string("points.txt")};
    menu_export_series_files(app);
    EXPECT_EQ(testing::read_file("points-Series 1.txt"), series_digitize_text(app, 0));
    // The current series' file is what "Save [digitize.txt]" writes.
    EXPECT_EQ(testing::read_file("points-dose 1_2.txt"), digitize_export_text(app));
    // Characters that cannot stand in a file name, such as ":", "*", "?" and "/", become "_", a
    // name of ".." becomes "__", and a name without an extension gets ".txt".
    EXPECT_EQ(series_file_name("out/p.txt", "a:b*?"), "out/p-a_b__.txt");
    EXPECT_EQ(series_file_name("p", ".."), "p-__.txt");
}

}  // namespace
}  // namespace kurvex
