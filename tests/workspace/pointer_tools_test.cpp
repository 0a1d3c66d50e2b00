/*
 * Tests the picture's pointer tools by driving press, move, key and release calls in twips, then
 * checking the state arrays, the marker shapes and the point and control tables. Each test picks a
 * tool with choose_tool, puts control points straight into the state with set_controls or
 * fill_controls, and acts on them. The expected table strings follow from the fixture's frame, X =
 * (x - 1000) / 1000 and Y = (5000 - y) / 1000, so a press at (3000, 3000) reads 2.0, 2.0. Row 0 of
 * each table is never checked: the point table holds point n in row n, and the control table holds
 * control i in row i + 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/points.h"
#include "workspace/cursor.h"
#include "workspace/workspace_fixture.h"

namespace kurvex {
namespace {

using Row = std::array<std::string, 3>;

// Helpers that read the tables and the control markers, and send pointer moves with or without a
// held button.
class PointerToolsTest : public testing::WorkspaceTest {
protected:
    // Uses at(), so asking for a row past the grid throws and fails the test instead of reading
    // past the cells.
    const Row& row(const Grid& g, int r) { return g.cells.at(static_cast<std::size_t>(r)); }
    // Button 0 means no button is held, so this is a plain hover; drag defaults to button 1, and
    // the button argument lets a test try other button values.
    void hover(float x, float y) { picture_pointer_move(app, 0, 0, x, y); }
    void drag(float x, float y, int button = 1) { picture_pointer_move(app, button, 0, x, y); }
    void release(float x, float y) { picture_release(app, 1, 0, x, y); }
    // A highlighted marker is drawn as a rectangle with a light magenta border; an ordinary one is
    // a circle in the control point colour from draw_colors.
    bool highlighted(int i) const {
        const Shape& m = app.image_window.control_markers[i];
        return m.form == kRectangle && m.border_color == palette::light_magenta;
    }
    bool ordinary(int i) const {
        const Shape& m = app.image_window.control_markers[i];
        return m.form == kCircle && m.border_color == app.state.draw_colors[kPrefControl];
    }
};

TEST_F(PointerToolsTest, AddPointWithAnyButtonWritesTheNextRowAndShowsItsMarker) {
    choose_tool(app, AddPoint);
    app.prefs_window.switches[kPrefDigitized].value = 0;  // the marker of a new point shows all the same
    struct Case {
        int button;
        float x, y;
        Row expected;
    };
    // Buttons 1, 2 and 4 all add a point. Worked example: (500, 5500) gives X = (500 - 1000) /
    // 1000 = -0.5 and Y = (5000 - 5500) / 1000 = -0.5.
    const Case cases[] = {
        {1, 3000, 3000, {"1", "2.0", "2.0"}},
        {2, 500, 5500, {"2", "-0.5", "-0.5"}},  // negative values keep a zero before the point
        {4, 1000, 5000, {"3", "0.0", "0.0"}},
    };
    for (const Case& c : cases) {
        press(c.x, c.y, c.button);
        // After the press, k is the count, which is also the new point's number, its table row,
        // and the index point() takes.
        const int k = int(testing::point_count(app));
        EXPECT_EQ(row(app.panel.point_table, k), c.expected);
        // One row per point plus row 0.
        EXPECT_EQ(app.panel.point_table.rows(), k + 1);
        EXPECT_EQ(testing::point(app, k).x, c.x);
        EXPECT_EQ(testing::point(app, k).y, c.y);
        EXPECT_FALSE(testing::point(app, k).marker_hidden);
    }
    EXPECT_EQ(testing::point_count(app), 3u);
    EXPECT_TRUE(app.image_window.picture.drawing.empty());  // no curve work follows a digitized point
    EXPECT_TRUE(platform.messages.empty());
}

// A series has no hundred-point stop: the table takes every point.
TEST_F(PointerToolsTest, PointsPastTheHundredthAreTaken) {
    choose_tool(app, AddPoint);
    // 120 presses one twip apart along x.
    for (int i = 0; i < 120; ++i) press(3000 + i, 3000);
    EXPECT_EQ(testing::point_count(app), 120u);
    EXPECT_EQ(app.panel.point_table.rows(), 121);
    // Row 101 holds point 101, so the numbering carries on past the hundredth point.
    EXPECT_EQ(row(app.panel.point_table, 101)[0], "101");
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PointerToolsTest, ReachEndsStrictlyBefore240Twips) {
    struct Offset {
        float dx, dy;
        bool hit;
    };
    // Reach is tested on each axis separately: (239.9, -239.9) lies about 339 twips away and still
    // hits, while (-240, 239) misses because its x offset alone reaches 240.
    const Offset offsets[] = {{240, 0, false}, {0, -240, false}, {-240, 239, false}, {239.9f, -239.9f, true}};
    for (const Offset& o : offsets) {
        SCOPED_TRACE(::testing::Message() << o.dx << ", " << o.dy);
        // Delete: the one point at (3000, 3000)
        choose_tool(app, DeleteControl);
        // Deleting the only point leaves the count at -1; a miss leaves it at 0.
        set_controls({{3000, 3000}});
        press(3000 + o.dx, 3000 + o.dy);
        EXPECT_EQ(app.state.last_control, o.hit ? -1 : 0);
        // Move: hovering over it selects it
        choose_tool(app, MoveControl);
        set_controls({{3000, 3000}});
        hover(3000 + o.dx, 3000 + o.dy);
        EXPECT_EQ(app.state.selected_control, o.hit ? 0 : -1);
        // Insert: the midpoint of two points sits at (3000, 3000)
        choose_tool(app, InsertControl);
        // The midpoint of (2000, 3000) and (4000, 3000) is (3000, 3000); a hit inserts a third
        // point, so last_control becomes 2.
        set_controls({{2000, 3000}, {4000, 3000}});
        press(3000 + o.dx, 3000 + o.dy);
        EXPECT_EQ(app.state.last_control, o.hit ? 2 : 1);
    }
}

TEST_F(PointerToolsTest, InsertNeedsAMidpointAndTakesTheLaterOfTwo) {
    choose_tool(app, InsertControl);
    // With no points or one point there is no midpoint, so both presses change neither the count
    // (n - 1) nor the table.
    for (int n : {0, 1}) {
        fill_controls(n);
        const Grid grid = app.panel.control_table;
        press(500, 500);
        press(1000, 500);
        EXPECT_EQ(app.state.last_control, n - 1);
        EXPECT_EQ(app.panel.control_table, grid);
    }
    // Midpoints at 1100 and 1300 are both within reach of 1200.
    set_controls({{1000, 3000}, {1200, 3000}, {1400, 3000}});
    press(1200, 3100);
    // Insertion takes the later of the two midpoints, between points 1 and 2, and puts the new
    // point at index 2.
    ASSERT_EQ(app.state.last_control, 3);
    const std::vector<float> xs(app.state.control_x.begin(), app.state.control_x.begin() + 4);
    const std::vector<float> ys(app.state.control_y.begin(), app.state.control_y.begin() + 4);
    // The new point sits where the press was, (1200, 3100), not at the midpoint (1300, 3000).
    EXPECT_EQ(xs, (std::vector<float>{1000, 1200, 1200, 1400}));
    EXPECT_EQ(ys, (std::vector<float>{3000, 3000, 3100, 3000}));
}

TEST_F(PointerToolsTest, InsertBetweenOneAndTwoOfFiveRenumbersTheRows) {
    set_controls({{1000, 3000}, {2000, 3000}, {3000, 3000}, {4000, 3000}, {5000, 3000}});
    // Markers are hidden first, so the checks below show that the insert makes them visible again.
    for (auto& m : app.image_window.control_markers) m.visible = false;
    app.prefs_window.switches[kPrefControl].value = 0;  // markers show whatever the switch says
    choose_tool(app, InsertControl);
    // This press is 100 twips from the midpoint (2500, 3000) of points 1 and 2.
    press(2500, 2900);

    const Grid& g = app.panel.control_table;
    ASSERT_EQ(g.rows(), 7);
    EXPECT_EQ(row(g, 1), (Row{"0", "0.0", "2.0"}));
    EXPECT_EQ(row(g, 2), (Row{"1", "1.0", "2.0"}));
    // The inserted point: X = (2500 - 1000) / 1000 = 1.5 and Y = (5000 - 2900) / 1000 = 2.1.
    EXPECT_EQ(row(g, 3), (Row{"2", "1.5", "2.1"}));
    EXPECT_EQ(row(g, 4), (Row{"3", "2.0", "2.0"}));
    EXPECT_EQ(row(g, 5), (Row{"4", "3.0", "2.0"}));
    EXPECT_EQ(row(g, 6), (Row{"5", "4.0", "2.0"}));
    for (int i = 0; i <= 5; ++i) {
        EXPECT_TRUE(app.image_window.control_markers[i].visible) << i;
        // Each marker's left edge is 40 twips left of its point.
        EXPECT_EQ(app.image_window.control_markers[i].left, app.state.control_x[i] - 40) << i;
    }
    EXPECT_FALSE(app.image_window.control_markers[6].visible);
    // bspline_orders lists one entry per control point, from the highest down to 0.
    EXPECT_EQ(app.panel.bspline_orders.items, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_FALSE(app.image_window.picture.drawing.empty());  // the curve is redrawn through the new point
}

TEST_F(PointerToolsTest, InsertWithFullArraysIsRefusedSilently) {
    // 41 points, indices 0 to 40: the arrays are full.
    fill_controls(41);
    choose_tool(app, InsertControl);
    const AppState before = app.state;
    const Grid grid = app.panel.control_table;
    const auto markers = app.image_window.control_markers;
    press(1000, 500);  // the midpoint of points 0 and 1
    EXPECT_EQ(app.state.last_control, 40);
    EXPECT_EQ(app.state.control_x, before.control_x);
    EXPECT_EQ(app.state.control_y, before.control_y);
    EXPECT_EQ(app.panel.control_table, grid);
    EXPECT_EQ(app.image_window.control_markers, markers);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PointerToolsTest, AddControlAppendsAndAtFullArraysMovesPointForty) {
    choose_tool(app, AddControl);
    app.prefs_window.switches[kPrefControl].value = 0;
    press(3000, 3000);
    EXPECT_EQ(app.state.last_control, 0);
    EXPECT_EQ(row(app.panel.control_table, 1), (Row{"0", "2.0", "2.0"}));
    EXPECT_TRUE(app.image_window.control_markers[0].visible);
    // 3000 - 40: the marker's left edge is 40 twips left of the point.
    EXPECT_EQ(app.image_window.control_markers[0].left, 2960);
    EXPECT_EQ(app.panel.bspline_orders.items, std::vector<std::string>{"0"});

    fill_controls(41);
    // At full arrays the new place goes to point 40 instead of being appended: X = (7777 - 1000) /
    // 1000 = 6.777 and Y = (5000 - 5555) / 1000 = -0.555.
    press(7777, 5555);
    EXPECT_EQ(app.state.last_control, 40);
    EXPECT_EQ(app.state.control_x[40], 7777);
    // fill_controls puts point 39 at 500 + 1000 * (39 % 7) = 4500.
    EXPECT_EQ(app.state.control_x[39], 4500);  // the others stay where they were
    EXPECT_EQ(app.panel.control_table.rows(), 42);
    EXPECT_EQ(row(app.panel.control_table, 41), (Row{"40", "6.777", "-0.555"}));
    EXPECT_EQ(app.image_window.control_markers[40].top, 5515);
    EXPECT_EQ(app.panel.bspline_orders.items.size(), 41u);
}

TEST_F(PointerToolsTest, DeleteTakesTheLowerNumberedPointAndLeavesOrdinaryMarkers) {
    set_controls({{3000, 3000}, {3100, 3000}, {5000, 3000}});
    choose_tool(app, DeleteControl);
    press(6000, 6000);  // nothing within reach: nothing happens
    EXPECT_EQ(app.state.last_control, 2);

    // Points 0 and 1 are both 50 twips away; point 0 is removed and the later points shift down
    // one index.
    press(3050, 3000);
    ASSERT_EQ(app.state.last_control, 1);
    EXPECT_EQ(app.state.control_x[0], 3100);
    EXPECT_EQ(app.state.control_x[1], 5000);
    EXPECT_EQ(app.image_window.control_markers[0].left, 3060);
    EXPECT_EQ(app.image_window.control_markers[1].left, 4960);
    EXPECT_TRUE(ordinary(0) && ordinary(1) && ordinary(2));
    EXPECT_FALSE(app.image_window.control_markers[2].visible);
    // A header row plus two rows for the remaining points.
    EXPECT_EQ(app.panel.control_table.rows(), 3);
    EXPECT_EQ(row(app.panel.control_table, 1), (Row{"0", "2.1", "2.0"}));
    EXPECT_EQ(row(app.panel.control_table, 2), (Row{"1", "4.0", "2.0"}));
    EXPECT_EQ(app.panel.bspline_orders.items, (std::vector<std::string>{"1", "0"}));
}

TEST_F(PointerToolsTest, DeletingTheLastPointLeavesOneBlankRow) {
    set_controls({{3000, 3000}});
    choose_tool(app, DeleteControl);
    press(3000, 3000);
    EXPECT_EQ(app.state.last_control, -1);
    EXPECT_TRUE(app.panel.bspline_orders.items.empty());
    EXPECT_EQ(app.panel.control_table.rows(), 2);
    // The emptied row is kept and filled with single spaces.
    EXPECT_EQ(app.panel.control_table.cell(1, 1), " ");
    EXPECT_EQ(app.panel.control_table.cell(1, 2), " ");
    EXPECT_FALSE(app.image_window.control_markers[0].visible);
    EXPECT_TRUE(app.image_window.picture.drawing.empty());

    // The deleted number is still the selection; a release in the move tool must not write it.
    choose_tool(app, MoveControl);
    release(4000, 4000);
    EXPECT_EQ(app.panel.control_table.cell(1, 1), " ");
}

TEST_F(PointerToolsTest, MoveFollowsThePointerUntilALowerNumberedPointTakesOver) {
    set_controls({{1000, 3000}, {2000, 3000}});
    choose_tool(app, MoveControl);
    hover(2000, 3000);
    EXPECT_TRUE(highlighted(1));
    EXPECT_TRUE(ordinary(0));
    // The hover clears selected_control but not the highlight drawn on screen.
    hover(6000, 5000);  // nothing under the pointer: the highlight stays on screen
    EXPECT_EQ(app.state.selected_control, -1);
    EXPECT_TRUE(highlighted(1));

    // Steps of 200 twips keep point 1 within reach, so it follows the pointer; point 0 at 1000
    // stays out of reach until x falls below 1240.
    for (float x : {1800.0f, 1600.0f, 1400.0f}) drag(x, 3000);
    EXPECT_EQ(app.state.control_x[1], 1400);
    EXPECT_EQ(app.image_window.control_markers[1].left, 1360);
    EXPECT_EQ(app.state.control_x[0], 1000);
    EXPECT_EQ(row(app.panel.control_table, 2), (Row{"1", "1.0", "2.0"}));  // the row waits for the release

    // At 1200 both points are 200 twips away and the lower-numbered point is chosen.
    drag(1200, 3000);  // point 0 is now within reach too, and wins
    EXPECT_EQ(app.state.selected_control, 0);
    EXPECT_EQ(app.state.control_x[0], 1200);
    EXPECT_EQ(app.state.control_x[1], 1400);
    EXPECT_TRUE(highlighted(0));
    EXPECT_TRUE(ordinary(1));

    release(1200, 3000);
    EXPECT_EQ(row(app.panel.control_table, 1), (Row{"0", "0.2", "2.0"}));
    // Point 1 now sits at 1400, but its row still reads 1.0: a release writes only the selected
    // point's row.
    EXPECT_EQ(row(app.panel.control_table, 2), (Row{"1", "1.0", "2.0"}));
}

TEST_F(PointerToolsTest, ReleaseWritesTheMovedRowWithAtMostFourDecimals) {
    set_controls({{1300, 3000}});
    choose_tool(app, MoveControl);
    // The drag moves the point 65 twips; the cell keeps the old 0.3 from x = 1300.
    drag(1234.5678f, 3000);
    EXPECT_EQ(app.panel.control_table.cell(1, 1), "0.3");
    release(1234.5678f, 3000);
    // (1234.5678 - 1000) / 1000 = 0.2345678, written to four decimals.
    EXPECT_EQ(app.panel.control_table.cell(1, 1), "0.2346");
    EXPECT_EQ(app.panel.control_table.cell(1, 2), "2.0");
    refill_control_table(app);  // every other writer goes to five decimals
    EXPECT_EQ(app.panel.control_table.cell(1, 1), "0.23457");

    // Far from the point, the hover leaves nothing selected.
    hover(7000, 100);  // no point selected: a release leaves the table alone
    const Grid grid = app.panel.control_table;
    release(7000, 100);
    EXPECT_EQ(app.panel.control_table, grid);
}

TEST_F(PointerToolsTest, OnlyTheLeftOrRightButtonAloneDrags) {
    choose_tool(app, MoveControl);
    const struct {
        int button;
        bool moves;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {4, false}, {5, false}};
    for (const auto& c : cases) {
        set_controls({{3000, 3000}});
        drag(3100, 3000, c.button);
        // 3100 is within reach of 3000, so the move selects the point even when it does not drag
        // it.
        EXPECT_EQ(app.state.selected_control, 0) << c.button;  // a hover still selects
        EXPECT_EQ(app.state.control_x[0], c.moves ? 3100 : 3000) << c.button;
    }
}

// After SetUp no tool is chosen, so presses, drags and releases leave the series, controls,
// tables, axes and ruler as they were.
TEST_F(PointerToolsTest, WithoutAToolThePointerOnlyReads) {
    set_controls({{3000, 3000}, {4000, 3000}});
    const AppState before = app.state;
    const Grid g1 = app.panel.point_table, g2 = app.panel.control_table;
    const Line lx = app.image_window.x_axis, ld = app.image_window.ruler;
    press(1000, 5000);
    drag(1100, 4900);
    drag(3050, 3000);
    release(1100, 4900);
    EXPECT_EQ(app.state.series, before.series);
    EXPECT_EQ(app.state.control_x, before.control_x);
    EXPECT_EQ(app.panel.point_table, g1);
    EXPECT_EQ(app.panel.control_table, g2);
    EXPECT_EQ(app.image_window.x_axis, lx);
    EXPECT_EQ(app.image_window.ruler, ld);
    // The readout shows the last move, (3050, 3000), giving (3050 - 1000) / 1000 = 2.05 and (5000
    // - 3000) / 1000 = 2.0; the release at (1100, 4900) does not change it.
    EXPECT_EQ(app.image_window.graph_readout.text, "2.05, 2.0");
}

TEST_F(PointerToolsTest, AxisReleaseCommitsTheFrameDraggedOrNot) {
    choose_tool(app, Axis);
    // With orthogonal off, the origin can move on its own.
    app.panel.orthogonal.value = 0;
    drag(1100, 5000);  // origin moved one tenth of a unit to the right
    EXPECT_NEAR(image_to_graph(app, 1100, 5000).X, 0.1, 1e-9);  // readouts keep the old frame
    release(1100, 5000);
    // The release recomputes the frame, so the moved origin at 1100 now reads 0.
    EXPECT_NEAR(image_to_graph(app, 1100, 5000).X, 0, 1e-9);
    app.panel.axis_values[1].text = "8";
    // A release far from every handle still recomputes the frame from the new value: the x-axis
    // end at 5000 now reads 8.
    release(7000, 100);
    EXPECT_NEAR(image_to_graph(app, 5000, 5000).X, 8, 1e-9);
}

// Counts can come from a project file; no press, move, key or release may index past the arrays.
TEST_F(PointerToolsTest, DamagedCountsStayInsideTheArrays) {
    // Selected points below zero and far past the series, together with counts of -7, 41 and 100,
    // are tried against every tool from NoTool to Measure.
    const long selected[] = {-5, 0, 102, 32767};  // a selected point past the series, too
    const int lasts[] = {-7, 41, 100};
    for (int tool = NoTool; tool <= Measure; ++tool) {
        for (long r : selected) {
            for (int last : lasts) {
                SCOPED_TRACE(::testing::Message() << tool << " " << r << " " << last);
                app.state.selected_point = r;
                fill_controls(41);
                app.state.edit_mode = tool;
                app.state.last_control = last;
                app.state.tab_control = last + 3;
                // 45 lies past the 41 filled points.
                app.state.selected_control = 45;
                EXPECT_NO_THROW({
                    press(1000, 500);
                    drag(500, 500);
                    hover(1500, 500);
                    release(500, 500);
                    picture_key(app, kKeyTab, 0);
                    picture_key(app, kKeyRight, 0);
                    picture_key(app, kKeyEnter, 1);
                });
                // An edit that changed the count leaves one the arrays can hold.
                const int now = app.state.last_control;
                // The count either stays as it was or lands in the range -1 to control_capacity.
                EXPECT_TRUE(now == last || (now >= -1 && now <= control_capacity)) << now;
            }
        }
    }
}

// A press takes the handle under it, and the handle follows every move until the release: a jump
// far beyond the reach of 240 twips, and then onto a handle that would otherwise win, keep it.
TEST_F(PointerToolsTest, AGrabbedHandleFollowsAFastPointerUntilTheRelease) {
    using Place = std::pair<float, float>;
    using Where = Place (*)(const App&);
    const struct {
        const char* name;
        int tool;
        // press is where the grabbed handle lies before the press.
        Place press, onto;  // onto: where another handle of the tool lies
        Where grabbed, other;
    } cases[] = {
        {"origin", Axis, {1000, 5000}, {1000, 1000},
         [](const App& a) { return Place{a.image_window.x_axis.X1, a.image_window.x_axis.Y1}; },
         [](const App& a) { return Place{a.image_window.y_axis.X2, a.image_window.y_axis.Y2}; }},
        {"x-axis end", Axis, {5000, 5000}, {1000, 5000},
         [](const App& a) { return Place{a.image_window.x_axis.X2, a.image_window.x_axis.Y2}; },
         [](const App& a) { return Place{a.image_window.x_axis.X1, a.image_window.x_axis.Y1}; }},
        {"y-axis end", Axis, {1000, 1000}, {5000, 5000},
         [](const App& a) { return Place{a.image_window.y_axis.X2, a.image_window.y_axis.Y2}; },
         [](const App& a) { return Place{a.image_window.x_axis.X2, a.image_window.x_axis.Y2}; }},
        {"ruler first end", Measure, {2000, 3000}, {6000, 3000},
         [](const App& a) { return Place{a.image_window.ruler.X1, a.image_window.ruler.Y1}; },
         [](const App& a) { return Place{a.image_window.ruler.X2, a.image_window.ruler.Y2}; }},
        {"ruler second end", Measure, {6000, 3000}, {2000, 3000},
         [](const App& a) { return Place{a.image_window.ruler.X2, a.image_window.ruler.Y2}; },
         [](const App& a) { return Place{a.image_window.ruler.X1, a.image_window.ruler.Y1}; }},
        {"ruler middle", Measure, {4000, 3000}, {6500, 4500},
         [](const App& a) {
             const Line& d = a.image_window.ruler;
             return Place{(d.X1 + d.X2) / 2, (d.Y1 + d.Y2) / 2};
         },
         nullptr},
        {"control point", MoveControl, {3500, 2000}, {3000, 2000},
         [](const App& a) { return Place{a.state.control_x[1], a.state.control_y[1]}; },
         [](const App& a) { return Place{a.state.control_x[0], a.state.control_y[0]}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is run again so that each case starts from the fixture's axes, ruler and frame.
        SetUp();
        app.panel.orthogonal.value = 0;
        set_controls({{3000, 2000}, {3500, 2000}});
        choose_tool(app, c.tool);
        // The ruler middle has no other handle, so nothing is saved or checked for it.
        const Place other = c.other ? c.other(app) : Place{};
        press(c.press.first, c.press.second);
        drag(7500, 500);  // thousands of twips in one step
        // The handle lands exactly on the pointer even though the jump is far outside the 240-twip
        // reach.
        EXPECT_EQ(c.grabbed(app), (Place{7500, 500}));
        drag(c.onto.first, c.onto.second);
        // Dropped onto another handle, the grabbed one keeps following, and the other handle stays
        // where it was.
        EXPECT_EQ(c.grabbed(app), c.onto);
        if (c.other) {
            EXPECT_EQ(c.other(app), other);
        }
        release(c.onto.first, c.onto.second);
        // Released, a move far off takes nothing along.
        drag(7000, 5500);
        EXPECT_EQ(c.grabbed(app), c.onto);
    }
}

// The keyboard's steps drag what lies within the cursor's reach; a press the Enter key made (and
// that no release follows) holds nothing.
TEST_F(PointerToolsTest, KeysNeverHoldWhatAPressTook) {
    app.panel.orthogonal.value = 0;
    choose_tool(app, Axis);
    // The press grabs the x-axis end, and no release lets it go.
    press(5000, 5000);  // the x-axis end, and no release
    picture_key(app, kKeyTab, 0);  // the cursor to the origin
    // Each arrow step moves by 3 twips: the origin goes from 1000 to 1003, and the x-axis end that
    // the press took stays at 5000.
    picture_key(app, kKeyRight, 0);
    EXPECT_EQ(app.image_window.x_axis.X1, 1003);
    EXPECT_EQ(app.image_window.x_axis.X2, 5000);
    picture_key(app, kKeyEnter, 1);
    picture_key(app, kKeyTab, 0);  // to the x-axis end
    // After the Enter press the arrow moves the x-axis end under the cursor, from 5000 to 5003,
    // and the origin keeps 1003.
    picture_key(app, kKeyRight, 0);
    EXPECT_EQ(app.image_window.x_axis.X1, 1003);
    EXPECT_EQ(app.image_window.x_axis.X2, 5003);
}

}  // namespace
}  // namespace kurvex
