#include "app/control_panel.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "support/work_dir.h"
#include "app/tool_choice.h"

namespace kurvex {
namespace {

using PanelStartTest = testing::WorkDirTest;

TEST_F(PanelStartTest, TheHintBoxSaysWhatToDoFirstUntilAHintReplacesIt) {
    start_program(app);
    const std::string start = app.panel.hint_box.text;
    ASSERT_EQ(start, kStartHint);
    // It leads through the controls by the names the user sees.
    for (const std::string& name : {std::string("Load image..."), app.panel.tools[Axis].caption,
                                    app.panel.tools[AddPoint].caption, std::string("Enter")})
        EXPECT_NE(start.find(name), std::string::npos) << name;

    show_panel_hint(app, "Frame2");  // a place without a hint keeps it
    EXPECT_EQ(app.panel.hint_box.text, start);
    show_panel_hint(app, "Command2", 0);
    EXPECT_EQ(app.panel.hint_box.text, "Clear all digitized point");
    choose_tool(app, Axis);
    EXPECT_EQ(app.panel.hint_box.text, "Align X-Y reference axes");
}

}  // namespace
}  // namespace kurvex
