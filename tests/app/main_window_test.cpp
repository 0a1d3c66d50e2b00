/*
 * Exercises the main window through its menu and layout functions against a fake platform. The
 * fixture registers a 4:3 picture and a 1:2 picture, sizes the frame at 12000 by 9000 twips and
 * starts the program. load_through_menu queues the dialog's answer before calling the menu,
 * because the dialog takes its reply from that queue. The tests check the window layout, how a
 * load fits the picture, failed and cancelled loads, view reset, corner drags, clearing, exit, the
 * tab pages and the panel hints.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/startup.h"
#include "state/transform.h"
#include "support/fake_platform.h"
#include "app/control_panel.h"
#include "app/main_window.h"
#include "workspace/document_frame.h"

namespace kurvex {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.pictures["chart.jpg"] = PictureInfo{true, 4800, 3600, {}};
        platform.pictures["tall.gif"] = PictureInfo{true, 3000, 6000, {}};
        app.frame.window.width = 12000;
        app.frame.window.height = 9000;
        start_program(app);
        platform.messages.clear();
    }
    void load_through_menu(const std::string& path) {
        platform.open_answers.push_back(path);
        menu_load_image(app);
    }
    testing::FakePlatform platform;
    App app{platform, platform};
};

TEST_F(MainWindowTest, ResizeChildLaysThePanelBesideTheImageWindow) {
    app.panel.window.width = 2868;
    arrange_windows(app);
    // The panel's left edge plus its width, 9012 + 2868 = 11880, is 120 less than the frame width.
    // The image window stops one twip short of the panel.
    EXPECT_EQ(app.panel.window.left, 9012);
    EXPECT_EQ(app.panel.window.top, 0);
    EXPECT_EQ(app.image_window.window.left, 0);
    EXPECT_EQ(app.image_window.window.width, 9011);
    EXPECT_EQ(app.image_window.window.height, 8200);
    EXPECT_EQ(app.panel.window.height, 8200);
}

TEST_F(MainWindowTest, LoadingFitsThePictureAndNamesItInTheCaption) {
    load_through_menu("chart.jpg");
    const FileDialogRequest& r = platform.open_requests.back();
    EXPECT_EQ(r.title, "Load image");
    EXPECT_EQ(r.filter_index, 1);
    EXPECT_EQ(app.state.image_file, "chart.jpg");
    EXPECT_EQ(app.image_window.caption.caption, "chart.jpg 4800x3600");
    const PictureBox& box = app.image_window.picture;
    // For the 4800 by 3600 picture, the box fills the window width less two margins, and its
    // height is width * 3600/4800. That width becomes base_width, and the x axis starts a quarter
    // of the way in.
    EXPECT_EQ(box.width, app.image_window.window.width - 2 * box.left);  // wide: fills the width
    EXPECT_FLOAT_EQ(box.height, box.width * 0.75f);
    EXPECT_EQ(app.state.base_width, box.width);
    EXPECT_EQ(app.image_window.x_axis.X1, box.width / 4);

    load_through_menu("tall.gif");
    EXPECT_EQ(box.height, app.image_window.window.height - 2 * box.top);  // tall: fills the height
    // The 3000 by 6000 picture is bound by height instead, so its width is half its height.
    EXPECT_FLOAT_EQ(box.width, box.height / 2);
}

TEST_F(MainWindowTest, AFailedLoadKeepsThePictureItsSizeAndItsName) {
    load_through_menu("chart.jpg");
    const PictureBox before = app.image_window.picture;
    const Line axis = app.image_window.x_axis;
    for (const char* broken : {"missing.jpg", "notes.txt", ""}) {
        platform.messages.clear();
        // An empty name stands for a cancelled dialog: the menu is called with no answer queued.
        if (*broken == 0) {
            // A cancelled dialog changes nothing and says nothing.
            menu_load_image(app);
            EXPECT_TRUE(platform.messages.empty());
        } else {
            load_through_menu(broken);
            ASSERT_EQ(platform.messages.size(), 1u) << broken;
            EXPECT_EQ(platform.messages[0].title, "Load image");
            EXPECT_NE(platform.messages[0].text.find(broken), std::string::npos);
        }
        EXPECT_EQ(app.state.image_file, "chart.jpg") << broken;
        EXPECT_EQ(app.image_window.picture, before) << broken;
        EXPECT_EQ(app.image_window.x_axis, axis) << broken;
        EXPECT_EQ(app.image_window.caption.caption, "chart.jpg 4800x3600");
    }
}

TEST_F(MainWindowTest, ResetImageSizeRightAfterALoadChangesNothing) {
    load_through_menu("chart.jpg");
    const Line lx = app.image_window.x_axis, ly = app.image_window.y_axis;
    const PictureBox box = app.image_window.picture;
    menu_view_reset(app);
    EXPECT_EQ(app.image_window.picture, box);
    EXPECT_FLOAT_EQ(app.image_window.x_axis.X2, lx.X2);
    EXPECT_FLOAT_EQ(app.image_window.y_axis.Y2, ly.Y2);
}

TEST_F(MainWindowTest, ACornerDragChangesOnlyTheBoxAndResetBringsItBack) {
    load_through_menu("chart.jpg");
    const Line lx = app.image_window.x_axis, ly = app.image_window.y_axis;
    const AxisTransform t = app.state.transform;
    // Doubling the width leaves the stored axis lines and the transform as they were. Only
    // shown_line scales x by 2, and y stays unscaled because the height did not change.
    app.image_window.picture.width *= 2;  // the corner drag changes only the box
    EXPECT_EQ(app.image_window.x_axis, lx);
    EXPECT_EQ(app.state.transform, t);
    // The lines are shown stretched with the picture.
    const Line shown = shown_line(app, app.image_window.x_axis);
    EXPECT_FLOAT_EQ(shown.X2, 2 * lx.X2);
    EXPECT_FLOAT_EQ(shown_line(app, ly).Y2, ly.Y2);
    // Reset brings the box back.
    menu_view_reset(app);
    EXPECT_EQ(app.image_window.picture.width, float(app.state.base_width));
    EXPECT_EQ(app.image_window.x_axis, lx);
}

TEST_F(MainWindowTest, ClearImageClearsThePictureAndItsName) {
    load_through_menu("chart.jpg");
    const int clears = platform.clears;
    const PictureBox box = app.image_window.picture;
    // Queued because the picture load left the document modified, which makes clearing ask the
    // save question.
    platform.save_question_answers = {SaveAnswer::Discard};  // the picture load is unsaved
    menu_view_clear(app);
    EXPECT_EQ(platform.clears, clears + 1);
    EXPECT_EQ(app.image_window.caption.caption, " ");
    EXPECT_EQ(app.state.image_file, "");
    EXPECT_FALSE(app.image_window.picture.has_picture);
    EXPECT_EQ(app.image_window.picture.width, box.width);  // the box keeps its size
}

TEST_F(MainWindowTest, ExitSaysGoodbyeAndEnds) {
    menu_exit(app);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "Thank you for using Kurvex version 1: DEMO");
    EXPECT_EQ(platform.messages[0].title, "Exit");
    EXPECT_EQ(platform.end_calls, 1);
}

TEST_F(MainWindowTest, TabStripShowsExactlyOnePage) {
    // Alternating between tab 2 and tab 1 checks both directions. Only the chosen page is visible
    // and enabled.
    for (int tab : {2, 1, 2, 1}) {
        app.panel.tabs.selected = tab;
        show_chosen_page(app);
        const bool spline = tab == 2;
        EXPECT_EQ(app.panel.spline_page.visible, spline);
        EXPECT_EQ(app.panel.spline_page.enabled, spline);
        EXPECT_EQ(app.panel.digitize_page.visible, !spline);
        EXPECT_EQ(app.panel.digitize_page.enabled, !spline);
    }
}

TEST_F(MainWindowTest, HintsFollowThePointerAndStay) {
    struct Case {
        const char* control;
        int index;
        const char* hint;
    } cases[] = {
        {"Option1", 0, "Align X-Y reference axes"},
        {"Option1", 1, "Add digitized point"},
        {"Option1", 2, "Insert spline control point"},
        {"Option1", 3, "Remove digitized point"},
        {"Option1", 4, "Add spline control point"},
        {"Option1", 5, "Move spline control point"},
        {"Option1", 6, "Delete spline control point"},
        {"Option1", 7, "Measure distance between two points"},
        {"Option1", 8, "Trace a curve by its colour"},
        {"Command2", 0, "Clear all digitized point"},
        {"Command2", 1, "Recalculate coordinate"},
        {"Command2", 2, "Save digitized coordinate to file: digitize.txt"},
        {"Command1", 0, "Clear all control point"},
        {"Command1", 1, "Redraw spline"},
        {"Command1", 2, "Recalculate control point coordinates"},
        {"Command1", 3, "Save spline coordinates to file: spline.txt"},
        {"Text2", 0, "Tension parameter from 0.1 to 100"},
        {"List1", 0, "Order of B-spline from 1 to -1"},
    };
    for (const Case& c : cases) {
        show_panel_hint(app, c.control, c.index);
        EXPECT_EQ(app.panel.hint_box.text, c.hint) << c.control << c.index;
        // "Frame2" and "Command1" index 4 have no hint of their own, so the last hint must remain.
        show_panel_hint(app, "Frame2");  // the empty part of a page leaves the hint
        show_panel_hint(app, "Command1", 4);
        EXPECT_EQ(app.panel.hint_box.text, c.hint);
    }
    app.state.last_control = 0;
    // The List1 hint ends with last_control. A value of 0 leaves the number empty and 12 appends
    // "12".
    show_panel_hint(app, "List1");
    EXPECT_EQ(app.panel.hint_box.text, "Order of B-spline from 1 to ");
    app.state.last_control = 12;
    show_panel_hint(app, "List1");
    EXPECT_EQ(app.panel.hint_box.text, "Order of B-spline from 1 to 12");
}

}  // namespace
}  // namespace kurvex
