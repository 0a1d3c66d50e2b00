/*
 * Checks that shortest_number_text gives the shortest decimal text that reads back as the same
 * double, in exponent form for very large or very small values, writes negative zero as "0", and
 * gives empty text for NaN and infinity.
 */
#include "files/shortest_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kurvex {
namespace {

TEST(ShortestNumberText, WritesTheShortestTextThatReadsBack) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.1, "0.1"},
                 {-2.5, "-2.5"},
                 {1.0 / 3, "0.3333333333333333"},
                 {1e20, "1e+20"},
                 {12345, "12345"},
                 {-0.0, "0"},
                 {2.5e-7, "2.5e-07"},
                 {0.1 + 0.2, "0.30000000000000004"},
                 {std::nan(""), ""},
                 {std::numeric_limits<double>::infinity(), ""}};
    for (const auto& c : cases) EXPECT_EQ(shortest_number_text(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace kurvex
