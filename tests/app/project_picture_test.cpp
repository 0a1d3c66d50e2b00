// A project finds its picture when it was moved with it, or is opened from another working
// folder, and otherwise lets the user locate it; the file keeps the name it stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/project_file.h"
#include "app/startup.h"
#include "support/work_dir.h"
#include "app/main_window.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class ProjectPictureTest : public testing::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        start_program(app, StartOptions{.banner = false, .preferences_file = false});
    }

    // A project at `project` naming `picture` as its picture, written where it was made.
    std::string make_project(const fs::path& project, const std::string& picture) {
        testing::FakePlatform maker_platform;
        App maker(maker_platform, maker_platform);
        start_program(maker, StartOptions{.banner = false, .preferences_file = false});
        maker.state.image_file = picture;
        if (project.has_parent_path()) fs::create_directories(project.parent_path());
        EXPECT_TRUE(write_project_file(maker, project.string()));
        return read_file(project);
    }
    // A picture file on disk that the platform can show.
    void put_picture(const fs::path& where) {
        fs::create_directories(where.parent_path());
        write_file(where, "pixels");
        platform.pictures[where.string()] = PictureInfo{true, 4800, 3600, {}};
    }
    // Opened, shown, and saved back to the same bytes.
    void expect_opens_with(const fs::path& project, const std::string& stored, const fs::path& shown) {
        const std::string bytes = read_file(project);
        platform.messages.clear();
        platform.open_requests.clear();
        ASSERT_TRUE(read_project_file(app, project.string()));
        EXPECT_TRUE(platform.messages.empty());
        EXPECT_TRUE(platform.open_requests.empty()) << "no need to ask where the picture is";
        EXPECT_TRUE(app.image_window.picture.has_picture);
        EXPECT_EQ(platform.loaded.back(), shown.string());
        EXPECT_EQ(app.image_window.caption.caption.rfind(shown.string() + " ", 0), 0u);
        EXPECT_EQ(app.state.image_file, stored);
        ASSERT_TRUE(write_project_file(app, project.string()));
        EXPECT_EQ(read_file(project), bytes);
    }
};

TEST_F(ProjectPictureTest, FromAnotherWorkingFolderThePictureIsFoundBesideTheProject) {
    // Named relative to the project's folder, and named relative to the folder it was made from.
    make_project(dir / "work" / "p.dig", "scans/chart.png");
    put_picture(dir / "work" / "scans" / "chart.png");
    make_project(dir / "work" / "q.dig", "work/q.png");
    put_picture(dir / "work" / "q.png");
    fs::create_directories(dir / "elsewhere");
    fs::current_path(dir / "elsewhere");
    expect_opens_with(dir / "work" / "p.dig", "scans/chart.png", dir / "work" / "scans" / "chart.png");
    expect_opens_with(dir / "work" / "q.dig", "work/q.png", dir / "work" / "q.png");
    // A relative project name works from its own folder too.
    fs::current_path(dir / "work");
    make_project("r.dig", "work/q.png");
    platform.pictures["q.png"] = PictureInfo{true, 4800, 3600, {}};
    expect_opens_with("r.dig", "work/q.png", "q.png");
}

TEST_F(ProjectPictureTest, AMovedFolderFindsThePictureByItsName) {
    make_project(dir / "moved" / "p.dig", "/old/place/charts/chart.png");
    put_picture(dir / "moved" / "chart.png");
    expect_opens_with(dir / "moved" / "p.dig", "/old/place/charts/chart.png", dir / "moved" / "chart.png");
}

TEST_F(ProjectPictureTest, APictureFoundNowhereCanBeLocated) {
    const fs::path project = dir / "p.dig";
    make_project(project, "/old/place/chart.png");
    put_picture(dir / "new place" / "chart.png");
    platform.open_answers = {(dir / "new place" / "chart.png").string()};
    ASSERT_TRUE(read_project_file(app, project.string()));
    ASSERT_EQ(platform.open_requests.size(), 1u);
    EXPECT_EQ(platform.open_requests[0].title, "Locate the picture \"chart.png\"");
    EXPECT_EQ(platform.open_requests[0].file_name, "chart.png");
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(app.image_window.picture.has_picture);
    // The user chose another file: a save names it.
    EXPECT_EQ(app.state.image_file, (dir / "new place" / "chart.png").string());
    ASSERT_TRUE(write_project_file(app, project.string()));
    EXPECT_NE(
        read_file(project).find("[image file]\r\n" + (dir / "new place" / "chart.png").string() + "\r\n"),
        std::string::npos);

    // Not located: the project opens without a picture, and keeps the name it stored.
    const std::string bytes = make_project(project, "/old/place/chart.png");
    ASSERT_TRUE(show_picture(app, (dir / "new place" / "chart.png").string()));
    platform.messages.clear();
    ASSERT_TRUE(read_project_file(app, project.string()));
    EXPECT_FALSE(app.image_window.picture.has_picture);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "The picture \"/old/place/chart.png\" is not there, nor beside the project: the project opens "
              "without a picture, and keeps the picture's name.");
    ASSERT_TRUE(write_project_file(app, project.string()));
    EXPECT_EQ(read_file(project), bytes);
}

TEST_F(ProjectPictureTest, TheSampleProjectOpensFromAnyWorkingFolder) {
    const fs::path examples = fs::path(KURVEX_SOURCE_DIR) / "examples";
    const fs::path chart = examples / "sample-chart.jpg";
    ASSERT_TRUE(fs::exists(chart));
    platform.pictures[chart.string()] = PictureInfo{true, 9600, 7200, {}};
    ASSERT_TRUE(read_project_file(app, (examples / "sample.dig").string()));  // from a temporary folder
    EXPECT_TRUE(platform.messages.empty());
    EXPECT_TRUE(app.image_window.picture.has_picture);
    EXPECT_EQ(platform.loaded.back(), chart.string());
    EXPECT_EQ(app.state.image_file, "examples/sample-chart.jpg");
}

}  // namespace
}  // namespace kurvex
