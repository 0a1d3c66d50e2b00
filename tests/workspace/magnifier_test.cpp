#include "workspace/magnifier.h"

#include "model/units.h"
#include "workspace_fixture.h"
#include "app/main_window.h"

namespace kurvex::testing {
namespace {

// The fixture's box of 8000 x 6000 twips (533 x 400 pixels) shows a picture of 2000 x 1500 own
// pixels: one own pixel is 4 twips across and down.
class MagnifierTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        PictureBox& box = app.image_window.picture;
        box.has_picture = true;
        box.own_width = 2000 * kTwipsPerPixel;
        box.own_height = 1500 * kTwipsPerPixel;
    }
};

TEST_F(MagnifierTest, TheSpotAPressWouldHitSitsUnderTheCrossHairAtFourTimesTheOwnPixels) {
    const auto l = place_loupe(app, 4002, 3001, 300, 200, 800, 600);
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->spot_x, 1000.5);
    EXPECT_DOUBLE_EQ(l->spot_y, 750.25);
    EXPECT_DOUBLE_EQ(l->to_loupe_x(4002), kLoupeSide / 2.0);
    EXPECT_DOUBLE_EQ(l->to_loupe_y(3001), kLoupeSide / 2.0);
    // One own pixel further is four loupe pixels further, whatever the box's scale.
    EXPECT_DOUBLE_EQ(l->to_loupe_x(4006), kLoupeSide / 2.0 + 4);
    EXPECT_DOUBLE_EQ(l->own_to_loupe_y(751.25), kLoupeSide / 2.0 + 4);
    // The whole pixels that show: 20 own pixels each side of the spot, and the ones cut by the edge.
    EXPECT_EQ(l->source, (OwnRect{980, 730, 41, 41}));

    // Zoomed in twice, the same feature is under the pointer at twice the twips: the loupe shows
    // the same own pixels, not twice as many.
    app.image_window.picture.width *= 2;
    app.image_window.picture.height *= 2;
    const auto z = place_loupe(app, 8004, 6002, 300, 200, 800, 600);
    ASSERT_TRUE(z);
    EXPECT_DOUBLE_EQ(z->spot_x, 1000.5);
    EXPECT_EQ(z->source, l->source);
    EXPECT_DOUBLE_EQ(z->to_loupe_x(8012), kLoupeSide / 2.0 + 4);
}

TEST_F(MagnifierTest, APointAddedAtThePointerShowsAtTheCrossHair) {
    choose_tool(app, AddControl);
    press(4321, 2987);
    ASSERT_EQ(app.state.last_control, 0);
    const auto l = place_loupe(app, 4321, 2987, 300, 200, 800, 600);
    ASSERT_TRUE(l);
    const Shape& marker = app.image_window.control_markers[0];
    ASSERT_GT(marker.width, 0);
    EXPECT_NEAR(l->to_loupe_x(marker.left + marker.width / 2), kLoupeSide / 2.0, 0.5);
    EXPECT_NEAR(l->to_loupe_y(marker.top + marker.height / 2), kLoupeSide / 2.0, 0.5);
}

TEST_F(MagnifierTest, TheLoupeMovesOutOfTheWayAtTheEdgesOfTheVisiblePart) {
    const struct {
        int x, y, w, h;
        int left, top;
    } cases[] = {
        {100, 100, 800, 600, 120, 120},  // below right of the pointer
        {700, 100, 800, 600, 520, 120},  // at the right edge: left of it
        {100, 500, 800, 600, 120, 320},  // at the bottom: above it
        {700, 500, 800, 600, 520, 320},  // in the corner: above left
        {621, 421, 800, 600, 441, 241},  // one pixel short of fitting after it
        {620, 420, 800, 600, 640, 440},  // just fits after it
        {30, 30, 150, 150, 0, 0},        // too small a window on both sides: inside it, from the far side
        {120, 120, 150, 150, 0, 0},
    };
    for (const auto& c : cases) {
        const auto l = place_loupe(app, 4000, 3000, c.x, c.y, c.w, c.h);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(l->top, c.top) << c.x << "," << c.y;
    }
}

TEST_F(MagnifierTest, AtAndBeyondThePicturesEdgesOnlyItsOwnPixelsAreRead) {
    auto l = place_loupe(app, 8, 4, 10, 10, 800, 600);  // own pixel (2, 1)
    ASSERT_TRUE(l);
    EXPECT_EQ(l->source, (OwnRect{0, 0, 22, 21}));
    l = place_loupe(app, 7999, 5999, 10, 10, 800, 600);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->source, (OwnRect{1979, 1479, 21, 21}));
    l = place_loupe(app, -400, 3000, 10, 10, 800, 600);  // 100 own pixels left of the picture
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->source.empty());

    app.image_window.picture.has_picture = false;
    EXPECT_FALSE(place_loupe(app, 4000, 3000, 10, 10, 800, 600));
}

TEST_F(MagnifierTest, TheMenuItemTurnsTheLoupeOnAndOff) {
    EXPECT_FALSE(app.frame.magnifier_checked);
    menu_view_magnifier(app);
    EXPECT_TRUE(app.frame.magnifier_checked);
    menu_view_magnifier(app);
    EXPECT_FALSE(app.frame.magnifier_checked);
}

}  // namespace
}  // namespace kurvex::testing
