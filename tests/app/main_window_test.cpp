#include <gtest/gtest.h>

#include <cmath>

#include "app/startup.h"
#include "state/transform.h"
#include "support/fake_platform.h"
#include "app/control_panel.h"
#include "app/main_window.h"
#include "workspace/rescale.h"

namespace kurvex {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.pictures["chart.jpg"] = PictureInfo{true, 4800, 3600, {}};
        platform.pictures["tall.gif"] = PictureInfo{true, 3000, 6000, {}};
        app.MDIForm1.window.width = 12000;
        app.MDIForm1.window.height = 9000;
        start_program(app);
        platform.messages.clear();
    }
    void load_through_menu(const std::string& path) {
        platform.open_answers.push_back(path);
        Menu_file_loadimage(app);
    }
    testing::FakePlatform platform;
    App app{platform, platform};
};

TEST_F(MainWindowTest, ResizeChildLaysThePanelBesideTheImageWindow) {
    app.Form2.window.width = 2868;
    resize_child(app);
    EXPECT_EQ(app.Form2.window.left, 9012);
    EXPECT_EQ(app.Form2.window.top, 0);
    EXPECT_EQ(app.form1.window.left, 0);
    EXPECT_EQ(app.form1.window.width, 9011);
    EXPECT_EQ(app.form1.window.height, 8200);
    EXPECT_EQ(app.Form2.window.height, 8200);
}

TEST_F(MainWindowTest, LoadingFitsThePictureAndNamesItInTheCaption) {
    load_through_menu("chart.jpg");
    const FileDialogRequest& r = platform.open_requests.back();
    EXPECT_EQ(r.title, "Load image");
    EXPECT_EQ(r.filter_index, 1);
    EXPECT_EQ(app.state.image_file, "chart.jpg");
    EXPECT_EQ(app.form1.Label1.caption, "chart.jpg 4800x3600");
    const PictureBox& box = app.form1.Picture1;
    EXPECT_EQ(box.width, app.form1.window.width - 2 * box.left);  // wide: fills the width
    EXPECT_FLOAT_EQ(box.height, box.width * 0.75f);
    EXPECT_EQ(app.state.base_width, box.width);
    EXPECT_EQ(app.form1.Line_x.X1, box.width / 4);

    load_through_menu("tall.gif");
    EXPECT_EQ(box.height, app.form1.window.height - 2 * box.top);  // tall: fills the height
    EXPECT_FLOAT_EQ(box.width, box.height / 2);
}

TEST_F(MainWindowTest, AFailedLoadKeepsThePictureItsSizeAndItsName) {
    load_through_menu("chart.jpg");
    const PictureBox before = app.form1.Picture1;
    const Line axis = app.form1.Line_x;
    for (const char* broken : {"missing.jpg", "notes.txt", ""}) {
        platform.messages.clear();
        if (*broken == 0) {
            // A cancelled dialog changes nothing and says nothing.
            Menu_file_loadimage(app);
            EXPECT_TRUE(platform.messages.empty());
        } else {
            load_through_menu(broken);
            ASSERT_EQ(platform.messages.size(), 1u) << broken;
            EXPECT_EQ(platform.messages[0].title, "Load image");
            EXPECT_NE(platform.messages[0].text.find(broken), std::string::npos);
        }
        EXPECT_EQ(app.state.image_file, "chart.jpg") << broken;
        EXPECT_EQ(app.form1.Picture1, before) << broken;
        EXPECT_EQ(app.form1.Line_x, axis) << broken;
        EXPECT_EQ(app.form1.Label1.caption, "chart.jpg 4800x3600");
    }
}

TEST_F(MainWindowTest, ResetImageSizeRightAfterALoadChangesNothing) {
    load_through_menu("chart.jpg");
    const Line lx = app.form1.Line_x, ly = app.form1.Line_y;
    const PictureBox box = app.form1.Picture1;
    menu_view_reset(app);
    EXPECT_EQ(app.form1.Picture1, box);
    EXPECT_FLOAT_EQ(app.form1.Line_x.X2, lx.X2);
    EXPECT_FLOAT_EQ(app.form1.Line_y.Y2, ly.Y2);
}

TEST_F(MainWindowTest, ReleaseAfterACornerDragRescalesTheAxes) {
    load_through_menu("chart.jpg");
    const Line lx = app.form1.Line_x, ly = app.form1.Line_y;
    const GraphPoint before = image_to_graph(app, lx.X2, lx.Y2);
    app.form1.Picture1.width *= 2;  // the corner drag changes only the box
    form1_MouseUp(app);
    EXPECT_FLOAT_EQ(app.form1.Line_x.X1, 2 * lx.X1);
    EXPECT_FLOAT_EQ(app.form1.Line_x.X2, 2 * lx.X2);
    EXPECT_FLOAT_EQ(app.form1.Line_y.X2, 2 * ly.X2);
    EXPECT_FLOAT_EQ(app.form1.Line_y.Y2, ly.Y2);
    EXPECT_EQ(app.state.ref_width, app.form1.Picture1.width);
    // The readout follows the new lines at once: the moved x-axis end still reads x = 1.
    const GraphPoint after = image_to_graph(app, app.form1.Line_x.X2, app.form1.Line_x.Y2);
    EXPECT_NEAR(after.X, before.X, 1e-9);
    // Reset brings the box back and the lines with it.
    menu_view_reset(app);
    EXPECT_FLOAT_EQ(app.form1.Line_x.X2, lx.X2);
    // A click beside the box without a drag leaves everything.
    const Line now = app.form1.Line_x;
    form1_MouseUp(app);
    EXPECT_EQ(app.form1.Line_x, now);
}

TEST_F(MainWindowTest, AReferenceSizeOfNothingLeavesTheLines) {
    app.form1.Picture1.width = 0;
    app.form1.Picture1.height = 0;
    form1_MouseUp(app);  // records a reference of 0 x 0
    const Line lx = app.form1.Line_x;
    app.form1.Picture1.width = 3000;
    app.form1.Picture1.height = 2000;
    form1_MouseUp(app);
    EXPECT_EQ(app.form1.Line_x, lx);
    EXPECT_TRUE(std::isfinite(app.state.transform.x_scale));
}

TEST_F(MainWindowTest, ClearImageClearsThePictureAndItsName) {
    load_through_menu("chart.jpg");
    const int clears = platform.clears;
    const PictureBox box = app.form1.Picture1;
    platform.save_question_answers = {SaveAnswer::Discard};  // the picture load is unsaved
    menu_view_clear(app);
    EXPECT_EQ(platform.clears, clears + 1);
    EXPECT_EQ(app.form1.Label1.caption, " ");
    EXPECT_EQ(app.state.image_file, "");
    EXPECT_FALSE(app.form1.Picture1.has_picture);
    EXPECT_EQ(app.form1.Picture1.width, box.width);  // the box keeps its size
}

TEST_F(MainWindowTest, ExitSaysGoodbyeAndEnds) {
    Menu_file_exit(app);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "Thank you for using Kurvex version 1: DEMO");
    EXPECT_EQ(platform.messages[0].title, "Exit");
    EXPECT_EQ(platform.end_calls, 1);
}

TEST_F(MainWindowTest, TabStripShowsExactlyOnePage) {
    for (int tab : {2, 1, 2, 1}) {
        app.Form2.TabStrip1.selected = tab;
        TabStrip1_Click(app);
        const bool spline = tab == 2;
        EXPECT_EQ(app.Form2.Frame1.visible, spline);
        EXPECT_EQ(app.Form2.Frame1.enabled, spline);
        EXPECT_EQ(app.Form2.Frame2.visible, !spline);
        EXPECT_EQ(app.Form2.Frame2.enabled, !spline);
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
        EXPECT_EQ(app.Form2.Text3.text, c.hint) << c.control << c.index;
        show_panel_hint(app, "Frame2");  // the empty part of a page leaves the hint
        show_panel_hint(app, "Command1", 4);
        EXPECT_EQ(app.Form2.Text3.text, c.hint);
    }
    app.state.last_control = 0;
    show_panel_hint(app, "List1");
    EXPECT_EQ(app.Form2.Text3.text, "Order of B-spline from 1 to ");
    app.state.last_control = 12;
    show_panel_hint(app, "List1");
    EXPECT_EQ(app.Form2.Text3.text, "Order of B-spline from 1 to 12");
}

}  // namespace
}  // namespace kurvex
