// Axes proposed from a picture's pixels: the axis lines and ticks found, the labels read by OCR,
// and a picture with nothing of a chart saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "app/axis_reading.h"
#include "app/main_window.h"
#include "app/ocr_words.h"
#include "app/startup.h"
#include "state/tick_labels.h"
#include "workspace/axis_proposal_view.h"
#include "support/fake_platform.h"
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

// Scans drawn with known axes (the bench's drawn charts: turned, blurred, speckled, saved as JPEG),
// with where each tick's line meets its axis in the scan. An axis offered as good reads every tick
// within 0.1 % of its span; one the reader got wrong is marked doubtful.
struct TrueTick {
    double value, px, py;
};
struct ScanCase {
    const char* file;
    bool x_good, y_good;
    bool x_log, y_log;
    std::vector<TrueTick> x, y;
};

double worst_share(const AxisProposal& a, const std::vector<TrueTick>& ticks, bool log) {
    const auto t = [&](double v) { return log ? std::log10(v) : v; };
    const double span = std::fabs(t(ticks.back().value) - t(ticks.front().value));
    double worst = 0;
    for (const TrueTick& tick : ticks) worst = std::max(worst, std::fabs(t(value_along(a, tick.px, tick.py)) - t(tick.value)) / span);
    return worst;
}

TEST(RasterAxes, TurnedScansAreReadOrMarkedDoubtful) {
    const ScanCase cases[] = {
        {"scan-raised-powers.jpg", true, true, false, true,  // 1.9 degrees, raised exponents, a dashed grid
         {{0, 161.6, 902.9}, {0.2, 367.5, 896.2}, {0.4, 573.4, 889.4}, {0.6, 778.3, 882.7}, {0.8, 984.2, 875.9}, {1, 1190.1, 869.1}},
         {{1, 109.3, 864.6}, {10, 102.8, 666.7}, {100, 96.4, 469.8}, {1000, 89.9, 272.0}, {10000, 83.4, 74.1}}},
        {"scan-caret-and-e-powers.jpg", true, true, true, true,  // 2.5 degrees, ticks standing in, "10^3" and "1E-3"
         {{1, 162.0, 684.8}, {10, 315.8, 678.2}, {100, 470.7, 671.5}, {1000, 624.5, 664.9}, {1e4, 779.4, 658.3}, {1e5, 933.3, 651.7}},
         {{0.001, 121.8, 658.5}, {0.01, 117.8, 565.6}, {0.1, 113.8, 472.6}, {1, 109.8, 379.7}, {10, 105.9, 286.8},
          {100, 101.9, 193.9}, {1000, 97.9, 101.0}}},
        // 1.3 degrees, small labels: "-0.4" loses its minus (the x axis is doubtful), "1.0" its point
        // (left out).
        {"scan-negative-decimals.jpg", false, true, false, false,
         {{-0.4, 102.1, 419.1}, {-0.2, 183.1, 417.2}, {0, 263.1, 415.4}, {0.2, 344.0, 413.5}, {0.4, 425.0, 411.6},
          {0.6, 505.0, 409.7}, {0.8, 586.0, 407.8}},
         {{0, 78.1, 419.7}, {0.2, 76.4, 345.7}, {0.4, 74.7, 271.7}, {0.6, 72.9, 197.7}, {0.8, 71.2, 123.8}, {1, 69.5, 49.8}}},
    };
    for (const ScanCase& c : cases) {
        std::string why;
        const Proposal p = propose_from_picture(testing::fixture_path(c.file).string(), why);
        ASSERT_TRUE(why.empty()) << why;
        for (const auto& [axis, good, log, ticks] :
             {std::tuple{&p.x, c.x_good, c.x_log, &c.x}, std::tuple{&p.y, c.y_good, c.y_log, &c.y}}) {
            ASSERT_TRUE(*axis && (*axis)->fit.found) << c.file << "\n" << proposal_json(p);
            const AxisProposal& a = **axis;
            EXPECT_EQ(!a.fit.doubtful, good) << c.file << ": " << a.fit.note << "\n" << proposal_json(p);
            if (good) {
                EXPECT_EQ(a.fit.log, log) << c.file;
                EXPECT_LE(worst_share(a, *ticks, log), 0.001) << c.file << "\n" << proposal_json(p);
            }
        }
    }
}

// The window reads on another thread: a reading that comes back after another picture was loaded
// is not shown over it.
TEST(RasterAxes, AReadingIsShownOnlyOverThePictureItWasReadFrom) {
    testing::FakePlatform platform;
    App app{platform, platform};
    app.frame.window.width = 16000;
    app.frame.window.height = 12000;
    start_program(app);
    const auto load = [&](const std::string& picture) {
        platform.pictures[picture] = PictureInfo{true, 640 * 15, 480 * 15, {}};
        platform.open_answers.push_back(picture);
        menu_load_image(app);
    };
    load(testing::fixture_path("ocr-chart.png").string());
    const std::optional<AxisReadingJob> job = begin_axis_reading(app, "");
    ASSERT_TRUE(job);
    const AxisReading reading = read_axes(*job);
    ASSERT_TRUE(reading.proposal.good()) << reading.proposal.found;

    load(testing::fixture_path("blank.png").string());
    finish_axis_reading(app, *job, reading);
    EXPECT_FALSE(app.image_window.proposal.shown);

    load(testing::fixture_path("ocr-chart.png").string());
    finish_axis_reading(app, *job, reading);
    EXPECT_TRUE(app.image_window.proposal.shown);

    // Accepted, an axis's far end (at a labelled tick) takes the label's own value, not the fit's
    // value there with its sub-pixel residual; the origin takes what the axes give where they meet.
    ASSERT_TRUE(accept_axis_proposal(app));
    for (const TextBox& box : {app.panel.axis_values[1], app.panel.axis_values[3]}) {
        const std::optional<double> v = tick_label_value(box.text);
        ASSERT_TRUE(v) << box.text;
        EXPECT_EQ(*v, std::round(*v * 100) / 100) << box.text << " is a label's value as written";
    }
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
