// The batch command: its line, its inputs and shares, and runs over charts the test draws, through
// a template project, at one and two pictures at once, in shares merged, with a failing picture.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/batch.h"
#include "app/batch_picture.h"
#include "decode/file_pictures.h"
#include "app/main_window.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "decode/png_encoder.h"
#include "support/work_dir.h"
#include "workspace/calibration.h"
#include "workspace/document_frame.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Options take their value either as the next argument ("-j" "3") or after '=' ("--markers=1,2"),
// and bare arguments are inputs, kept in order.
TEST(BatchLine, OptionsAreReadAndWrongLinesRefusedWithTheReason) {
    std::string error;
    // A trace value reads as X,Y with an optional ":name", so "2.5,-1e3:dose 1" gives 2.5, -1000
    // and "dose 1", while markers without a name get an empty one.
    const auto o = parse_batch_arguments({"--template", "t.dig", "--trace", "2.5,-1e3:dose 1", "--markers=1,2", "-j",
                                          "3", "--shard", "2/4", "a.png", "dir", "--out", "res"},
                                         error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->inputs, (std::vector<std::string>{"a.png", "dir"}));
    EXPECT_EQ(o->extractions, (std::vector<BatchExtraction>{{BatchExtraction::Trace, 2.5, -1000, "dose 1"},
                                                            {BatchExtraction::Markers, 1, 2, ""}}));
    EXPECT_EQ(o->jobs, 3);
    // "--shard 2/4" splits into share number 2 out of 4 shares.
    EXPECT_EQ(o->shard, 2);
    EXPECT_EQ(o->shards, 4);
    // --merge gathers the folder names that follow it until the next option.
    const auto merge = parse_batch_arguments({"--merge", "s1", "s2", "--out", "all"}, error);
    ASSERT_TRUE(merge) << error;
    EXPECT_EQ(merge->merge, (std::vector<std::string>{"s1", "s2"}));

    // Each wrong line is paired with a piece of text that its reason must contain.
    const struct {
        std::vector<std::string> args;
        const char* why;
    } wrong[] = {
        {{"--template", "t.dig", "a.png"}, "--out"},
        {{"--template", "t.dig", "--out", "o"}, "no pictures"},
        {{"a.png", "--out", "o"}, "calibration"},
        {{"--template", "t.dig", "--trace", "1;2", "a.png", "--out", "o"}, "X,Y"},
        {{"--template", "t.dig", "--shard", "3/2", "a.png", "--out", "o"}, "I from 1 to N"},
        {{"--template", "t.dig", "-j", "0", "a.png", "--out", "o"}, "-j"},
        {{"--template", "t.dig", "--tolerance", "300", "a.png", "--out", "o"}, "1 to 100"},
        {{"--template", "t.dig", "--frobnicate", "a.png", "--out", "o"}, "unknown option"},
        {{"--template"}, "needs a value"},
    };
    for (const auto& w : wrong) {
        // A fresh string for each case, so no reason can carry over from the case before.
        std::string why;
        EXPECT_FALSE(parse_batch_arguments(w.args, why)) << w.why;
        EXPECT_NE(why.find(w.why), std::string::npos) << why;
    }
}

class BatchTest : public testing::WorkDirTest {
protected:
    // A 400 x 300 chart: black axes from (40, 260) to (380, 260) and up to (40, 20), and a red line
    // for y = 10 x over x from 0 to 10 (the y axis reaching 100). Its pixels from graph (X, Y):
    // (40 + 34 X, 260 - 2.4 Y).
    static std::string chart(double slope = 10) {
        const int w = 400, h = 300;
        std::vector<std::uint32_t> px(std::size_t(w * h), 0xffffffffu);
        // Writes are clipped to the picture, so steep lines or points near the edge never reach
        // outside the buffer.
        const auto put = [&](int x, int y, std::uint32_t c) {
            if (x >= 0 && y >= 0 && x < w && y < h) px[std::size_t(y * w + x)] = c;
        };
        for (int x = 40; x <= 380; ++x) put(x, 260, 0xff000000u);
        for (int y = 20; y <= 260; ++y) put(40, y, 0xff000000u);
        // 3401 samples spaced 1/340 apart cover X from 0 to 10; at X 5 with slope 10, Y is 50 and
        // the pixel is (210, 140).
        for (int i = 0; i <= 3400; ++i) {
            const double X = i / 340.0, Y = slope * X;
            const double x = 40 + 34 * X, y = 260 - 2.4 * Y;
            // Three rows for each sample make the line three pixels thick, which the trace has to
            // follow.
            for (int d = -1; d <= 1; ++d) put(int(std::lround(x)), int(std::lround(y)) + d, 0xffe00000u);
        }
        return decode::encode_png_rgb(px, w, h);
    }

    // A template made on the chart as a user would: the axes on the chart's, their values typed.
    void make_template() {
        write_file("template.png", chart());
        decode::FilePictures pictures;
        // This App reads pictures through the real file decoder, so the template's picture sizes
        // come from the PNG itself.
        App t(platform, pictures);
        start_program(t, StartOptions{.banner = false, .preferences_file = false});
        ASSERT_TRUE(show_picture(t, "template.png", false));
        t.state.image_file = "template.png";
        // Scales from the chart's 400 x 300 pixels into the picture's reference coordinates, where
        // the axes are placed.
        const double kx = t.state.ref_width / 400, ky = t.state.ref_height / 300;
        t.image_window.x_axis = {float(40 * kx), float(260 * ky), float(380 * kx), float(260 * ky)};
        t.image_window.y_axis = {float(40 * kx), float(260 * ky), float(40 * kx), float(20 * ky)};
        // The x axis runs from 0 to 10 and the y axis from 0 to 100, matching how the chart was
        // drawn.
        const char* values[] = {"0", "10", "0", "100"};
        for (int i = 0; i < 4; ++i) t.panel.axis_values[std::size_t(i)].text = values[i];
        compute_transform(t);
        ASSERT_TRUE(write_project_file(t, "template.dig"));
    }

    // Both output streams are gathered into said, and the exit status is what the run returns.
    int run(std::vector<std::string> args, std::string* said = nullptr) {
        std::ostringstream out, err;
        const int status = run_batch_command(args, "kurvex-pdf-page", out, err, false);
        if (said) *said = out.str() + err.str();
        return status;
    }

    // Reads one folder level only, keyed by file name, so two runs' outputs can be compared name
    // by name.
    static std::map<std::string, std::string> outputs(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = read_file(e.path());
        return files;
    }
};

TEST_F(BatchTest, ChartsThroughATemplateGiveTheirPointsAndTheSameFilesAtAnyNumberOfJobs) {
    make_template();
    fs::create_directory("in");
    write_file("in/a.png", chart(10));
    write_file("in/b.png", chart(8));
    write_file("in/c.png", chart(6));
    // Text instead of picture data, so decoding this input fails.
    write_file("in/broken.png", "not a picture at all");
    std::string said;
    const std::vector<std::string> common = {"--template", "template.dig", "--trace", "5,50:line", "in"};
    auto one = common, two = common;
    one.insert(one.end(), {"-j", "1", "--out", "one"});
    two.insert(two.end(), {"-j", "2", "--out", "two"});
    // A trace at (5, 50) finds the line of slope 10; the others are off it there, and are pressed
    // where their own line is in another run.
    EXPECT_EQ(run(one, &said), 1) << said;
    // At X 5 the slope-8 and slope-6 lines sit at Y 40 and 30, not 50, so the trace fails there;
    // with broken.png that makes 3 failures, and any failure gives status 1.
    EXPECT_NE(said.find("4 pictures: 1 done, 0 doubtful, 3 failed"), std::string::npos) << said;
    EXPECT_EQ(run(two), 1);
    const auto a = outputs("one"), b = outputs("two");
    ASSERT_EQ(a.size(), b.size());
    // Running with two jobs must write the same file names with the same bytes as one job.
    for (const auto& [name, bytes] : a) EXPECT_TRUE(b.count(name) && b.at(name) == bytes) << name;

    // Every point of the traced line within half a pixel of y = 10 x.
    const std::string csv = read_file("one/a.csv");
    std::istringstream rows(csv);
    std::string row;
    // Rows end in CRLF and getline strips only the '\n', so the header keeps its '\r'.
    std::getline(rows, row);
    EXPECT_EQ(row, "series,x,y,x_minus,x_plus,y_minus,y_plus,label\r");
    int n = 0;
    while (std::getline(rows, row)) {
        double X = 0, Y = 0;
        ASSERT_EQ(std::sscanf(row.c_str(), "line,%lf,%lf", &X, &Y), 2) << row;
        EXPECT_NEAR(Y, 10 * X, 0.5 * 2.4 / 1 + 0.05) << row;  // half a pixel is 0.21 in y, plus the line's width
        ++n;
    }
    // At least 50 traced points, so the line was followed well past its starting press.
    EXPECT_GE(n, 50);

    // The review page marks each picture, with links to what it wrote.
    const std::string page = read_file("one/index.html");
    EXPECT_NE(page.find("<td class=\"done\">done"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"a.csv\">CSV</a> <a href=\"a.dig\">project</a>"), std::string::npos);
    EXPECT_NE(page.find("src=\"a-overlay.png\""), std::string::npos);
    EXPECT_NE(page.find("broken.png"), std::string::npos);
    // A failed picture is still listed on the page, but without an overlay.
    EXPECT_EQ(page.find("broken-overlay.png"), std::string::npos) << "a picture that failed has no overlay";
    // The project opens in the window with the template's calibration on the new picture.
    App opened{platform, platform};
    start_program(opened);
    // The project refers to in/a.png, so the fake platform is set to answer for its absolute,
    // normalized path with a picture size.
    platform.pictures[fs::absolute("in/a.png").lexically_normal().string()] = PictureInfo{true, 6000, 4500, {}};
    ASSERT_TRUE(read_project_file(opened, "one/a.dig"));
    // The current series stays the default one, while the traced points go into the series named
    // by --trace, one for each CSV row.
    EXPECT_EQ(opened.state.series.current().name, "Series 1");
    ASSERT_TRUE(opened.state.series.find("line"));
    EXPECT_EQ(opened.state.series[*opened.state.series.find("line")].points.size(), std::size_t(n));
}

TEST_F(BatchTest, SharesMergeIntoWhatOneRunWrites) {
    make_template();
    for (const char* name : {"p1.png", "p2.png", "p3.png"}) write_file(name, chart());
    // The list's comment line and blank line must be skipped, leaving three pictures.
    write_file("list.txt", "# the pictures\np1.png\n\np2.png\np3.png\n");
    ASSERT_EQ(run({"--template", "template.dig", "--trace", "5,50", "@list.txt", "--out", "whole"}), 0);
    ASSERT_EQ(run({"--template", "template.dig", "--trace", "5,50", "@list.txt", "--shard", "1/2", "--out", "s1"}), 0);
    ASSERT_EQ(run({"--template", "template.dig", "--trace", "5,50", "@list.txt", "--shard", "2/2", "--out", "s2"}), 0);
    // Pictures are dealt out in turn, so share 1 of 2 gets the first and third but not p2.
    EXPECT_EQ(outputs("s1").count("p2.csv"), 0u);
    ASSERT_EQ(run({"--merge", "s1", "s2", "--out", "merged"}), 0);
    // The summary files of the merged shares must match the single run byte for byte.
    for (const char* file : {"index.html", "all.csv", "batch.tsv"})
        EXPECT_EQ(read_file(fs::path("merged") / file), read_file(fs::path("whole") / file)) << file;
    std::string said;
    // Giving the same share twice is refused with status 1.
    EXPECT_EQ(run({"--merge", "s1", "s1", "--out", "twice"}, &said), 1);
    EXPECT_NE(said.find("more than one share"), std::string::npos) << said;
}

TEST_F(BatchTest, AFullDiskStopsTheRunNamingTheFileAndLeavesWhatWasWrittenWhole) {
    make_template();
    write_file("a.png", chart());
    write_file("b.png", chart());
    std::string said;
    int status = 0;
    {
        // The limit holds only inside this block, so the reads below are not limited.
        testing::FileSizeLimit limit(4000);  // the first picture's project fits, its CSV or overlay does not
        status = run({"--template", "template.dig", "--trace", "5,50", "a.png", "b.png", "-j", "1", "--out", "out"},
                     &said);
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("the run stopped"), std::string::npos) << said;
    EXPECT_NE(said.find("cannot write \"out/a."), std::string::npos) << said;  // the file it could not write
    const auto files = outputs("out");
    // A stopped run writes no index page.
    EXPECT_EQ(files.count("index.html"), 0u);
    EXPECT_EQ(files.count("b.dig"), 0u) << "the run went on";
    for (const auto& [name, bytes] : files) {
        // No dot-named temporary file is left, and only a.dig and a.csv remain.
        EXPECT_NE(name[0], '.') << "a file half written: " << name;
        EXPECT_TRUE(name == "a.dig" || name == "a.csv") << name;
        // Each file that remains ends with CRLF, so it was written through to its end.
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
    }
}

TEST(BatchInputs, FoldersListsAndNamesGiveEachPictureOneUniqueName) {
    std::string error;
    // Stems that repeat get "-2", "-3" in input order, even across different folders and
    // extensions.
    const auto inputs = batch_inputs({"x/a.png", "y/a.png", "a.jpg"}, error);
    ASSERT_TRUE(inputs) << error;
    std::vector<std::string> names;
    for (const BatchInput& i : *inputs) names.push_back(i.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a-2", "a-3"}));
    // Share 2 of 2 of three inputs holds only the second, keeping its input number 2.
    const auto share = share_of(*inputs, 2, 2);
    ASSERT_EQ(share.size(), 1u);
    EXPECT_EQ(share[0].name, "a-2");
    EXPECT_EQ(share[0].number, 2u);
    // A missing "@" list fails, and the error names the list's path.
    EXPECT_FALSE(batch_inputs({"@/no/such/list"}, error));
    EXPECT_NE(error.find("/no/such/list"), std::string::npos);

    // Names and reasons with what a page or a table would take as its own pass through whole.
    const std::vector<BatchRow> rows = {{{"d/<b>&c.png", 0, "<b>&c", 1}, {BatchResult::Doubtful, "a\ttab\nand line", 3}}};
    // The results table must read back to the same input and result it was written from.
    const auto back = read_results_table(results_table(rows), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->at(0).input, rows[0].input);
    EXPECT_EQ(back->at(0).result, rows[0].result);
    const std::string page = review_page(rows);
    EXPECT_NE(page.find("&lt;b&gt;&amp;c"), std::string::npos);
    // In the link the name is percent-encoded, while in the page text it is written with HTML
    // entities.
    EXPECT_NE(page.find("href=\"%3Cb%3E%26c.csv\""), std::string::npos);
    EXPECT_EQ(page.find("<b>&c"), std::string::npos);
}

}  // namespace
}  // namespace kurvex
