/*
 * Tests loading one page of a PDF as the picture through load_pdf_page. FakePdf scripts the
 * PdfPort answers (page count, page size, the page and dpi choice, the replace and dpi questions,
 * rendering) and records every call. The fixture starts the program and creates a folder with a
 * non-ASCII name holding a small PDF file. It also registers the expected 300 dpi picture with the
 * platform fake so loading it succeeds. Tests check that the PNG is written beside the PDF under a
 * name built from page and dpi, and which limits each port call receives. They also check the
 * resolution budget from highest_fitting_dpi and pdf_page_pixels, and the messages for unreadable
 * files, oversized pages and stopped work.
 */
#include "app/pdf_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "app/startup.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;

// The public fields are the answers tests set before a call and the records tests read after it.
struct FakePdf : PdfPort {
    int pages = 4;
    double width = 612, height = 792;  // US Letter
    // Page 3 at 300 dpi, which matches the file name picture_at(300) builds.
    std::optional<PdfPageChoice> choice = PdfPageChoice{3, 300};
    // Consulted only when the picture file already exists.
    ReplaceAnswer answer = ReplaceAnswer::Cancel;
    bool accept = true;
    PdfOutcome count_outcome = PdfOutcome::Done, render_outcome = PdfOutcome::Done;
    std::string render_error;
    std::vector<std::string> asked_replace;
    std::vector<std::pair<std::string, int>> asked_dpi;
    std::vector<PdfLimits> limits;  // of every call, in order
    std::vector<int> rendered_at;

    PdfReply page_count(const std::string&, const PdfLimits& l) override {
        limits.push_back(l);
        // The error text stays empty. The page count is returned whatever the outcome.
        return {count_outcome, {}, pages};
    }
    // A null choice is the user cancelling the page dialog.
    std::optional<PdfPageChoice> ask_page(const std::string&, int) override { return choice; }
    PdfReply page_size(const std::string&, int, const PdfLimits& l) override {
        limits.push_back(l);
        // Reading the size always succeeds, so size cases are driven only by width and height.
        PdfReply r{PdfOutcome::Done};
        r.width = width;
        r.height = height;
        return r;
    }
    bool accept_dpi(const std::string& question, int dpi) override {
        asked_dpi.emplace_back(question, dpi);
        return accept;
    }
    ReplaceAnswer ask_replace(const std::string& picture) override {
        asked_replace.push_back(picture);
        return answer;
    }
    PdfReply render_png(const std::string&, int page, int dpi, const PdfLimits& l) override {
        limits.push_back(l);
        rendered_at.push_back(dpi);
        PdfReply r{render_outcome, render_error};
        // The PNG bytes name the page and dpi, so a test can tell which render wrote the file.
        if (render_outcome == PdfOutcome::Done) r.png = "page " + std::to_string(page) + " at " + std::to_string(dpi);
        return r;
    }
};

class PdfPageTest : public testing::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        // The program is started before any PDF is loaded, as the rest of the app expects.
        start_program(app);
        fs::create_directories(dir / "papers ü");
        // The content only needs to make this a regular file; the fake port never reads it.
        testing::write_file(pdf, "%PDF");
        platform.pictures[picture] = PictureInfo{true, 9000, 12000, {}};
    }
    // Relative to the working directory, as a file dialog may answer.
    const std::string pdf = (fs::path("papers ü") / "paper.pdf").string();
    std::string picture_at(int dpi) const {
        // Page 3 is fixed because every test chooses page 3; only the dpi varies.
        return (fs::path("papers ü") / ("paper-p3-" + std::to_string(dpi) + "dpi.png")).string();
    }
    const std::string picture = picture_at(300);
    FakePdf port;
};

TEST_F(PdfPageTest, RendersThePageBesideThePdfAndLoadsItFromTheFile) {
    // Called without a path, load_pdf_page asks the platform's open dialog, which answers with
    // this relative path.
    platform.open_answers = {pdf};
    ASSERT_TRUE(load_pdf_page(app, port));
    EXPECT_EQ(platform.open_requests[0].title, "Load PDF page");
    EXPECT_EQ(testing::read_file(picture), "page 3 at 300");
    EXPECT_EQ(app.state.image_file, picture);
    EXPECT_EQ(platform.loaded, std::vector<std::string>{picture});
    // A new picture on a page that fits raises neither question.
    EXPECT_TRUE(port.asked_replace.empty());
    EXPECT_TRUE(port.asked_dpi.empty());
    // Opening and reading the size within the opening limits, drawing within the page's.
    ASSERT_EQ(port.limits.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(port.limits[i].seconds, kPdfOpenSeconds);
        EXPECT_EQ(port.limits[i].memory_bytes, kPdfRendererMemory);
    }
    EXPECT_EQ(port.limits[2].seconds, kPdfRenderSeconds);
    EXPECT_EQ(port.limits[2].memory_bytes, kPdfRendererMemory);
    EXPECT_EQ(port.limits[2].max_pixels, kPdfPageMaxPixels);
}

TEST_F(PdfPageTest, AnExistingPictureIsReplacedOnlyWhenTheUserSays) {
    testing::write_file(picture, "mine");
    port.answer = ReplaceAnswer::Cancel;
    // Cancel stops the load and leaves the existing picture untouched.
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(testing::read_file(picture), "mine");

    port.answer = ReplaceAnswer::UseExisting;
    // UseExisting loads the file that is there without rendering.
    EXPECT_TRUE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(testing::read_file(picture), "mine");
    EXPECT_TRUE(port.rendered_at.empty());
    EXPECT_EQ(app.state.image_file, picture);

    port.answer = ReplaceAnswer::Replace;
    EXPECT_TRUE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(testing::read_file(picture), "page 3 at 300");
    // The question is asked on all three loads, each time with the picture's path.
    EXPECT_EQ(port.asked_replace, (std::vector<std::string>(3, picture)));
}

TEST_F(PdfPageTest, UnreadablePdfsAndPagesThatAreNotThereAreReported) {
    platform.messages.clear();
    EXPECT_FALSE(load_pdf_page(app, port, (dir / "absent.pdf").string()));
    // The fake PDF has 4 pages, so page 5 is out of range.
    port.choice = PdfPageChoice{5, 300};
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].text,
              "The PDF \"" + (dir / "absent.pdf").string() + "\" cannot be read: it does not exist.");
    EXPECT_EQ(platform.messages[1].text, "The PDF \"" + pdf + "\" has no page 5.");
    port.choice = std::nullopt;  // cancelled
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    // Neither failure nor the cancelled choice may render a page or write a picture.
    EXPECT_TRUE(port.rendered_at.empty());
    EXPECT_FALSE(fs::exists(picture));
}

TEST_F(PdfPageTest, APipeOrAFolderNamedAsPdfIsRefusedWithoutAskingTheLibrary) {
    const std::string fifo = (dir / "pipe.pdf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.pdf");
    platform.messages.clear();
    EXPECT_FALSE(load_pdf_page(app, port, fifo));
    EXPECT_FALSE(load_pdf_page(app, port, (dir / "folder.pdf").string()));
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].text, "The PDF \"" + fifo + "\" cannot be read: it is a pipe (FIFO), not a regular file.");
    EXPECT_EQ(platform.messages[1].text,
              "The PDF \"" + (dir / "folder.pdf").string() + "\" cannot be read: it is a folder, not a regular file.");
    // No limits were recorded, so the port was never called: both are refused before the library
    // is asked.
    EXPECT_TRUE(port.limits.empty());
}

TEST(PdfPageBudget, TheHighestResolutionThatFitsIsFound) {
    struct Case {
        const char* page;
        double w, h;
        int dpi;
    };
    const Case cases[] = {
        {"A4 at 300 dpi", 595.276, 841.89, 300},  {"A4 at 1200 dpi", 595.276, 841.89, 1200},
        {"A3 at 1200 dpi", 841.89, 1190.55, 1200}, {"5000 points at 300 dpi", 5000, 5000, 300},
        {"200 inches at 300 dpi", 14400, 14400, 300}, {"a strip", 100000, 10, 1200},
        {"a strip longer than a picture may be", 1e6, 10, 300},
    };
    for (const Case& c : cases) {
        const int d = highest_fitting_dpi(c.w, c.h, c.dpi);
        ASSERT_GE(d, kMinPdfDpi) << c.page;
        ASSERT_LE(d, c.dpi) << c.page;
        // A size fits when its pixel area is within kPdfPageMaxPixels and its longer side within
        // kPdfPageMaxSide.
        const auto fits = [&](int dpi) {
            const PixelSize px = pdf_page_pixels(c.w, c.h, dpi);
            return double(px.width) * double(px.height) <= double(kPdfPageMaxPixels) &&
                   std::max(px.width, px.height) <= kPdfPageMaxSide;
        };
        EXPECT_TRUE(fits(d)) << c.page;
        // When the answer is below the request, one dpi more must not fit; that proves the answer
        // is the highest.
        if (d < c.dpi) {
            EXPECT_FALSE(fits(d + 1)) << c.page;
        }
    }
    EXPECT_EQ(highest_fitting_dpi(595.276, 841.89, 300), 300);
    // A3 at 643 dpi is about 7519 x 10632 pixels, just under 80 million. At 644 dpi it is about
    // 7530 x 10649, which is over.
    EXPECT_EQ(highest_fitting_dpi(841.89, 1190.55, 1200), 643);
    // 1e6 points is 13888.9 inches. At 75 dpi that is 1041667 pixels, within the 1048576 a side
    // allows, while 76 dpi would give 1055556.
    EXPECT_EQ(highest_fitting_dpi(1e6, 10, 300), 75);
    // Too large even at the lowest resolution, or no size at all.
    for (auto [w, h] : std::vector<std::pair<double, double>>{
             {1e6, 1e6}, {1e300, 1e300}, {0, 792}, {-612, 792}, {NAN, 792}, {INFINITY, 792}, {612, 1e-9}})
        EXPECT_EQ(highest_fitting_dpi(w, h, 300), 0) << w << " x " << h;
    // The renderer's rounding: A4 at 150 dpi is 1240 x 1754 pixels.
    EXPECT_EQ(pdf_page_pixels(595, 842, 150).width, 1240);
    // The renderer rounds to nearest: 595 / 72 * 150 = 1239.6 becomes 1240, and 842 / 72 * 150 =
    // 1754.2 becomes 1754.
    EXPECT_EQ(pdf_page_pixels(595, 842, 150).height, 1754);
}

TEST_F(PdfPageTest, APageTooLargeIsOfferedAtTheHighestResolutionThatFits) {
    // 5000 points is 69.4 inches, or 20833 pixels a side at 300 dpi. That is about 434 million
    // pixels, so a lower dpi is offered.
    port.width = port.height = 5000;
    port.choice = PdfPageChoice{3, 300};
    port.accept = false;
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    const int fitting = highest_fitting_dpi(5000, 5000, 300);
    ASSERT_EQ(port.asked_dpi.size(), 1u);
    EXPECT_EQ(port.asked_dpi[0].second, fitting);
    EXPECT_EQ(port.asked_dpi[0].first, "Page 3 of \"" + pdf +
                                           "\" is 69.4 x 69.4 inches: at 300 dpi it would take 20833 x 20833 "
                                           "pixels, more than the 80 megapixels a page may have. Load it at " +
                                           std::to_string(fitting) + " dpi instead?");
    // Declining the lower resolution renders nothing and leaves no picture loaded.
    EXPECT_TRUE(port.rendered_at.empty());
    EXPECT_TRUE(app.state.image_file.empty());

    port.accept = true;
    // The picture at the lower dpi has its own name, so it is registered with the platform before
    // loading.
    platform.pictures[picture_at(fitting)] = PictureInfo{true, 9000, 9000, {}};
    ASSERT_TRUE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(port.rendered_at, std::vector<int>{fitting});
    EXPECT_EQ(app.state.image_file, picture_at(fitting));
    EXPECT_EQ(testing::read_file(picture_at(fitting)), "page 3 at " + std::to_string(fitting));
}

TEST_F(PdfPageTest, APageThatCannotFitIsRefusedWithItsSizeNeverShrunkToASpeck) {
    port.width = port.height = 1e6;  // 13 889 inches a side
    platform.messages.clear();
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    port.width = 0;
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    ASSERT_EQ(platform.messages.size(), 2u);
    // The size is shown at 30 dpi in the message: 13888.9 inches times 30 gives 416667 pixels.
    EXPECT_EQ(platform.messages[0].text, "Page 3 of \"" + pdf +
                                             "\" is too large to show: at 13888.9 x 13888.9 inches it would take "
                                             "416667 x 416667 pixels even at 30 dpi, more than a page may have (80 "
                                             "megapixels, 1048576 pixels a side).");
    EXPECT_EQ(platform.messages[1].text,
              "Page 3 of \"" + pdf + "\" has no size that can be shown (its page box is empty or damaged).");
    // Neither page is offered at another dpi or rendered.
    EXPECT_TRUE(port.asked_dpi.empty());
    EXPECT_TRUE(port.rendered_at.empty());
}

TEST_F(PdfPageTest, WorkStoppedOrCancelledLeavesEverythingAsItWas) {
    struct Case {
        PdfOutcome outcome;
        std::string error, says;  // says: the message, or nothing when cancelled
    };
    const std::string page = "Page 3 of \"" + pdf + "\" could not be rendered: ";
    const Case cases[] = {
        {PdfOutcome::Cancelled, "", ""},
        {PdfOutcome::TimedOut, "",
         page + "drawing it took longer than 8 seconds and was stopped (a lower resolution may do)."},
        {PdfOutcome::OutOfMemory, "",
         page + "drawing it needs more than 640 MB of memory and was stopped (a lower resolution may do)."},
        {PdfOutcome::Failed, "the PDF library stopped on it (the file may be damaged)",
         page + "the PDF library stopped on it (the file may be damaged)."},
    };
    // Each stopped or failed render must leave no file, no loaded picture and no image file name
    // behind.
    for (const Case& c : cases) {
        platform.messages.clear();
        platform.loaded.clear();
        port.render_outcome = c.outcome;
        port.render_error = c.error;
        EXPECT_FALSE(load_pdf_page(app, port, pdf));
        if (c.says.empty()) {
            EXPECT_TRUE(platform.messages.empty());
        } else {
            ASSERT_EQ(platform.messages.size(), 1u);
            EXPECT_EQ(platform.messages[0].text, c.says);
            EXPECT_EQ(platform.messages[0].title, "Load PDF page");
        }
        EXPECT_TRUE(platform.loaded.empty());
        EXPECT_FALSE(fs::exists(picture));
        EXPECT_TRUE(app.state.image_file.empty());
    }
    // The same when opening the PDF is what stops.
    port.render_outcome = PdfOutcome::Done;
    port.count_outcome = PdfOutcome::TimedOut;
    platform.messages.clear();
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "The PDF \"" + pdf + "\" cannot be read: opening it took longer than 3 seconds and was stopped.");
    // messages was not cleared, so a size of 1 means a cancelled opening adds no message of its
    // own.
    port.count_outcome = PdfOutcome::Cancelled;
    EXPECT_FALSE(load_pdf_page(app, port, pdf));
    EXPECT_EQ(platform.messages.size(), 1u);
}

// A page comes in as any picture does: no question, one undoable step, the document unsaved.
TEST_F(PdfPageTest, APageLoadedIsOneUndoableStepThatLeavesTheDocumentUnsaved) {
    ASSERT_FALSE(app.history.modified());
    // A queued Cancel would stop the load if a save question were asked; the check below shows
    // none is.
    platform.save_question_answers = {SaveAnswer::Cancel};
    ASSERT_TRUE(load_pdf_page(app, port, pdf));
    EXPECT_TRUE(platform.save_questions.empty());
    EXPECT_TRUE(app.history.modified());
    EXPECT_EQ(app.history.undo_text(), "Undo Load picture");
}

}  // namespace
}  // namespace kurvex
