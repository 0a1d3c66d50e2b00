// The preview's mask: the pixels a trace would follow for the colour and tolerance, made again
// only when one of them (or the picture) changes.
#include "workspace/trace_preview.h"

#include <gtest/gtest.h>

#include "trace/chart_canvas.h"
#include "workspace/trace.h"

namespace kurvex::testing {
namespace {

TEST(TracePreview, SelectsThePixelsWithinTheToleranceOfTheColour) {
    Canvas c(120, 80);
    c.stroke(sample_curve([](double x) { return 40 + 20 * std::sin(x / 15); }, 0, 120), 2, kBlue);
    c.stroke(sample_curve([](double x) { return 20 + x / 3; }, 0, 120), 2, kOrange);
    c.noise(3);
    TracePreview preview;
    std::vector<std::size_t> selected;
    for (double tolerance : {5.0, 30.0, 60.0}) {
        SCOPED_TRACE(tolerance);
        ASSERT_TRUE(preview.update(c, 1, kBlue, kWhite, tolerance));
        const ColourMatch match(kBlue, kWhite, tolerance);
        std::size_t on = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const bool want = match.selects(c.rgb(x, y));
                ASSERT_EQ(preview.mask()[std::size_t(y * c.width() + x)] != 0, want) << x << "," << y;
                on += want;
            }
        selected.push_back(on);
        // The orange curve is never selected.
        for (int x = 10; x < 110; x += 10) EXPECT_EQ(preview.mask()[std::size_t(int(20 + x / 3.0) * 120 + x)], 0);
    }
    EXPECT_LT(selected[0], selected[1]);
    EXPECT_LE(selected[1], selected[2]);
}

TEST(TracePreview, IsMadeAgainOnlyWhenColourToleranceOrPictureChange) {
    Canvas c(60, 40);
    c.stroke(sample_curve([](double x) { return 20 + x / 4; }, 0, 60), 2, kRed);
    TracePreview preview;
    EXPECT_TRUE(preview.update(c, 1, kRed, kWhite, 30));
    EXPECT_FALSE(preview.update(c, 1, kRed, kWhite, 30));  // the pointer moved along the same curve
    EXPECT_TRUE(preview.update(c, 1, kRed, kWhite, 31));
    EXPECT_TRUE(preview.update(c, 1, kBlue, kWhite, 31));
    EXPECT_TRUE(preview.update(c, 2, kBlue, kWhite, 31));  // another picture
    EXPECT_EQ(preview.times_made(), 4);
}

}  // namespace
}  // namespace kurvex::testing
