// Single digitized points: selected with Ctrl+click, moved by a drag or the arrow keys, removed
// with Delete or the Delete tool, and given error bars with Shift+click.
#include <gtest/gtest.h>

#include "app/tool_choice.h"
#include "support/points.h"
#include "workspace/cursor.h"
#include "workspace/pointer_tools.h"
#include "workspace/workspace_fixture.h"

namespace kurvex {
namespace {

using testing::point;
using testing::point_count;

class PointEditingTest : public testing::WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        choose_tool(app, AddPoint);
        for (float x : {2000.f, 3000.f, 4000.f}) press(x, 3000);
    }
    void ctrl_press(float x, float y) { picture_press(app, 1, 2, x, y); }
    void shift_press(float x, float y) { picture_press(app, 1, 1, x, y); }
    void drag(float x, float y, int shift = 0) { picture_pointer_move(app, 1, shift, x, y); }
    void release(float x, float y) { picture_release(app, 1, 0, x, y); }
};

TEST_F(PointEditingTest, CtrlClickSelectsAndADragOrTheArrowsMoveThePoint) {
    ctrl_press(3010, 2990);  // on the second point's marker
    EXPECT_EQ(app.state.selected_point, 1);
    EXPECT_EQ(point_count(app), 3u) << "a selecting press adds nothing";
    drag(3500, 2000);
    release(3500, 2000);
    EXPECT_EQ(point(app, 2).x, 3500);
    EXPECT_EQ(point(app, 2).y, 2000);
    EXPECT_EQ(app.panel.point_table.cell(2, 1), "2.5");  // the row follows: x = 4 * 2500 / 4000
    picture_key(app, kKeyRight, 0);
    EXPECT_EQ(point(app, 2).x, 3503);
    picture_key(app, kKeyDelete, 0);
    EXPECT_EQ(point_count(app), 2u);
    EXPECT_EQ(app.state.selected_point, -1);
    EXPECT_EQ(point(app, 2).x, 4000);

    ctrl_press(6000, 1000);  // on no point: nothing is selected, nothing added
    EXPECT_EQ(app.state.selected_point, -1);
    EXPECT_EQ(point_count(app), 2u);
    press(3000, 3000);  // a plain press still adds, also on a point
    press(3000, 3000);
    EXPECT_EQ(point_count(app), 4u);
}

TEST_F(PointEditingTest, ShiftClickBesideTheSelectedPointSetsItsErrorBars) {
    ctrl_press(3000, 3000);
    release(3000, 3000);
    struct Case {
        float x, y;
        ErrorValues::Side side;
        double value;
    } cases[] = {{3000, 2000, ErrorValues::YPlus, 1.0},   // 1000 twips up: y + 1
                 {3010, 3500, ErrorValues::YMinus, 0.5},  // mostly down
                 {3800, 2990, ErrorValues::XPlus, 0.8},
                 {2600, 3000, ErrorValues::XMinus, 0.4}};
    for (const Case& c : cases) {
        shift_press(c.x, c.y);
        release(c.x, c.y);
        ASSERT_TRUE(point(app, 2).errors.get(c.side)) << c.side;
        EXPECT_NEAR(*point(app, 2).errors.get(c.side), c.value, 1e-9) << c.side;
    }
    EXPECT_EQ(point(app, 2).x, 3000) << "the point itself stays";
    EXPECT_FALSE(point(app, 1).errors.any());
}

TEST_F(PointEditingTest, TheDeleteToolRemovesThePointUnderThePress) {
    choose_tool(app, RemovePoint);
    EXPECT_TRUE(app.panel.tools[RemovePoint].enabled);
    press(2005, 3005);
    ASSERT_EQ(point_count(app), 2u);
    EXPECT_EQ(point(app, 1).x, 3000);
    press(5000, 5000);  // beside every point
    EXPECT_EQ(point_count(app), 2u);
    EXPECT_EQ(app.panel.point_table.rows(), 3);
}

}  // namespace
}  // namespace kurvex
