/*
 * Checks fit_axis, which takes tick readings (a pixel place and its label text) and returns an
 * AxisFit. The AxisFit says whether a linear or log scale was found and whether it is doubtful,
 * with a note, and gives value_at from pixel to value plus one TickFit per input tick with its
 * read value, residual and used flag. The cases cover clean axes, misread or missing labels, and
 * inputs too few or too inconsistent to trust.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "state/axis_fit.h"

namespace kurvex {
namespace {

// Ticks every `step` pixels from `first`, labelled with the texts given.
std::vector<TickReading> ticks(double first, double step, std::vector<const char*> labels) {
    // With first 100, step 80 and six labels the places are 100, 180, ..., 500; a negative step
    // makes a y axis whose values rise up the picture.
    std::vector<TickReading> t;
    for (std::size_t i = 0; i < labels.size(); ++i) t.push_back({first + step * double(i), labels[i]});
    return t;
}

TEST(AxisFitTest, TakesLinearOrLogWhicheverTheLabelsFit) {
    const struct {
        const char* name;
        std::vector<TickReading> ticks;
        bool log;
        double at, value;  // a place and the value there
    } cases[] = {
        {"linear", ticks(100, 80, {"0", "2", "4", "6", "8", "10"}), false, 500, 10},
        {"negative decimals", ticks(50, 60, {"-1.5", "-1.0", "-0.5", "0.0", "0.5"}), false, 80, -1.25},
        {"a y axis counting down the picture", ticks(400, -70, {"0", "20", "40", "60"}), false, 365, 10},
        {"log with exponents", ticks(100, 100, {"10^0", "10^1", "10^2", "10^3"}), true, 250, std::sqrt(1000.0)},
        {"log in E form", ticks(30, 90, {"1E-3", "1E-2", "1E-1", "1E0", "1E1"}), true, 30, 1e-3},
    };
    // Tracing the first case, 500 is (500 - 100) / 80 = 5 steps from the first tick, so it reads
    // the sixth label, 10; in the exponent case, 250 is 1.5 steps past 10^0, giving 10^1.5 =
    // sqrt(1000).
    for (const auto& c : cases) {
        const AxisFit f = fit_axis(c.ticks);
        ASSERT_TRUE(f.found) << c.name;
        EXPECT_EQ(f.log, c.log) << c.name;
        EXPECT_FALSE(f.doubtful) << c.name << ": " << f.note;
        EXPECT_NEAR(f.value_at(c.at), c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << c.name;
        for (const TickFit& t : f.ticks) {
            EXPECT_TRUE(t.used) << c.name;
            // *t.read is dereferenced without a check, which holds only because every label in
            // these cases parses.
            EXPECT_NEAR(t.residual, 0, 1e-9 * std::max(1.0, std::fabs(*t.read))) << c.name;
        }
    }
}

TEST(AxisFitTest, AMisreadOrMissingLabelIsLeftOutAndMarked) {
    // "6" read as "8", a title that is no number, and a lost tick label ("" at 260).
    std::vector<TickReading> t = ticks(100, 40, {"0", "1", "2", "3", "", "5", "8", "7"});
    t.push_back({420, "Time (s)"});
    const AxisFit f = fit_axis(t);
    ASSERT_TRUE(f.found);
    EXPECT_FALSE(f.doubtful) << f.note;
    EXPECT_FALSE(f.log);
    // Indices 0 to 7 sit at 100, 140, ..., 380 and the title is index 8 at 420; the good labels
    // give value = (x - 100) / 40, so 340 reads 6 and the misread 8 there has residual 2.
    EXPECT_NEAR(f.value_at(340), 6, 1e-9);
    EXPECT_FALSE(f.ticks[6].used);
    EXPECT_NEAR(f.ticks[6].residual, 2, 1e-9);
    EXPECT_FALSE(f.ticks[4].used);
    // An empty label yields no read value at all, not a zero.
    EXPECT_FALSE(f.ticks[4].read);
    EXPECT_FALSE(f.ticks[8].used);
    EXPECT_NE(f.note.find("left out"), std::string::npos);
}

TEST(AxisFitTest, WhatCannotBeCheckedOrDoesNotAgreeIsDoubtful) {
    const struct {
        const char* name;
        std::vector<TickReading> ticks;
        bool found;
    } cases[] = {
        {"two labels", ticks(0, 100, {"0", "1"}), true},
        {"one label", ticks(0, 100, {"5"}), false},
        {"no numbers", ticks(0, 100, {"Time", "(s)"}), false},
        {"labels off their ticks", {{0, "0"}, {100, "1"}, {207, "2"}, {300, "3"}, {396, "4"}}, true},
        {"as many disagree as agree", ticks(0, 50, {"0", "1", "2", "9", "3", "12"}), true},
    };
    // Two labels give a line but leave nothing to check it with, while one label or none that
    // parse give no fit; all five kinds must come back doubtful with a note.
    for (const auto& c : cases) {
        const AxisFit f = fit_axis(c.ticks);
        EXPECT_EQ(f.found, c.found) << c.name;
        EXPECT_TRUE(f.doubtful) << c.name;
        EXPECT_FALSE(f.note.empty()) << c.name;
    }
}

}  // namespace
}  // namespace kurvex
