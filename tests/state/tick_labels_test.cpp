/*
 * Checks tick_label_value, which reads a chart's tick label text as a number or gives none.
 */
#include <gtest/gtest.h>

#include "state/tick_labels.h"

namespace kurvex {
namespace {

TEST(TickLabelsTest, ReadsTheNumbersChartsPrint) {
    const struct {
        const char* label;
        double value;
    } cases[] = {
        {"0", 0},          {"12", 12},          {"-2.5", -2.5},        {"\u22122.5", -2.5},
        {"\u20133", -3},   {".5", 0.5},         {"3.", 3},             {" 40 ", 40},
        {"+1", 1},         {"1E3", 1000},       {"1e-3", 1e-3},        {"1.5E-07", 1.5e-07},
        {"10^3", 1000},    {"10^-3", 1e-3},     {"10\u00b3", 1000},    {"10\u207b\u00b2", 0.01},
        {"10\u2070", 1},   {"2\u00d710^3", 2000}, {"2.5\u00b710\u2074", 25000}, {"-10^2", -100},
        {"1,000", 1000},   {"-12,500.5", -12500.5}, {"10 000", 10000}, {"10\u2009000", 10000},
        {"2,5", 2.5},      {"50%", 50},
    };
    // Accepted forms include signs, E and caret exponents, escaped non-ASCII forms, thousands
    // separators of comma or space, a decimal comma as in "2,5" and a trailing percent sign;
    // equality is exact.
    for (const auto& c : cases) {
        const std::optional<double> v = tick_label_value(c.label);
        ASSERT_TRUE(v) << c.label;
        EXPECT_EQ(*v, c.value) << c.label;
    }
}

TEST(TickLabelsTest, TextThatIsNoNumberGivesNone) {
    // Rejected are texts without digits, misplaced separators, an exponent with no number, a caret
    // base other than 10, a double sign, and "1e99999", which overflows a double.
    for (const char* label : {"", "Time (s)", "a", "-", ".", "1.2.3", "10^", "10^x", "e3", "1e", "2x10", "12a",
                              "1,00,0", "1,2,3", "5^3", "--1", "1e99999", "\u2212"})
        EXPECT_FALSE(tick_label_value(label)) << label;
}

}  // namespace
}  // namespace kurvex
