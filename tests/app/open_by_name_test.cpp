// Files named on the command line, dropped or picked from a list are looked at before anything
// opens them: a pipe, a device or a folder is refused at once with a plain message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/pdf_page.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "support/non_regular_files.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

// A PDF library that must never be reached: opening a pipe there would wait for a writer.
struct UnreachablePdf : PdfPort {
    int calls = 0;
    PdfReply page_count(const std::string&, const PdfLimits&) override { return ++calls, PdfReply{}; }
    std::optional<PdfPageChoice> ask_page(const std::string&, int) override { return ++calls, std::nullopt; }
    PdfReply page_size(const std::string&, int, const PdfLimits&) override { return ++calls, PdfReply{}; }
    bool accept_dpi(const std::string&, int) override { return ++calls, false; }
    ReplaceAnswer ask_replace(const std::string&) override { return ++calls, ReplaceAnswer::Cancel; }
    PdfReply render_png(const std::string&, int, int, const PdfLimits&) override { return ++calls, PdfReply{}; }
};

using OpenByNameTest = testing::WorkDirTest;

TEST_F(OpenByNameTest, NonRegularFilesAreRefusedBeforeAnythingOpensThem) {
    start_program(app);
    // Named with the extensions the program dispatches on, as `kurvex x.pdf` and a drop do.
    ASSERT_EQ(::mkfifo("x.pdf", 0666), 0);
    ASSERT_EQ(::mkfifo("x.dig", 0666), 0);
    const testing::NonRegularFiles targets(dir);
    UnreachablePdf port;
    std::vector<std::pair<std::string, std::string>> names = targets.kinds();
    names.emplace_back("x.pdf", "pipe (FIFO)");
    for (const auto& [name, kind] : names) {
        SCOPED_TRACE(name);
        platform.messages.clear();
        EXPECT_FALSE(load_pdf_page(app, port, name));
        ASSERT_EQ(platform.messages.size(), 1u);
        EXPECT_EQ(platform.messages[0].text.rfind("The PDF \"" + name + "\" cannot be read: it is a " + kind, 0), 0u)
            << platform.messages[0].text;
    }
    EXPECT_EQ(port.calls, 0);

    platform.messages.clear();
    EXPECT_FALSE(read_project_file(app, "x.dig"));
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              "The project \"x.dig\" cannot be opened: it is a pipe (FIFO), not a regular file. Nothing was changed.");
}

}  // namespace
}  // namespace kurvex
