// Undo and redo over every kind of edit, merged drags and nudge runs, the modified flag and the
// save question.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/points.h"
#include "app/curve_settings.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "state/transform.h"
#include "support/work_dir.h"
#include "app/calibrated_chart.h"
#include "app/main_window.h"
#include "workspace/cursor.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/document_frame.h"
#include "app/axis_values.h"

namespace kurvex {
namespace {

// Fixture whose SetUp calibrates the chart and then, through the same event wrapper the tests use,
// adds two digitized points and three control points. Every test therefore starts with a history
// it can undo and with a document that has points to delete, move and clear. Messages are dropped
// so each test sees only its own.
class HistoryTest : public testing::CalibratedChartTest {
protected:
    void SetUp() override {
        testing::CalibratedChartTest::SetUp();
        event([&] { choose_tool(app, AddPoint); });
        press(2500, 3000);
        press(4100, 2200);
        event([&] { choose_tool(app, AddControl); });
        for (auto [x, y] : {std::pair{2200.f, 3900.f}, {3600.f, 2600.f}, {5000.f, 2400.f}}) press(x, y);
        platform.messages.clear();
    }

public:
    // The table of edits below drives the fixture from plain functions.
    using testing::CalibratedChartTest::app;

    // One event as the window delivers it.
    void event(const std::function<void()>& handler, Gesture gesture = Gesture::Single) {
        // Each handler runs between before_event and after_event, as the window would deliver it.
        // The gesture tells after_event how to group the change: the tests below expect the moves
        // of one drag and a run of Key events each to end as a single step.
        app.history.before_event(app);
        handler();
        app.history.after_event(app, gesture);
    }
    void press(float x, float y) {
        event([&] { picture_press(app, 1, 0, x, y); }, Gesture::Press);
        event([&] { picture_release(app, 1, 0, x, y); }, Gesture::Release);
    }
    // Press at the start, four DragMove events at quarter steps, then Release at the end. For
    // example, drag(3600, 2600, 3900, 2300) moves through (3675, 2525), (3750, 2450), (3825, 2375)
    // and (3900, 2300).
    void drag(float x0, float y0, float x1, float y1) {
        event([&] { picture_press(app, 1, 0, x0, y0); }, Gesture::Press);
        for (int i = 1; i <= 4; ++i) {
            const float x = x0 + (x1 - x0) * i / 4, y = y0 + (y1 - y0) * i / 4;
            event([&] { picture_pointer_move(app, 1, 0, x, y); }, Gesture::DragMove);
        }
        event([&] { picture_release(app, 1, 0, x1, y1); }, Gesture::Release);
    }
};

// For each kind of edit: the document must change, modified() must turn true, and the undo label
// must read "Undo " plus the case label. Undo must then give back the exact snapshot, flagged as
// saved, and redo must give back the edited state.
TEST_F(HistoryTest, EveryKindOfEditUndoesAndRedoesExactly) {
    struct Case {
        const char* label;
        std::function<void(HistoryTest&)> edit;
    };
    // The cases share one app and run in order, and each ends redone, so a case may rely on the
    // one before it. "Delete control point" presses at (3900, 2300), where "Move control point"
    // left the point.
    const Case cases[] = {
        {"Add point", [](HistoryTest& t) { t.event([&] { choose_tool(t.app, AddPoint); }); t.press(5200, 1800); }},
        {"Insert control point",
         [](HistoryTest& t) { t.event([&] { choose_tool(t.app, InsertControl); }); t.press(2900, 3250); }},
        {"Move control point",
         [](HistoryTest& t) { t.event([&] { choose_tool(t.app, MoveControl); }); t.drag(3600, 2600, 3900, 2300); }},
        {"Delete control point",
         [](HistoryTest& t) { t.event([&] { choose_tool(t.app, DeleteControl); }); t.press(3900, 2300); }},
        {"Move axes", [](HistoryTest& t) {
             t.event([&] { choose_tool(t.app, Axis); });
             const Line& lx = t.app.image_window.x_axis;
             // Drags the second end of the x axis by (+300, -50).
             t.drag(lx.X2, lx.Y2, lx.X2 + 300, lx.Y2 - 50);
         }},
        {"Axis values", [](HistoryTest& t) {
             // The text is typed outside any event. Only the key event that follows, with 13 as
             // the Enter code, applies it and makes the step.
             t.app.panel.axis_values[1].text = "20";  // typed, then applied with Enter
             t.event([&] { axis_value_key(t.app, 1, 13, 0); });
         }},
        {"Orthogonal", [](HistoryTest& t) {
             t.event([&] {
                 // The value is set inside the event, so the toggle and its handler form one step.
                 t.app.panel.orthogonal.value = 0;
                 orthogonal_toggled(t.app);
             });
         }},
        {"Curve type", [](HistoryTest& t) {
             t.event([&] {
                 t.app.panel.curve_kinds.list_index = TensionSpline;
                 curve_kind_chosen(t.app);
             });
         }},
        {"Clear points", [](HistoryTest& t) { t.event([&] { clear_points(t.app); }); }},
        {"Clear control points", [](HistoryTest& t) { t.event([&] { clear_control_points(t.app); }); }},
        {"Ruler", [](HistoryTest& t) {
             t.event([&] { choose_tool(t.app, Measure); });
             const Line& d = t.app.image_window.ruler;
             t.drag(d.X1, d.Y1, d.X1 + 500, d.Y1 + 200);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DocumentSnapshot before = take_snapshot(app);
        // Marking the state saved here makes modified() after the undo measure the return to this
        // case's own starting point.
        app.history.mark_saved();
        c.edit(*this);
        const DocumentSnapshot after = take_snapshot(app);
        // An edit that changed nothing would let every undo and redo check below pass trivially,
        // so the case stops here.
        ASSERT_FALSE(same_document(before, after));
        EXPECT_TRUE(app.history.modified());
        EXPECT_EQ(app.history.undo_text(), std::string("Undo ") + c.label);

        app.history.undo(app);
        EXPECT_FALSE(app.history.modified()) << "back at the state last saved";
        EXPECT_TRUE(same_document(take_snapshot(app), before));
        // Besides same_document, these compare the series, the control table and the drawing
        // directly.
        EXPECT_EQ(app.state.series, before.series);
        EXPECT_EQ(app.panel.control_table, before.control_table);
        EXPECT_EQ(app.image_window.picture.drawing, before.drawing);
        EXPECT_EQ(app.history.redo_text(), std::string("Redo ") + c.label);

        app.history.redo(app);
        EXPECT_TRUE(app.history.modified());
        EXPECT_TRUE(same_document(take_snapshot(app), after));
        EXPECT_EQ(app.state.transform.x_scale, after.transform.x_scale);
        EXPECT_EQ(app.image_window.x_axis, after.x_axis);
    }
}

// Two separate drags are two steps: one undo leaves the point where the first drag ended, and a
// second undo puts it back at the start.
TEST_F(HistoryTest, ADragIsOneStepAndARunOfNudgesIsOne) {
    event([&] { choose_tool(app, MoveControl); });
    const float x0 = app.state.control_x[1], y0 = app.state.control_y[1];
    drag(x0, y0, x0 + 400, y0 + 200);
    drag(x0 + 400, y0 + 200, x0 + 600, y0 + 300);
    app.history.undo(app);
    EXPECT_FLOAT_EQ(app.state.control_x[1], x0 + 400);  // the second drag only
    app.history.undo(app);
    EXPECT_FLOAT_EQ(app.state.control_x[1], x0);

    // Nudging the x-axis end with the arrow keys: one step for the run.
    event([&] { choose_tool(app, Axis); });
    const Line axis = app.image_window.x_axis;
    // Two Tab events select the x-axis end. These are Key gestures, like the arrow presses, yet
    // the single undo below still restores the whole axis.
    event([&] { cycle_handle(app); }, Gesture::Key);  // Tab to the x-axis end
    event([&] { cycle_handle(app); }, Gesture::Key);
    for (int i = 0; i < 5; ++i) event([&] { picture_key(app, kKeyRight, 0); }, Gesture::Key);
    EXPECT_NE(app.image_window.x_axis, axis);
    app.history.undo(app);
    EXPECT_EQ(app.image_window.x_axis, axis);
}

// The picture is scaled by 1.5 inside an event after an Add point step. The resize makes no step
// of its own, so the label still reads "Undo Add point". Undoing removes the added point without
// rescaling point 2, and a recalculation then reads the same table cells as before the resize.
TEST_F(HistoryTest, AStepTakenBeforeAResizeUndoesOntoTheResizedPicture) {
    const float x = testing::point(app, 2).x;
    recalculate_points(app);
    const std::vector<std::string> rows = {app.panel.point_table.cell(1, 1), app.panel.point_table.cell(2, 2)};
    event([&] { choose_tool(app, AddPoint); });
    press(6000, 2000);
    event([&] {  // a corner drag: no step of its own
        app.image_window.picture.width *= 1.5f;
        app.image_window.picture.height *= 1.5f;
    });
    EXPECT_EQ(app.history.undo_text(), "Undo Add point");
    app.history.undo(app);
    EXPECT_EQ(testing::point_count(app), 2u);
    EXPECT_EQ(testing::point(app, 2).x, x);  // nothing to rescale
    recalculate_points(app);  // Recal reads the same values as before the resize
    EXPECT_EQ(app.panel.point_table.cell(1, 1), rows[0]);
    EXPECT_EQ(app.panel.point_table.cell(2, 2), rows[1]);
}

// Saving clears modified() but keeps the steps. Reading the project, even inside an event, leaves
// nothing to undo and nothing modified. The first edit after that marks the document modified
// again.
TEST_F(HistoryTest, OpeningAProjectStartsANewHistoryAndSavingKeepsIt) {
    ASSERT_TRUE(app.history.can_undo());
    ASSERT_TRUE(write_project_file(app, "p.dig"));
    EXPECT_FALSE(app.history.modified());
    EXPECT_TRUE(app.history.can_undo());  // saving keeps the history
    event([&] { ASSERT_TRUE(read_project_file(app, "p.dig")); });
    EXPECT_FALSE(app.history.can_undo());
    EXPECT_FALSE(app.history.modified());
    press(100, 100);  // the add tool of the opened project's session is still AddControl
    EXPECT_TRUE(app.history.modified());
}

// Tracks the saved mark across undo and redo: two undos reach it, a third goes past it and redo
// returns to it.
TEST_F(HistoryTest, UndoAndRedoBackToTheSavedStateCountAsSaved) {
    ASSERT_TRUE(write_project_file(app, "p.dig"));
    press(5200, 1800);
    press(5400, 1600);
    EXPECT_TRUE(app.history.modified());
    app.history.undo(app);
    app.history.undo(app);
    EXPECT_FALSE(app.history.modified());
    app.history.undo(app);  // past it, and forward again
    EXPECT_TRUE(app.history.modified());
    app.history.redo(app);
    EXPECT_FALSE(app.history.modified());
    // A run of nudges that begins on the saved state is a step of its own, so one undo of it
    // comes back to the state saved.
    event([&] { choose_tool(app, Axis); });
    event([&] { cycle_handle(app); }, Gesture::Key);  // Tab to the x-axis end
    event([&] { cycle_handle(app); }, Gesture::Key);
    event([&] { picture_key(app, kKeyRight, 0); }, Gesture::Key);
    // The save falls between the first nudge and the next two. The later nudges form their own
    // step, so the undo at 204 lands on the saved state.
    ASSERT_TRUE(write_project_file(app, "p.dig"));
    event([&] { picture_key(app, kKeyRight, 0); }, Gesture::Key);
    event([&] { picture_key(app, kKeyRight, 0); }, Gesture::Key);
    app.history.undo(app);
    EXPECT_FALSE(app.history.modified());

    // An edit made after undoing past the saved state puts it out of reach for good.
    app.history.undo(app);
    event([&] { choose_tool(app, AddPoint); });
    press(3000, 3000);
    EXPECT_TRUE(app.history.modified());
    app.history.undo(app);
    EXPECT_TRUE(app.history.modified());
    app.history.redo(app);
    EXPECT_TRUE(app.history.modified());
}

}  // namespace
}  // namespace kurvex
