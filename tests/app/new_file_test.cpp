/*
 * Checks paste_image and pdf_page_picture_path. A paste writes the clipboard bytes to a file named
 * "pasted-" plus the date and time digits, placed beside the current project or in the working
 * directory when there is none. When that name is taken, a numeric suffix starting at -2 is added.
 * An empty clipboard and a folder that cannot be written are each reported with one message and
 * write nothing.
 */
#include "app/new_file.h"

#include <gtest/gtest.h>

#include "app/project_file.h"
#include "app/startup.h"
#include "support/work_dir.h"
#include "app/open_file.h"

namespace kurvex {
namespace {

using NewFileTest = testing::WorkDirTest;
namespace fs = std::filesystem;

TEST_F(NewFileTest, PasteWritesANewNameBesideTheProjectAndLoadsIt) {
    start_program(app);
    const DateTime when{2026, 12, 13, 14, 25, 1};
    // The folder name holds a space and a non-ASCII letter, so path handling is tested with both.
    const fs::path folder = dir / "my charts ü";
    fs::create_directories(folder);
    app.frame.project_file = (folder / "paper.dig").string();
    // The first name is taken, so is the second: the paste takes the third and leaves both alone.
    testing::write_file(folder / "pasted-20261213-142501.png", "old");
    testing::write_file(folder / "pasted-20261213-142501-2.png", "older");
    const std::string expected = (folder / "pasted-20261213-142501-3.png").string();
    // Registered with the fake platform so the load after writing succeeds at the third name.
    platform.pictures[expected] = PictureInfo{true, 1500, 1500, {}};

    ASSERT_TRUE(paste_image(app, "PNG bytes", when));
    EXPECT_EQ(testing::read_file(expected), "PNG bytes");
    EXPECT_EQ(testing::read_file(folder / "pasted-20261213-142501.png"), "old");
    EXPECT_EQ(testing::read_file(folder / "pasted-20261213-142501-2.png"), "older");
    EXPECT_EQ(app.state.image_file, expected);
    EXPECT_EQ(app.frame.recent_files.front(), expected);
}

TEST_F(NewFileTest, WithoutAProjectThePasteGoesToTheWorkingDirectory) {
    start_program(app);
    const std::string expected = (dir / "pasted-20270102-030405.png").string();
    platform.pictures[expected] = PictureInfo{true, 1500, 1500, {}};
    EXPECT_TRUE(paste_image(app, "x", {2027, 1, 2, 3, 4, 5}));
    EXPECT_EQ(app.state.image_file, expected);

    platform.messages.clear();
    // The empty string stands for a clipboard without a picture: false, one message, and no file
    // at the next second's name.
    EXPECT_FALSE(paste_image(app, "", {2027, 1, 2, 3, 4, 6}));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, "The clipboard holds no picture to paste.");
    EXPECT_FALSE(fs::exists(dir / "pasted-20270102-030406.png"));
}

TEST_F(NewFileTest, AFolderThatCannotBeWrittenIsReported) {
    start_program(app);
    // The project's folder does not exist, so the paste cannot write beside it.
    app.frame.project_file = (dir / "gone" / "p.dig").string();
    platform.messages.clear();
    EXPECT_FALSE(paste_image(app, "x", {}));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_NE(platform.messages[0].text.find("could not be written"), std::string::npos);
}

TEST(PdfPagePicture, NamesThePageAndResolutionBesideThePdf) {
    // Only the final ".pdf" is replaced. Earlier dots and the folder stay, and
    // "-p<page>-<dpi>dpi.png" is appended.
    EXPECT_EQ(pdf_page_picture_path("/papers/a paper ü.v2.pdf", 3, 300),
              "/papers/a paper ü.v2-p3-300dpi.png");
    EXPECT_EQ(pdf_page_picture_path("paper.pdf", 12, 150), "paper-p12-150dpi.png");
}

}  // namespace
}  // namespace kurvex
