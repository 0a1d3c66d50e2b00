// Axes proposed from a picture's pixels: the axis lines and ticks found, the labels read by OCR,
// and a picture with nothing of a chart saying so.
#include <gtest/gtest.h>

#include <cmath>

#include "app/ocr_words.h"
#include "support/work_dir.h"

namespace kurvex {
namespace {

double value_along(const AxisProposal& a, double px, double py) {
    const double dx = a.p2.x - a.p1.x, dy = a.p2.y - a.p1.y;
    const double f = ((px - a.p1.x) * dx + (py - a.p1.y) * dy) / (dx * dx + dy * dy);
    return a.fit.log ? std::pow(10.0, std::log10(a.v1) + f * (std::log10(a.v2) - std::log10(a.v1)))
                     : a.v1 + f * (a.v2 - a.v1);
}

// A 640 x 480 chart drawn by another program: x from 0 to 10 over pixels 80 to 600 on row 400,
// y from 0 to 100 over rows 400 to 40 on column 80, labelled every 2 and every 20. Places are
// pixels' centres: column 80's is at 80.5.
TEST(RasterAxes, AChartsLabelsAreReadAndFittedWithinATenthOfAPercent) {
    std::string why;
    const Proposal p = propose_from_picture(testing::fixture_path("ocr-chart.png").string(), why);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(p.good()) << p.found << "\n" << proposal_json(p);
    EXPECT_FALSE(p.x->fit.log);
    EXPECT_FALSE(p.y->fit.log);
    for (const auto& [px, value] : {std::pair{80.5, 0.0}, {184.5, 2.0}, {600.5, 10.0}})
        EXPECT_NEAR(value_along(*p.x, px, 400.5), value, 0.001 * 10) << px;
    for (const auto& [py, value] : {std::pair{400.5, 0.0}, {256.5, 40.0}, {40.5, 100.0}})
        EXPECT_NEAR(value_along(*p.y, 80.5, py), value, 0.001 * 100) << py;
}

TEST(RasterAxes, APictureWithoutAxesProposesNothing) {
    std::string why;
    const Proposal p = propose_from_picture(testing::fixture_path("blank.png").string(), why);
    ASSERT_TRUE(why.empty()) << why;
    EXPECT_FALSE(p.x);
    EXPECT_FALSE(p.y);
    EXPECT_NE(p.found.find("No axis lines"), std::string::npos) << p.found;
    propose_from_picture("/no/such/picture.png", why);
    EXPECT_FALSE(why.empty());
}

// The pixels alone, with a reader that reads what the test says: labels given to their ticks, a
// misread label left out, flat-read powers of ten doubtful.
TEST(RasterAxes, LabelsGoToTheirTicksAndAMisreadOneIsLeftOut) {
    GreyPicture g;
    g.width = 300;
    g.height = 200;
    g.pixels.assign(std::size_t(g.width * g.height), 255);
    const auto put = [&](int x, int y) { g.pixels[std::size_t(y * g.width + x)] = 0; };
    for (int x = 40; x <= 280; ++x) put(x, 160);
    for (int y = 20; y <= 160; ++y) put(40, y);
    for (int x = 40; x <= 280; x += 60)
        for (int d = 1; d <= 4; ++d) put(x, 160 + d);
    const auto reader = [](std::vector<std::string> labels) {
        return [labels](const GreyPicture& part) {
            std::vector<ReadWord> words;
            if (part.width < part.height) return words;  // the band left of the y axis: nothing
            for (std::size_t i = 0; i < labels.size(); ++i)
                words.push_back({labels[i], int(40 + 60 * i) - 5, 8, 10, 10});
            return words;
        };
    };
    const Proposal p = propose_from_pixels(g, reader({"0", "1", "7", "3", "4"}));
    ASSERT_TRUE(p.x);
    EXPECT_TRUE(p.x->fit.found);
    EXPECT_FALSE(p.x->fit.ticks[2].used) << "the misread 7 is left out";
    EXPECT_NEAR(value_along(*p.x, 160.5, 160.5), 2, 1e-9);
    const Proposal flat = propose_from_pixels(g, reader({"100", "101", "102", "103", "104"}));
    ASSERT_TRUE(flat.x);
    EXPECT_TRUE(flat.x->fit.doubtful) << "powers of ten read without their raised exponents";
}

}  // namespace
}  // namespace kurvex
