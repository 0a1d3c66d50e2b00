/*
 * Tests for reading, repairing and writing the preferences file, which holds six colours and six
 * switches. It also covers the Preferences window's colour choice, OK, Cancel and Save. The
 * fixture copies the committed draw colours into the window's swatches so the window starts in
 * step with the state. switches and set_switches read and write the six switch values.
 * kDefaultFile is the exact text written: six CRLF lines of 19 characters, each a colour and then
 * a switch, with the switch at offset 15. The line offsets used below rely on that layout.
 */
#include "support/points.h"
#include "app/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <array>
#include <string>

#include "support/work_dir.h"

namespace kurvex {
namespace {

using testing::read_file;
using testing::write_file;

const std::string kDefaultFile =
    " 32768         1 \r\n"
    " 255           1 \r\n"
    " 32768         1 \r\n"
    " 16711680      1 \r\n"
    " 32896         1 \r\n"
    " 255           1 \r\n";

constexpr std::array<Color, 6> kDefaults{32768, 255, 32768, 16711680, 32896, 255};

class PreferencesTest : public testing::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        // Swatches hold the pending colours and draw_colors the committed ones; OK copies the
        // first into the second.
        for (int i = 0; i < 6; ++i) app.prefs_window.swatches[i].fill_color = app.state.draw_colors[i];
    }
    std::array<int, 6> switches() const {
        std::array<int, 6> v{};
        for (int i = 0; i < 6; ++i) v[i] = app.prefs_window.switches[i].value;
        return v;
    }
    void set_switches(const std::array<int, 6>& v) {
        for (int i = 0; i < 6; ++i) app.prefs_window.switches[i].value = v[i];
    }
};

TEST_F(PreferencesTest, FirstStartCreatesTheDefaultFile) {
    // No file exists yet, so the defaults are applied and written.
    load_startup_preferences(app);
    EXPECT_EQ(read_file("kurvex.cfg"), kDefaultFile);
    EXPECT_EQ(app.state.draw_colors, kDefaults);
    EXPECT_EQ(switches(), (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PreferencesTest, ReadsOrRepairsTheStartupFile) {
    struct Case {
        const char* name;
        std::string file;
        std::array<Color, 6> colors;
        std::array<int, 6> switches;  // before: all on
        bool rewritten;
    };
    const Case cases[] = {
        {"twelve numbers on one line",
         "1,0,2,1,3,2,4,0,5,1,16777215,0",
         {1, 2, 3, 4, 5, 16777215},
         {0, 1, 2, 0, 1, 0},
         false},
        {"numbers spread over lines, rest ignored",
         " 10 \r\n 0 20\n0\r\n30 0 40 0 50 0 60 0 garbage\n",
         {10, 20, 30, 40, 50, 60},
         {0, 0, 0, 0, 0, 0},
         false},
        {"five lines", kDefaultFile.substr(0, 5 * 19).replace(0, 6, "    77").replace(15, 1, "0"), kDefaults,
         {0, 1, 1, 1, 1, 1}, true},
        {"switch not 0, 1 or 2", "1 0 2 0 3 3 4 0 5 0 6 0", kDefaults, {0, 0, 1, 1, 1, 1}, true},
        {"switch not a number", "1 0 2 x 3 0 4 0 5 0 6 0", kDefaults, {0, 1, 1, 1, 1, 1}, true},
        // A damaged colour gives the default colours, but the switches the file gives still count.
        {"colour above 16777215", "1 0 16777216 0 3 0 4 2 5 0 6 0", kDefaults, {0, 0, 0, 2, 0, 0}, true},
        {"negative colour", "1 0 2 0 3 0 4 0 5 0 -1 0", kDefaults, {0, 0, 0, 0, 0, 0}, true},
        {"colour not a number", "1 0 red 0", kDefaults, {0, 0, 1, 1, 1, 1}, true},
        {"empty file", "", kDefaults, {1, 1, 1, 1, 1, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_switches({1, 1, 1, 1, 1, 1});
        app.state.draw_colors = {9, 9, 9, 9, 9, 9};
        write_file("kurvex.cfg", c.file);
        load_startup_preferences(app);
        EXPECT_EQ(app.state.draw_colors, c.colors);
        EXPECT_EQ(switches(), c.switches);
        // A repaired file holds the default colours and the switches as they now stand.
        std::string repaired = kDefaultFile;
        // Each switch digit sits at offset 15 of its 19-character line.
        for (int i = 0; i < 6; ++i) repaired[i * 19 + 15] = static_cast<char>('0' + c.switches[i]);
        EXPECT_EQ(read_file("kurvex.cfg"), c.rewritten ? repaired : c.file);
    }
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(PreferencesTest, ALargeFileIsReadOnlyAsFarAsItsTwelveNumbers) {
    // The twelve numbers come first, so the 10 MiB that follow are never read, and the file is not
    // rewritten.
    write_file("kurvex.cfg", kDefaultFile + std::string(10 << 20, 'x'));
    load_startup_preferences(app);
    EXPECT_EQ(app.state.draw_colors, kDefaults);
    EXPECT_EQ(read_file("kurvex.cfg").size(), kDefaultFile.size() + (10 << 20));  // no repair

    // A single number after the spaces is not enough, so the file is rebuilt. The switches stay
    // all on from the previous step, which gives exactly the default text.
    write_file("kurvex.cfg", std::string(10 << 20, ' ') + "1");
    load_startup_preferences(app);
    EXPECT_EQ(read_file("kurvex.cfg"), kDefaultFile);
}

TEST_F(PreferencesTest, SetColorChangesOnlyThePendingSwatch) {
    // The first dialog picks a colour and the second is cancelled.
    platform.color_answers = {std::optional<Color>(0x123456), std::nullopt};
    choose_preference_color(app, 3);
    choose_preference_color(app, 4);  // cancelled: the swatch keeps its colour
    // Each dialog opens on the swatch's current colour.
    EXPECT_EQ(platform.color_requests, (std::vector<Color>{kDefaults[3], kDefaults[4]}));
    EXPECT_EQ(app.prefs_window.swatches[3].fill_color, 0x123456u);
    EXPECT_EQ(app.prefs_window.swatches[4].fill_color, kDefaults[4]);
    // Nothing is committed until OK.
    EXPECT_EQ(app.state.draw_colors, kDefaults);
}

TEST_F(PreferencesTest, OkCommitsAndAppliesTheColoursAndSwitches) {
    app.state.last_control = 1;
    testing::set_points(app, {{0, 0}, {0, 0}});
    app.state.control_markers_shown = true;  // so the closing Redrw leaves the markers alone
    for (int i = 0; i < 6; ++i) app.prefs_window.swatches[i].fill_color = 100 + i;
    set_switches({1, 0, 1, 1, 0, 2});
    app.image_window.control_markers[0].visible = app.image_window.control_markers[1].visible = true;
    app.prefs_window.window.visible = true;

    preferences_ok(app);
    EXPECT_EQ(app.state.draw_colors, (std::array<Color, 6>{100, 101, 102, 103, 104, 105}));
    EXPECT_FALSE(app.image_window.control_markers[1].visible);
    // The new colour reaches control markers beyond those in use, here marker 40.
    EXPECT_EQ(app.image_window.control_markers[40].border_color, 101u);
    EXPECT_EQ(testing::point_count(app), 2u);
    EXPECT_FALSE(testing::point(app, 2).marker_hidden);  // the switch is on
    EXPECT_EQ(series_look(app, 0).color, 100u);
    EXPECT_EQ(app.image_window.ruler.color, 104u);
    EXPECT_FALSE(app.image_window.ruler.visible);
    EXPECT_EQ(app.image_window.y_axis.color, 105u);
    EXPECT_TRUE(app.image_window.x_axis.visible);  // the dimmed 2 counts as on
    EXPECT_FALSE(app.prefs_window.window.visible);
}

TEST_F(PreferencesTest, CancelRestoresTheSwatchesButKeepsChangedSwitches) {
    app.prefs_window.swatches[2].fill_color = 0xABCDEF;
    app.prefs_window.switches[kPrefCurve].value = 0;
    app.prefs_window.window.visible = true;
    preferences_cancel(app);
    // The swatch is reset from the committed colours, while the switch keeps its new value.
    EXPECT_EQ(app.prefs_window.swatches[2].fill_color, kDefaults[2]);
    EXPECT_EQ(app.state.draw_colors, kDefaults);
    EXPECT_EQ(app.prefs_window.switches[kPrefCurve].value, 0);
    EXPECT_FALSE(app.prefs_window.window.visible);
}

TEST_F(PreferencesTest, SaveWritesTheCommittedColoursAndLeavesSwatchesPending) {
    app.prefs_window.swatches[0].fill_color = 0xABCDEF;
    app.prefs_window.switches[kPrefRuler].value = 0;
    preferences_save(app);
    // The committed colours and current switches are written to dig.cfg, not to kurvex.cfg. The
    // ruler switch is the fifth, so its 0 lands at offset 4 * 19 + 15.
    EXPECT_EQ(read_file("dig.cfg"), std::string(kDefaultFile).replace(4 * 19 + 15, 1, "0"));
    EXPECT_FALSE(std::filesystem::exists("kurvex.cfg"));
    EXPECT_EQ(app.prefs_window.swatches[0].fill_color, 0xABCDEFu);
    EXPECT_EQ(app.state.draw_colors, kDefaults);

    // Reopening the window keeps the pending swatch, so the following OK commits it.
    menu_view_preferences(app);
    EXPECT_TRUE(app.prefs_window.window.visible);
    preferences_ok(app);
    EXPECT_EQ(app.state.draw_colors[0], 0xABCDEFu);
}

TEST_F(PreferencesTest, ClosingRunsRedrwWhichShowsControlMarkersOnlyTheFirstTime) {
    app.state.last_control = 2;
    for (int i = 0; i < 3; ++i) {
        app.state.control_x[i] = 100.0f * i;
        app.state.control_y[i] = 50.0f * (i % 2);
    }
    app.prefs_window.switches[kPrefControl].value = 0;

    preferences_ok(app);  // OK hides them, the closing Redrw shows them again
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(app.image_window.control_markers[i].visible) << i;
    EXPECT_FALSE(app.image_window.picture.drawing.empty());

    // The first redraw has already run, and the switch is off, so this time the markers stay
    // hidden.
    preferences_ok(app);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(app.image_window.control_markers[i].visible) << i;
}

TEST_F(PreferencesTest, FailedWritesAreReportedAndKeepTheOldFile) {
    struct Case {
        const char* file;
        void (*act)(App&);
    };
    const Case cases[] = {
        {"dig.cfg", [](App& a) { preferences_save(a); }},
        {"kurvex.cfg", [](App& a) { load_startup_preferences(a); }},  // a damaged file is rebuilt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        platform.messages.clear();
        write_file(c.file, "bad");
        {
            // Ten bytes is less than any rebuilt file, so every write fails.
            testing::FileSizeLimit full_disk(10);
            c.act(app);
        }
        EXPECT_EQ(read_file(c.file), "bad");
        ASSERT_EQ(platform.messages.size(), 1u);
        // Both failures report under the title "Preference", and the message names the absolute
        // path in quotes.
        EXPECT_EQ(platform.messages[0].title, "Preference");
        EXPECT_NE(platform.messages[0].text.find((std::filesystem::current_path() / c.file).string() + "\""), std::string::npos);
    }
}

}  // namespace
}  // namespace kurvex
