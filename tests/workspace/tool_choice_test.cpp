/*
 * Checks how choosing a tool sets the ruler's visibility, depending on the ruler switch and
 * whether the ruler was showing, and that each choice leaves only that tool's button set. Measure
 * always shows the ruler; with the switch at 0 or 2 other tools hide it, and with 1 they leave it
 * as it was.
 */
#include <gtest/gtest.h>

#include "workspace/workspace_fixture.h"

namespace kurvex {
namespace {

using ToolChoiceTest = testing::WorkspaceTest;

TEST_F(ToolChoiceTest, RulerShowsForMeasureAndHidesForOtherToolsOnlyWithItsSwitchOff) {
    struct Case {
        int ruler_switch;
        int tool;
        bool visible_before, visible_after;
    };
    const Case cases[] = {
        {0, Measure, false, true},      {0, Axis, true, false},         {0, AddPoint, true, false},
        {0, MoveControl, false, false}, {1, Measure, false, true},      {1, Axis, false, false},
        {1, AddPoint, true, true},      {1, DeleteControl, true, true},
        // The dimmed state from a preferences file counts as on everywhere but here.
        {2, AddPoint, true, false},     {2, Measure, false, true},
    };
    for (const Case& c : cases) {
        app.prefs_window.switches[kPrefRuler].value = c.ruler_switch;
        app.image_window.ruler.visible = c.visible_before;
        choose_tool(app, c.tool);
        EXPECT_EQ(app.image_window.ruler.visible, c.visible_after) << c.ruler_switch << " " << c.tool;
        // Tool buttons 0 to 7: only the chosen tool's value is true.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(app.panel.tools[i].value, i == c.tool);
    }
}

}  // namespace
}  // namespace kurvex
