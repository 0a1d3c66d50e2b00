/*
 * Drives load_pdf_page through FakePdf, a PdfPort whose page count, page choice and replace answer
 * each test sets, and which counts renders. SetUp starts the program, writes a PDF file into a
 * folder with a non-ASCII name, and registers a picture entry with the platform under the name the
 * chosen page is rendered to. The tests check which questions are asked, what is written beside
 * the PDF, and the app state, messages and undo history afterwards.
 */
#include "files/pdf_page.h"

#include <gtest/gtest.h>

#include "state/startup.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;

// page_count reports a missing file with the reason the message then quotes; ask_replace records
// every picture it is asked about. render_png returns text naming the page and dpi, which the
// tests read back out of the picture file.
struct FakePdf : PdfPort {
    int pages = 4;
    std::optional<PdfPageChoice> choice = PdfPageChoice{3, 300};
    ReplaceAnswer answer = ReplaceAnswer::Cancel;
    std::vector<std::string> asked_replace;
    int renders = 0;

    std::optional<int> page_count(const std::string& pdf, std::string& error) override {
        if (!fs::exists(pdf)) {
            error = "it does not exist";
            return std::nullopt;
        }
        return pages;
    }
    std::optional<PdfPageChoice> ask_page(const std::string&, int) override { return choice; }
    ReplaceAnswer ask_replace(const std::string& picture) override {
        asked_replace.push_back(picture);
        return answer;
    }
    std::string render_png(const std::string&, int page, int dpi, std::string&) override {
        ++renders;
        return "page " + std::to_string(page) + " at " + std::to_string(dpi);
    }
};

class PdfPageTest : public testing::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        start_program(app);
        fs::create_directories(dir / "papers ü");
        testing::write_file(pdf, "%PDF");
        platform.pictures[picture] = PictureInfo{true, 9000, 12000, {}};
    }
    const std::string pdf = (dir / "papers ü" / "paper.pdf").string();
    const std::string picture = (dir / "papers ü" / "paper-p3-300dpi.png").string();
    FakePdf port;
};

TEST_F(PdfPageTest, RendersThePageBesideThePdfAndLoadsIt) {
    // With no path passed, load_pdf_page asks the open dialog, and the platform hands back this
    // answer.
    platform.open_answers = {pdf};
    ASSERT_TRUE(load_pdf_page(app, port));
    EXPECT_EQ(platform.open_requests[0].title, "Load PDF page");
    EXPECT_EQ(testing::read_file(picture), "page 3 at 300");
    EXPECT_EQ(app.state.image_file, picture);
    EXPECT_TRUE(port.asked_replace.empty());
}

TEST_F(PdfPageTest, AnExistingPictureIsReplacedOnlyWhenTheUserSays) {
    testing::write_file(picture, "mine");
    port.answer = ReplaceAnswer::Cancel;
    // Cancel writes nothing, UseExisting loads the old file without rendering, and only Replace
    // overwrites it.
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(testing::read_file(picture), "mine");

    port.answer = ReplaceAnswer::UseExisting;
    EXPECT_TRUE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(testing::read_file(picture), "mine");
    EXPECT_EQ(port.renders, 0);
    EXPECT_EQ(app.state.image_file, picture);

    port.answer = ReplaceAnswer::Replace;
    EXPECT_TRUE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(testing::read_file(picture), "page 3 at 300");
    // Each of the three calls asked exactly once.
    EXPECT_EQ(port.asked_replace, (std::vector<std::string>(3, picture)));
}

TEST_F(PdfPageTest, UnreadablePdfsAndPagesThatAreNotThereAreReported) {
    platform.messages.clear();
    EXPECT_FALSE(load_pdf_page(app, port, (dir / "absent.pdf").string()));
    port.choice = PdfPageChoice{5, 300};
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].text,
              "The PDF \"" + (dir / "absent.pdf").string() + "\" cannot be read: it does not exist.");
    EXPECT_EQ(platform.messages[1].text, "The PDF \"" + pdf + "\" has no page 5.");
    port.choice = std::nullopt;  // cancelled
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(port.renders, 0);
    EXPECT_FALSE(fs::exists(picture));
}

// A page comes in as any picture does: no question, one undoable step, the document unsaved.
TEST_F(PdfPageTest, APageLoadedIsOneUndoableStepThatLeavesTheDocumentUnsaved) {
    ASSERT_FALSE(app.history.modified());
    // A Cancel is queued in case a save question comes; save_questions staying empty shows none
    // was asked.
    platform.save_question_answers = {SaveAnswer::Cancel};
    ASSERT_TRUE(load_pdf_page(app, port, pdf));
    EXPECT_TRUE(platform.save_questions.empty());
    EXPECT_TRUE(app.history.modified());
    EXPECT_EQ(app.history.undo_text(), "Undo Load picture");
}

}  // namespace
}  // namespace kurvex
