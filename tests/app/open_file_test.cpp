/*
 * Checks the recent-files list rules of remember_recent, open_file choosing how to open a name by
 * its extension, open_recent on a file that has gone, and the menus keeping the recent list and
 * the current project. Recent entries are stored as full paths under the work directory. A failed
 * open leaves both the list and the loaded picture unchanged.
 */
#include "app/open_file.h"

#include <gtest/gtest.h>

#include "app/project_file.h"
#include "app/startup.h"
#include "support/work_dir.h"
#include "app/main_window.h"

namespace kurvex {
namespace {

using OpenFileTest = testing::WorkDirTest;
using List = std::vector<std::string>;

TEST(RecentFiles, NewestFirstWithoutRepeatsAndAtMostEight) {
    const struct {
        List before;
        std::string added;
        List after;
    } cases[] = {
        {{}, "/a.png", {"/a.png"}},
        {{"/a.png", "/b.dig"}, "/c.png", {"/c.png", "/a.png", "/b.dig"}},
        {{"/a.png", "/b.dig", "/c.png"}, "/c.png", {"/c.png", "/a.png", "/b.dig"}},
        {{"/a.png", "/b.dig"}, "/x/../a.png", {"/a.png", "/b.dig"}},
        {{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
         "/9",
         {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
        {{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
         "/8",
         {"/8", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
    };
    for (const auto& c : cases) {
        List list = c.before;
        remember_recent(list, c.added);
        EXPECT_EQ(list, c.after) << c.added;
    }
}

TEST_F(OpenFileTest, FilesOpenByKindAndJoinTheRecentList) {
    start_program(app);
    const std::string picture = (dir / "chart ü.png").string();
    platform.pictures["chart ü.png"] = PictureInfo{true, 4800, 3600, {}};
    ASSERT_TRUE(open_file(app, "chart ü.png"));
    EXPECT_EQ(app.state.image_file, "chart ü.png");
    // The upper-case ".DIG" still opens as a project. The list then holds full paths, newest
    // first.
    ASSERT_TRUE(write_project_file(app, "Project ü.DIG"));
    ASSERT_TRUE(open_file(app, "Project ü.DIG"));
    EXPECT_EQ(app.frame.project_file, (dir / "Project ü.DIG").string());
    EXPECT_EQ(app.frame.recent_files, (List{(dir / "Project ü.DIG").string(), picture}));

    // A picture that does not load leaves the name and the list as they were.
    EXPECT_FALSE(open_file(app, "broken.png"));
    EXPECT_EQ(app.state.image_file, "chart ü.png");
    EXPECT_EQ(app.frame.recent_files.size(), 2u);
}

TEST_F(OpenFileTest, AMissingRecentFileSaysSoAndLeavesTheList) {
    start_program(app);
    app.frame.recent_files = {(dir / "gone.dig").string(), (dir / "here.png").string()};
    testing::write_file(dir / "here.png", "");
    platform.pictures[(dir / "here.png").string()] = PictureInfo{true, 4800, 3600, {}};
    platform.messages.clear();

    open_recent(app, (dir / "gone.dig").string());
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "\"" + (dir / "gone.dig").string() + "\" is no longer there; it is taken off the Recent list.");
    EXPECT_EQ(platform.messages[0].title, "Recent");
    // Only the missing entry is removed; the remaining file then opens under its full path.
    EXPECT_EQ(app.frame.recent_files, (List{(dir / "here.png").string()}));

    open_recent(app, (dir / "here.png").string());
    EXPECT_EQ(app.state.image_file, (dir / "here.png").string());
}

TEST_F(OpenFileTest, TheMenusKeepTheRecentListAndTheCurrentProject) {
    start_program(app);
    platform.open_answers = {std::string("a.png")};
    platform.pictures["a.png"] = PictureInfo{true, 4800, 3600, {}};
    menu_load_image(app);
    EXPECT_EQ(platform.open_requests[0].filters.at(0), kPicturesFilter) << "the Pictures filter comes first";
    platform.save_answers = {std::string("p.dig")};
    menu_save_project(app);
    EXPECT_EQ(app.frame.project_file, (dir / "p.dig").string());
    platform.open_answers = {std::string("p.dig")};
    menu_open_project(app);
    // p.dig is listed once, ahead of the picture, after both being saved and being opened.
    EXPECT_EQ(app.frame.recent_files, (List{(dir / "p.dig").string(), (dir / "a.png").string()}));
}

}  // namespace
}  // namespace kurvex
