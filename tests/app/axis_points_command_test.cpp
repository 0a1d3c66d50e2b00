// Calibrating by pressing points of known value and typing their values, as the window does it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/calibrated_chart.h"
#include "app/tool_choice.h"
#include "state/transform.h"
#include "workspace/axis_points_entry.h"
#include "workspace/pointer_tools.h"

namespace kurvex {
namespace {

class AxisPointsCommandTest : public testing::CalibratedChartTest {
protected:
    // Brackets the handler with history.before_event and after_event, as the window does for each
    // input, and passes the gesture kind along; the undo-text checks in these tests rest on this
    // bracketing.
    void event(const std::function<void()>& handler, Gesture gesture = Gesture::Single) {
        app.history.before_event(app);
        handler();
        app.history.after_event(app, gesture);
    }
    // One press is two events at the same image point, a press and then a release, each with its
    // own gesture.
    void press(float x, float y) {
        event([&] { picture_press(app, 1, 0, x, y); }, Gesture::Press);
        event([&] { picture_release(app, 1, 0, x, y); }, Gesture::Release);
    }
    // Writes the value box's text directly and then delivers a key; the default 13 is the key that
    // submits a value in these tests, and the third test passes 27 to end the session.
    void type(const std::string& text, int key = 13) {
        event([&] {
            app.image_window.axis_points.value_box.text = text;
            axis_point_value_key(app, key);
        });
    }
    void place(float x, float y, const std::string& value) {
        press(x, y);
        type(value);
    }
};

TEST_F(AxisPointsCommandTest, FourPointsCalibrateInOneUndoableStep) {
    event([&] { choose_tool(app, AddPoint); });
    // Saved before the session starts so the undo check can compare against exactly this
    // transform.
    const AxisTransform before = app.state.transform;
    const std::size_t points_before = app.state.series.current().points.size();
    event([&] { start_axis_points(app); });
    EXPECT_NE(app.panel.hint_box.text.find("x axis"), std::string::npos);
    // With orthogonal off the y axis may lean, which the two y points below need, since their x
    // differs (1500 against 2500).
    app.panel.orthogonal.value = 0;  // a sheared frame
    // The first two places set the x axis (the hint names it), and the next two set the y axis.
    place(2000, 6000, "1");
    place(8000, 6000, "4");
    EXPECT_NE(app.panel.hint_box.text.find("y axis"), std::string::npos);
    place(1500, 5000, "-10");
    place(2500, 1000, "30");

    // The presses placed points, not digitized ones, and the clicked points read their values.
    EXPECT_EQ(app.state.series.current().points.size(), points_before);
    EXPECT_FALSE(axis_points_active(app));
    EXPECT_NEAR(image_to_graph(app, 2000, 6000).X, 1, 1e-5);
    EXPECT_NEAR(image_to_graph(app, 8000, 6000).X, 4, 1e-5);
    EXPECT_NEAR(image_to_graph(app, 1500, 5000).Y, -10, 1e-4);
    EXPECT_NEAR(image_to_graph(app, 2500, 1000).Y, 30, 1e-4);
    // The sheared y axis keeps x constant along it.
    EXPECT_NEAR(image_to_graph(app, 1500, 5000).X, image_to_graph(app, 2500, 1000).X, 1e-5);
    EXPECT_EQ(app.history.undo_text(), "Undo Axis points");

    // A single undo takes back the whole four-point calibration, since the transform and panel
    // values come back together.
    app.history.undo(app);
    EXPECT_EQ(app.state.transform, before);
    // Index 1 holds the x axis's upper value, "10" in the fixture; after undo it reads that again
    // instead of the typed "4".
    EXPECT_EQ(app.panel.axis_values[1].text, "10");
}

TEST_F(AxisPointsCommandTest, TheBoxRefusesWhatTheAxisCannotTake) {
    event([&] { start_axis_points(app); });
    // A logarithmic x axis accepts only values above 0, which is why "0" and "-3" are refused
    // below.
    app.panel.log_scale[0].value = 1;
    press(2000, 6000);
    const struct {
        const char* text;
        const char* says;
    } refused[] = {{"abc", "not a number"}, {"", "empty"}, {"0", "above 0"}, {"-3", "above 0"}};
    // Each refused text leaves the box open with a fault naming the reason, and the pending mark
    // stays unlabelled.
    for (const auto& r : refused) {
        type(r.text);
        EXPECT_TRUE(app.image_window.axis_points.value_box.visible) << r.text;
        EXPECT_NE(app.image_window.axis_points.value_box.fault.find(r.says), std::string::npos) << r.text;
        EXPECT_EQ(app.image_window.axis_points.marks.back().text, "") << r.text;
    }
    // "10" labels the first point; the second point given the same value is refused because one
    // axis needs two different values, so only two marks exist.
    type("10");
    press(8000, 6000);
    type("10");
    EXPECT_NE(app.image_window.axis_points.value_box.fault.find("different values"), std::string::npos);
    EXPECT_EQ(app.image_window.axis_points.marks.size(), 2u);
}

TEST_F(AxisPointsCommandTest, APressBeforeEnterMovesThePointAndEscapeOrAToolStops) {
    const AxisTransform before = app.state.transform;
    const std::string undo_before = app.history.undo_text();
    event([&] { start_axis_points(app); });
    press(2000, 6000);
    // A second press before any value is typed moves the pending mark instead of adding one.
    press(2100, 6100);  // the value was not typed yet: the point moves
    ASSERT_EQ(app.image_window.axis_points.marks.size(), 1u);
    EXPECT_EQ(app.image_window.axis_points.marks[0].x, 2100);
    type("5");
    // Ending the session leaves the transform and the undo text as they were, so nothing is
    // recorded.
    type("", 27);
    EXPECT_FALSE(axis_points_active(app));
    EXPECT_EQ(app.state.transform, before);
    EXPECT_EQ(app.history.undo_text(), undo_before);

    event([&] { start_axis_points(app); });
    // Choosing a tool also ends the session.
    event([&] { choose_tool(app, Axis); });
    EXPECT_FALSE(axis_points_active(app));
    // The axis tool's handles are its own again: a press on the origin drags it.
    press(2000, 6000);
    // After the session ends, the press goes to the axis tool and leaves no mark.
    EXPECT_TRUE(app.image_window.axis_points.marks.empty());
}

TEST_F(AxisPointsCommandTest, SquareAxesTakeThreePlaces) {
    // With orthogonal on, three places are enough: the second x-axis point at the same image y
    // gives the axis direction.
    app.panel.orthogonal.value = 1;
    event([&] { start_axis_points(app); });
    place(1000, 6500, "0");
    place(9000, 6500, "20");
    // 30 pixels right and 20 up of the first point is within reach, so the mark snaps to x 1000.
    press(1030, 6480);  // within reach of the corner: it takes the corner's place
    EXPECT_EQ(app.image_window.axis_points.marks.back().x, 1000);
    type("0");
    place(5000, 1500, "50");
    EXPECT_FALSE(axis_points_active(app));
    // With 0 at x 1000 and 20 at x 9000, the midpoint 5000 reads 10.
    EXPECT_NEAR(image_to_graph(app, 5000, 6500).X, 10, 1e-5);
    EXPECT_NEAR(image_to_graph(app, 1000, 1500).Y, 50, 1e-4);
    // The square y axis stands straight up from the corner, so X stays 0 along it.
    EXPECT_NEAR(image_to_graph(app, 1000, 1500).X, 0, 1e-5);
}

}  // namespace
}  // namespace kurvex
