/*
 * Drives the curve settings handlers on an App built over a fake platform, then checks the state,
 * the panel controls and the drawn segments they leave. Each handler takes only the app and reads
 * its input from the panel, so each test first sets a box's text, a scroll position or a list
 * index and then calls the matching handler. The fixture's put loads a set of control points
 * before a curve is chosen. Tension is checked in both directions: typed text is clamped and
 * mirrored in the scroll bar, and a scroll position is written back into the box.
 */
#include "app/curve_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/curve_test_points.h"
#include "workspace/curve_driver.h"
#include "support/fake_platform.h"

namespace kurvex {
namespace {

// Members are initialized in declaration order, so platform exists before app's initializer passes
// it twice.
class CurveSettings : public ::testing::Test {
protected:
    testing::FakePlatform platform;
    App app{platform, platform};

    // Copies each point into the state's control arrays by index, then sets last_control from
    // p.last(), so the handlers treat these points as the current set.
    void put(const testing::ControlPoints& p) {
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            app.state.control_x[i] = p.x[i];
            app.state.control_y[i] = p.y[i];
        }
        app.state.last_control = p.last();
    }
    PanelForm& panel() { return app.panel; }
};

// The scroll position is ten times the tension, rounded: "100." gives 1000 and "10.5" gives 105.
// Values below 0.1 ("0.05", "-7") and text with no leading number ("abc", "") give 0.1, and "250"
// gives the ceiling 100. Leading spaces and trailing letters are ignored, so "  42.5xyz" reads
// 42.5.
TEST_F(CurveSettings, TensionTextIsReadClampedAndMirroredInTheScrollBar) {
    struct Case {
        const char* text;
        double tension;
        int position;
    };
    // The cases run in order on one app, and the last depends on that: "1e400" expects 42.5 only
    // because the case before it set that value.
    const Case cases[] = {
        {".1", 0.1, 1},           {"10.", 10, 100},         {"10.5", 10.5, 105},
        {"100.", 100, 1000},      {"3.14159", 3.14159, 31},  // the tension keeps every digit, the bar rounds
        {"0.25", 0.25, 2},                                   // 2.5 rounds to the even neighbour
        {"0.45", 0.45, 4},        {"abc", 0.1, 1},          {"", 0.1, 1},
        {"0.05", 0.1, 1},         {"-7", 0.1, 1},           {"250", 100, 1000},
        {"  42.5xyz", 42.5, 425},
        {"1e400", 42.5, 425},  // too large to convert: the tension stays as it was
    };
    for (const Case& c : cases) {
        panel().tension_box.text = c.text;
        tension_typed(app);
        EXPECT_DOUBLE_EQ(app.state.tension, c.tension) << '"' << c.text << '"';
        EXPECT_EQ(panel().tension_scroll.value, c.position) << '"' << c.text << '"';
        EXPECT_EQ(panel().tension_box.text, c.text);  // the box keeps what was typed
    }
}

// The reverse direction: position 105 gives 10.5 and 31 gives 3.1. The box is seeded with junk so
// the check proves tension_scrolled overwrites it. The expected text drops a leading zero and
// keeps a trailing point on whole numbers, as ".1" and "10." show.
TEST_F(CurveSettings, ScrollBarSetsTheTensionAndWritesTheBox) {
    struct Case {
        int position;
        const char* text;
        double tension;
    };
    for (const Case c : {Case{1, ".1", 0.1}, Case{100, "10.", 10}, Case{105, "10.5", 10.5},
                         Case{1000, "100.", 100}, Case{31, "3.1", 3.1}}) {
        panel().tension_scroll.value = c.position;
        panel().tension_box.text = "junk";
        tension_scrolled(app);
        EXPECT_EQ(panel().tension_box.text, c.text) << c.position;
        EXPECT_DOUBLE_EQ(app.state.tension, c.tension) << c.position;
        EXPECT_EQ(panel().tension_scroll.value, c.position);  // read back through the box unchanged
    }
}

// at_ten records the tension spline at the tension a fresh app starts with. Typing 100 must change
// the drawing, and scroll position 100, which is tension 10, must give back the first drawing
// segment for segment.
TEST_F(CurveSettings, TensionChangesRedrawTheCurve) {
    put(testing::zigzag(4));
    panel().curve_kinds.list_index = TensionSpline;
    curve_kind_chosen(app);
    // Kept by value, because the handlers called below replace drawing.
    const std::vector<Segment> at_ten = app.image_window.picture.drawing;
    ASSERT_FALSE(at_ten.empty());

    panel().tension_box.text = "100";
    tension_typed(app);
    EXPECT_NE(app.image_window.picture.drawing, at_ten);

    panel().tension_scroll.value = 100;
    tension_scrolled(app);
    EXPECT_EQ(app.image_window.picture.drawing, at_ten);
}

// The rows run in order on one app, so each row checks what the kind leaves behind after the kind
// before it. After the tension spline, the cubic hides the box but leaves it enabled, and it hides
// the caption but leaves its text as Tension. The last row repeats the first, showing the
// B-spline's controls come back.
TEST_F(CurveSettings, CurveKindShowsItsOwnControls) {
    struct Case {
        int kind;
        bool list, text, text_enabled, scroll, label;
        const char* caption;
    };
    const Case cases[] = {
        {BSpline, true, false, false, false, true, "Order"},
        {TensionSpline, false, true, true, true, true, "Tension"},
        {CubicSpline, false, false, true, false, false, "Tension"},  // the cubic leaves the box's state alone
        {BSpline, true, false, false, false, true, "Order"},
    };
    for (const Case& c : cases) {
        panel().curve_kinds.list_index = c.kind;
        curve_kind_chosen(app);
        EXPECT_EQ(app.state.curve_kind, c.kind);
        EXPECT_EQ(panel().bspline_orders.visible, c.list) << c.kind;
        EXPECT_EQ(panel().tension_box.visible, c.text) << c.kind;
        EXPECT_EQ(panel().tension_box.enabled, c.text_enabled) << c.kind;
        EXPECT_EQ(panel().tension_scroll.visible, c.scroll) << c.kind;
        EXPECT_EQ(panel().setting_caption.visible, c.label) << c.kind;
        EXPECT_EQ(panel().setting_caption.caption, c.caption) << c.kind;
    }
}

TEST_F(CurveSettings, ChoosingAKindRegeneratesTheCurve) {
    put(testing::zigzag(3));
    // Reads the state on every call, so it sees the curve that each choice regenerates.
    const auto middle = [&] { return std::pair{app.state.curve_x[25], app.state.curve_y[25]}; };
    panel().curve_kinds.list_index = CubicSpline;
    curve_kind_chosen(app);
    // With three control points, the cubic spline's sample 25 must equal the middle control point
    // exactly, with no tolerance.
    EXPECT_EQ(middle(), (std::pair<double, double>{app.state.control_x[1], app.state.control_y[1]}));

    panel().curve_kinds.list_index = BSpline;
    curve_kind_chosen(app);
    EXPECT_DOUBLE_EQ(app.state.curve_x[25], app.state.control_x[0] / 4.0 + app.state.control_x[1] / 2.0 +
                                                app.state.control_x[2] / 4.0);
    EXPECT_FALSE(app.image_window.picture.drawing.empty());
}

// The list runs from last_control down to 0, so last_control 3 offers four entries and -1 offers
// none. Before each call the list is seeded with a stale item and index 0, which shows the list is
// replaced and the selection reset to -1. The 40 case checks the count of 41 and both ends.
TEST_F(CurveSettings, OrderListOffersEveryOrderFromTheTop) {
    struct Case {
        int last_control;
        std::vector<std::string> items;
    };
    for (const Case& c : {Case{-1, {}}, Case{0, {"0"}}, Case{3, {"3", "2", "1", "0"}}}) {
        app.state.last_control = c.last_control;
        panel().bspline_orders.items = {"stale"};
        panel().bspline_orders.list_index = 0;
        fill_order_list(app);
        EXPECT_EQ(panel().bspline_orders.items, c.items);
        EXPECT_EQ(panel().bspline_orders.list_index, -1);
    }
    app.state.last_control = 40;
    fill_order_list(app);
    ASSERT_EQ(panel().bspline_orders.items.size(), 41u);
    EXPECT_EQ(panel().bspline_orders.items.front(), "40");
    EXPECT_EQ(panel().bspline_orders.items.back(), "0");
}

TEST_F(CurveSettings, PickingAnOrderDrawsThatOrder) {
    put(testing::zigzag(6));
    fill_order_list(app);
    panel().curve_kinds.list_index = BSpline;
    curve_kind_chosen(app);
    EXPECT_EQ(app.state.bspline_order, 6);  // nothing selected: the number of control points

    panel().bspline_orders.list_index = 3;
    // Six points give last_control 5 and a list reading 5 down to 0, so index 3 is the entry "2".
    // That is why the samples below must lie on the control polygon.
    bspline_order_chosen(app);
    EXPECT_EQ(std::to_string(app.state.bspline_order), panel().bspline_orders.items[3]);
    // Order 2 is the polyline: every sample lies on it.
    const testing::ControlPoints p = testing::zigzag(6);
    for (int i = 0; i <= 66; ++i)
        EXPECT_LT(testing::distance_to_polyline(app.state.curve_x[i], app.state.curve_y[i], p), 1e-6) << i;
}

// The order hint appends last_control to fixed text. The pairs pin the exact output for 12, 0 and
// -1, and the tension hint is fixed.
TEST_F(CurveSettings, Hints) {
    for (const auto& [last, hint] :
         {std::pair{12, "Order of B-spline from 1 to 12"}, std::pair{0, "Order of B-spline from 1 to "},
          std::pair{-1, "Order of B-spline from 1 to -1"}}) {
        app.state.last_control = last;
        bspline_orders_hovered(app);
        EXPECT_EQ(panel().hint_box.text, hint);
    }
    tension_box_hovered(app);
    EXPECT_EQ(panel().hint_box.text, "Tension parameter from 0.1 to 100");
}

}  // namespace
}  // namespace kurvex
