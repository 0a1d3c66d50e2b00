/*
 * Drives the picture's pointer, key and corner-drag handlers of a workspace app and checks what
 * they leave in the image window's readouts, the cursor marker, the keyboard cursor in state and
 * the picture size. In the fixture's calibration, X = x / 1000 − 1, Y = 5 − y / 1000, and the
 * twips readout shows y as 6000 − y, so the tests' expected texts follow from those rules. Tab
 * stops rely on state.next_handle and state.tab_control, which several tests reset before pressing
 * Tab.
 */
#include "support/points.h"
#include "workspace/cursor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "workspace/workspace_fixture.h"

namespace kurvex {
namespace {

class CursorTest : public testing::WorkspaceTest {
protected:
    // Passes the key code with a shift mask where 1 is Shift; the tests also try 3 and 4 to show
    // that only the mask 1 counts.
    void key(int code, int shift = 0) { picture_key(app, code, shift); }
    std::pair<float, float> cursor() const { return {app.state.cursor_x, app.state.cursor_y}; }
};

// Each case goes through the three readouts after one pointer move. The graph and twips texts
// follow the calibration even outside the picture: for (9000, −100), X = 9 − 1 = 8.0 and the twips
// y is 6000 + 100 = 6100.
TEST_F(CursorTest, PointerMoveFillsTheThreeReadouts) {
    struct Case {
        float x, y;
        std::optional<Color> color;  // nothing: outside the picture
        const char* graph;
        const char* twips;
        const char* color_text;  // expected colour text, kept from before when outside
        Color swatch;
    };
    const Color grey = rgb(128, 128, 128);
    // The colour text is the number with red as the low byte, so rgb(1, 2, 3) reads 1 + 2·256 +
    // 3·65536 = 197121. Black shows no number. Outside the picture the text and swatch stay as the
    // last inside move left them, and before any such move they are empty and grey.
    const Case cases[] = {
        {9000, -100, std::nullopt, "8.0, 5.1", "9000, 6100", "", grey},
        {0, 0, palette::white, "-1.0, 5.0", "0, 6000", "16777215 (255:255:255)", palette::white},
        {3000, 3000, palette::black, "2.0, 2.0", "3000, 3000", " (000:000:000)", palette::black},
        {500, 5500, 255, "-0.5, -0.5", "500, 500", "255 (255:000:000)", 255},
        {1000, 5000, rgb(1, 2, 3), "0.0, 0.0", "1000, 1000", "197121 (001:002:003)", rgb(1, 2, 3)},
        {-300, 6200, std::nullopt, "-1.3, -1.2", "-300, -200", "197121 (001:002:003)", rgb(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        platform.color_under_pointer = c.color;
        picture_pointer_move(app, 0, 0, c.x, c.y);
        EXPECT_EQ(app.image_window.graph_readout.text, c.graph);
        EXPECT_EQ(app.image_window.twips_readout.text, c.twips);
        EXPECT_EQ(app.image_window.color_readout.text, c.color_text);
        EXPECT_EQ(app.image_window.color_swatch.fill_color, c.swatch);
        EXPECT_EQ(cursor(), std::pair(c.x, c.y));
    }
}

// The marker is a box 100 wide centred on the cursor, so its left edge is x − 50. A pointer move
// places it hidden, any key shows it, and an arrow step of 3 gives a left edge of 1953 and a twips
// readout of 2003 and 6000 − 1000.
TEST_F(CursorTest, KeysShowTheMarkerAndThePointerHidesIt) {
    picture_pointer_move(app, 0, 0, 2000, 1000);
    EXPECT_FALSE(app.image_window.cursor_marker.visible);
    EXPECT_EQ(app.image_window.cursor_marker.left, 1950);
    EXPECT_EQ(app.image_window.cursor_marker.top, 950);
    key(65);  // any key at all
    EXPECT_TRUE(app.image_window.cursor_marker.visible);
    EXPECT_EQ(cursor(), std::pair(2000.0f, 1000.0f));
    key(kKeyRight);
    EXPECT_EQ(app.image_window.cursor_marker.left, 1953);
    EXPECT_EQ(app.image_window.twips_readout.text, "2003, 5000");
    picture_pointer_move(app, 0, 0, 2000, 1000);
    EXPECT_FALSE(app.image_window.cursor_marker.visible);
}

// Arrows step 3, or 90 with the Shift mask alone. The result is clamped to 0..8000 in x and
// 0..6000 in y, so Shift+Left from x = 50 stops at 0. Keys that are not arrows leave the cursor
// where it was.
TEST_F(CursorTest, ArrowsStepThreeOrNinetyAndStopAtTheEdges) {
    struct Case {
        const char* name;
        int key, shift;
        float x, y;        // start
        float to_x, to_y;  // end
    };
    const Case cases[] = {
        {"left", kKeyLeft, 0, 4000, 3000, 3997, 3000},
        {"shift left", kKeyLeft, 1, 4000, 3000, 3910, 3000},
        {"ctrl shift left", kKeyLeft, 3, 4000, 3000, 3997, 3000},
        {"alt left", kKeyLeft, 4, 4000, 3000, 3997, 3000},
        {"shift right", kKeyRight, 1, 4000, 3000, 4090, 3000},
        {"up", kKeyUp, 0, 4000, 3000, 4000, 2997},
        {"shift down", kKeyDown, 1, 4000, 3000, 4000, 3090},
        {"left edge", kKeyLeft, 1, 50, 3000, 0, 3000},
        {"right edge", kKeyRight, 1, 7950, 10, 8000, 10},
        {"top edge", kKeyUp, 1, 10, 40, 10, 0},
        {"bottom edge", kKeyDown, 0, 10, 5999, 10, 6000},
        {"other key", 65, 1, 4000, 3000, 4000, 3000},
    };
    for (const Case& c : cases) {
        place_cursor_marker(app, c.x, c.y);
        key(c.key, c.shift);
        EXPECT_EQ(cursor(), std::pair(c.to_x, c.to_y)) << c.name;
        EXPECT_EQ(app.image_window.cursor_marker.left, c.to_x - 50) << c.name;
    }
}

// Tab puts the cursor on a handle, and the arrows then drag that handle as a left-button move.
TEST_F(CursorTest, TabThenArrowDragsTheHandleOfEachTool) {
    // With orthogonal off, a drag of one axis end moves only that end. The single control point
    // gives the Move tool one Tab stop at (3000, 2000).
    app.panel.orthogonal.value = 0;
    set_controls({{3000, 2000}});
    app.state.tab_control = -1;
    app.state.next_handle = 0;
    struct Case {
        int tool;
        float* moved_x;  // what the arrow should carry
        float from;
    };
    const Case cases[] = {
        {Axis, &app.image_window.x_axis.X1, 1000},
        {Measure, &app.image_window.ruler.X1, app.image_window.ruler.X1},
        {MoveControl, &app.state.control_x[0], 3000},
    };
    for (const Case& c : cases) {
        choose_tool(app, c.tool);
        // Resetting next_handle makes the first Tab land on each tool's first handle.
        app.state.next_handle = 0;
        key(kKeyTab);
        EXPECT_EQ(app.state.cursor_x, c.from) << c.tool;
        key(kKeyRight, 1);
        EXPECT_EQ(*c.moved_x, c.from + 90) << c.tool;
    }
    // Dragging the x axis origin moved the y axis origin with it, because both lines begin at the
    // same point: 1000 + 90.
    EXPECT_EQ(app.image_window.y_axis.X1, 1090);  // the origin is both lines' first end
}

TEST_F(CursorTest, TabVisitsTheAxisAndRulerHandlesInTurn) {
    choose_tool(app, Axis);
    const Line& lx = app.image_window.x_axis;
    const Line& ly = app.image_window.y_axis;
    // The Axis tool's Tab order is the origin, the x axis end, the y axis end, then back to the
    // origin.
    const std::pair<float, float> axis_stops[] = {
        {lx.X1, lx.Y1}, {lx.X2, lx.Y2}, {ly.X2, ly.Y2}, {lx.X1, lx.Y1}};
    picture_pointer_move(app, 0, 0, 7000, 100);
    const std::string readout = app.image_window.graph_readout.text;
    for (auto stop : axis_stops) {
        key(kKeyTab);
        EXPECT_EQ(cursor(), stop);
    }
    EXPECT_EQ(app.image_window.graph_readout.text, readout);  // a jump leaves the readouts as they were

    // A left-button move that grabs no handle still leaves the Tab cycle where it was, so the next
    // stop is the x axis end.
    picture_pointer_move(app, 1, 0, 7000, 100);  // a drag step, even one that hits nothing
    key(kKeyTab);
    EXPECT_EQ(cursor(), std::pair(lx.X2, lx.Y2));

    choose_tool(app, Measure);
    app.image_window.ruler = {2000, 3000, 6000, 1000};
    app.state.next_handle = 0;
    // The ruler's stops are its start, its midpoint ((2000 + 6000) / 2, (3000 + 1000) / 2) and its
    // end, then the start again.
    const std::pair<float, float> ruler_stops[] = {{2000, 3000}, {4000, 2000}, {6000, 1000}, {2000, 3000}};
    for (auto stop : ruler_stops) {
        key(kKeyTab);
        EXPECT_EQ(cursor(), stop);
    }
}

TEST_F(CursorTest, TabInTheMoveToolWrapsOverTheControlPoints) {
    choose_tool(app, MoveControl);
    place_cursor_marker(app, 10, 20);
    key(kKeyTab);  // no control points: nothing
    EXPECT_EQ(cursor(), std::pair(10.0f, 20.0f));
    EXPECT_EQ(app.state.tab_control, -1);

    set_controls({{1000, 1000}, {2000, 1000}, {3000, 1000}});
    for (int expected : {0, 1, 2, 0}) {
        key(kKeyTab);
        EXPECT_EQ(app.state.tab_control, expected);
        EXPECT_EQ(cursor(), std::pair(app.state.control_x[expected], 1000.0f));
    }
    // An index past the last control point wraps to the first one instead of being used.
    app.state.tab_control = 5;  // left over from before some deletions
    key(kKeyTab);
    EXPECT_EQ(app.state.tab_control, 0);

    choose_tool(app, AddControl);  // other tools have no Tab stops
    place_cursor_marker(app, 10, 20);
    key(kKeyTab);
    EXPECT_EQ(cursor(), std::pair(10.0f, 20.0f));
}

// Enter after one Left step from 2345 must record the same row as a press at 2342. That row is X =
// 2.342 − 1 = 1.342, and the grid's three rows are its heading and the two points.
TEST_F(CursorTest, EnterIsAPressAtTheKeyboardCursor) {
    choose_tool(app, AddPoint);
    picture_pointer_move(app, 0, 0, 2345, 1234);
    key(kKeyLeft);
    key(kKeyEnter);
    press(2342, 1234);
    const Grid& g = app.panel.point_table;
    ASSERT_EQ(g.rows(), 3);
    EXPECT_EQ(g.cell(1, 1), g.cell(2, 1));
    EXPECT_EQ(g.cell(1, 2), g.cell(2, 2));
    EXPECT_EQ(g.cell(1, 1), "1.342");
    EXPECT_EQ(testing::point(app, 1).x, testing::point(app, 2).x);
    EXPECT_EQ(testing::point(app, 1).y, testing::point(app, 2).y);
}

// The picture area sits at (120, 720) in the window, 8000 x 6000: its corner is at (8120, 6720).
TEST_F(CursorTest, ResizePointerShowsOnlyWithinReachOfTheCorner) {
    // The diagonal pointer shows only while the pointer is less than 240 from the corner on each
    // axis: 239 gives the diagonal pointer and 240 gives the arrow.
    const struct {
        float dx, dy;
        PointerShape shape;
    } cases[] = {{0, 0, PointerShape::DiagonalResize},
                 {239, -239, PointerShape::DiagonalResize},
                 {240, 0, PointerShape::Arrow},
                 {0, -240, PointerShape::Arrow},
                 {-2000, -2000, PointerShape::Arrow}};
    for (const auto& c : cases) {
        image_window_pointer_move(app, 0, 0, 8120 + c.dx, 6720 + c.dy);
        EXPECT_EQ(app.image_window.pointer, c.shape) << c.dx << ", " << c.dy;
    }
}

TEST_F(CursorTest, CornerDragResizesThePictureAndLeavesTheDrawingForTheRelease) {
    app.state.base_width = 8000;
    app.state.base_height = 6000;
    const Line axis_x = app.image_window.x_axis;
    const Line ruler = app.image_window.ruler;
    struct Case {
        int button, shift;
        float x, y;
        float width, height;
    };
    // The new size is the pointer less the area's origin (120, 720): 8320 − 120 = 8200 and 6820 −
    // 720 = 6100. With Shift alone, the height follows the 8000 : 6000 base, so 8200 · 0.75 =
    // 6150. With the mask 3 the height follows the pointer again, giving 6180.
    const Case cases[] = {
        {2, 0, 8200, 6800, 8000, 6000},  // only the left button drags
        {1, 0, 8320, 6820, 8200, 6100},
        {1, 1, 8320, 6900, 8200, 6150},  // Shift alone keeps the recorded proportions
        {1, 3, 8320, 6900, 8200, 6180},
        {0, 0, 8320, 6900, 8200, 6180},
    };
    for (const Case& c : cases) {
        image_window_pointer_move(app, c.button, c.shift, c.x, c.y);
        EXPECT_EQ(app.image_window.picture.width, c.width) << c.x << ", " << c.y;
        EXPECT_EQ(app.image_window.picture.height, c.height) << c.x << ", " << c.y;
    }
    EXPECT_EQ(app.image_window.ruler, ruler);  // the ruler and the axes wait for the release
    EXPECT_EQ(app.image_window.x_axis, axis_x);

    // Dragged past the top left corner the area shrinks to nothing, never below.
    for (int shift : {0, 1}) {
        // The point (100, 700) lies above and to the left of the area's origin (120, 720), so the
        // raw size is negative, and it must clamp to 0 both with and without Shift.
        app.image_window.picture.width = app.image_window.picture.height = 100;
        image_window_pointer_move(app, 1, shift, 100, 700);
        EXPECT_EQ(app.image_window.picture.width, 0) << shift;
        EXPECT_EQ(app.image_window.picture.height, 0) << shift;
    }
}

}  // namespace
}  // namespace kurvex
