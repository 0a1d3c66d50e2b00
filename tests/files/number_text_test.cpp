/*
 * Checks the number text helpers, and the order a file line takes through them. format_number
 * writes a value through a pattern of '#', '0' and '.'. number_text_single, number_text_double and
 * number_text_integer give an item with a sign column in front and a space after. print_zone_line
 * joins items into a CR LF line of 14-column zones. split_number_fields cuts a line back into
 * fields, and parse_number and read_leading_number read each field. The round-trip tests chain all
 * of these and require that writing the read values again gives the same text; the last test
 * repeats a sample under a comma-decimal locale.
 */
#include "files/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/comma_locale.h"

namespace kurvex {
namespace {

// One pattern, the value written through it and the exact text format_number must return.
struct FormatCase {
    const char* pattern;
    double value;
    const char* expected;
};

TEST(FormatNumber, WritesThroughPatterns) {
    // After the point, '0' places always show and '#' places show only when not zero.
    // "######0.0###" allows four decimals, so 1.23456 rounds to 1.2346, and 0.00004 rounds to
    // 0.0000 and keeps only its required place: "0.0". A '#' before the point shows nothing for a
    // zero integer part ("###" with 0 gives "", ".5" for 0.5), '0' pads (5 through "000" gives
    // "005"), integer digits are never cut, and the point stays even with no decimals ("10.").
    const FormatCase cases[] = {
        {"######0.0###", 2, "2.0"},
        {"######0.0###", 1.23456, "1.2346"},
        {"######0.0###", 0.00004, "0.0"},
        {"######0.0###", -0.5, "-0.5"},
        {"######0.0###", -0.00001, "-0.0"},  // rounds to zero and keeps its sign
        {"######0.0###", 123456789.5, "123456789.5"},
        {"######0.0####", -3.14159, "-3.14159"},
        {"######0.0####", 0.1234567, "0.12346"},
        {"######0.0####", 2, "2.0"},
        {"#####0.0###", -1234.56789, "-1234.5679"},
        {"#####0.0#####", 0.000001, "0.000001"},
        {"####0.0####", 0.99999999, "1.0"},
        {"#######.0###", 0.5, ".5"},
        {"#######.0###", 12, "12.0"},
        {"#######.0###", -0.25, "-.25"},
        {"#######.0###", 0, ".0"},
        {"#######0", 123456789012.0, "123456789012"},  // more digits than the pattern shows
        {"#######0", 0, "0"},
        {"####0", -0.4, "-0"},
        {"#####0", 4800, "4800"},
        {"###", 0, ""},
        {"###", 7, "7"},
        {"###", 1234, "1234"},
        {"###", -0.4, ""},
        {"##", 0, ""},
        {"##", -1, "-1"},
        {"######", 3600, "3600"},
        {"######", 0, ""},
        {"############", 0, ""},
        {"############", 16777215, "16777215"},
        {"000", 255, "255"},
        {"000", 5, "005"},
        {"000", 0, "000"},
        {"#####.##", 0.1, ".1"},
        {"#####.##", 10, "10."},
        {"#####.##", 10.5, "10.5"},
        {"#####.##", 100, "100."},
        {"#####.##", 0, "."},
        {"#######0", 1e20, "100000000000000000000"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(format_number(c.value, c.pattern), c.expected)
            << "pattern " << c.pattern << ", value " << c.value;
}

// Exact binary halves go to the even neighbour; a decimal that only looks like a half is rounded
// by its true binary value.
TEST(FormatNumber, RoundsExactHalvesToEven) {
    // Two optional decimals put 0.125 exactly between .12 and .13, so it goes to the even .12,
    // while 0.375 goes to .38; through "###", 0.5 rounds to 0 and so shows nothing.
    const FormatCase cases[] = {
        {"#####.##", 0.125, ".12"},
        {"#####.##", 0.375, ".38"},
        {"######0.0###", 0.03125, "0.0312"},
        {"######0.0###", 0.09375, "0.0938"},
        {"######0.0###", -0.03125, "-0.0312"},
        {"####0", 2.5, "2"},
        {"####0", 3.5, "4"},
        {"####0", -2.5, "-2"},
        {"###", 0.5, ""},
        {"###", 1.5, "2"},
        {"#####.##", 1.005, "1."},   // stored as 1.00499999999999989...
        {"#####.##", 0.165, ".17"},  // stored as 0.16500000000000000777...
        {"#####.##", 0.175, ".17"},  // stored as 0.17499999999999998889...
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(format_number(c.value, c.pattern), c.expected)
            << "pattern " << c.pattern << ", value " << c.value;
}

TEST(FormatNumber, HugeAndNonFiniteValuesDoNotCrash) {
    // 1e300 has 301 integer digits, and the pattern adds ".0", so 303 characters; the most
    // negative double through "#" is 309 digits and its minus sign, 310.
    const std::string huge = format_number(1e300, "######0.0###");
    ASSERT_EQ(huge.size(), 301u + 2u);
    EXPECT_EQ(huge.substr(0, 4), "1000");
    EXPECT_EQ(huge.substr(huge.size() - 2), ".0");
    EXPECT_EQ(format_number(-std::numeric_limits<double>::max(), "#").size(), 310u);

    const double inf = std::numeric_limits<double>::infinity();
    // Non-finite values ignore the pattern, so even "000" gives "-Inf" with no padding.
    EXPECT_EQ(format_number(std::nan(""), "######0.0###"), "NaN");
    EXPECT_EQ(format_number(inf, "###"), "Inf");
    EXPECT_EQ(format_number(-inf, "000"), "-Inf");
}

// A value and the full item text expected for it: sign column, digits, trailing space.
struct SingleCase {
    float value;
    const char* expected;
};
struct DoubleCase {
    double value;
    const char* expected;
};

// Single precision shows at most seven significant digits and drops the zero before the point.
// 12345678 needs eight, so it goes to E form with seven digits, 1.234568E+07, and trailing zeros
// go too: 10000000 is 1E+07. Small values stay fixed down to .001, while 0.0001 is already 1E-04,
// and the exponent keeps at least two digits. Negative zero prints as " 0 ", with no sign.
TEST(NumberText, SinglePrecision) {
    const SingleCase cases[] = {
        {0.25f, " .25 "},
        {-0.5f, "-.5 "},
        {1152, " 1152 "},
        {0, " 0 "},
        {-0.0f, " 0 "},
        {-1, "-1 "},
        {2.5f, " 2.5 "},
        {0.1f, " .1 "},
        {1.0f / 3, " .3333333 "},
        {-2844.75f, "-2844.75 "},
        {1234567, " 1234567 "},
        {1234567.5f, " 1234568 "},  // halves to even
        {1234568.5f, " 1234568 "},
        {12345678, " 1.234568E+07 "},
        {123456789.0f, " 1.234568E+08 "},
        {10000000, " 1E+07 "},
        {std::numeric_limits<float>::max(), " 3.402823E+38 "},
        {0.001f, " .001 "},
        {-0.00123f, "-.00123 "},
        {0.0001f, " 1E-04 "},
        {0.00001f, " 1E-05 "},
        {-1.5e-7f, "-1.5E-07 "},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
    };
    for (const SingleCase& c : cases)
        EXPECT_EQ(number_text_single(c.value), c.expected) << "value " << c.value;
}

TEST(NumberText, DoublePrecision) {
    const DoubleCase cases[] = {
        {0.25, " .25 "},
        {1152, " 1152 "},
        {-0.0, " 0 "},
        {0.1, " .1 "},
        {0.1 + 0.2, " .3 "},
        {1.0 / 3, " .333333333333333 "},
        {-2.0 / 3, "-.666666666666667 "},
        {123456789012345.0, " 123456789012345 "},
        {999999999999999.9, " 1E+15 "},  // rounds up into the sixteenth integer digit
        {1234567890123456.0, " 1.23456789012346E+15 "},
        {1e100, " 1E+100 "},
        {std::numeric_limits<double>::max(), " 1.79769313486232E+308 "},
        {0.0009999999999999996, " .001 "},  // the switch looks at the rounded value
        {-2.5e-5, "-2.5E-05 "},
        {1e-300, " 1E-300 "},
    };
    for (const DoubleCase& c : cases)
        EXPECT_EQ(number_text_double(c.value), c.expected) << "value " << c.value;

    const double inf = std::numeric_limits<double>::infinity();
    // NaN takes the sign-column space like a positive value; only negative infinity gets the
    // minus.
    EXPECT_EQ(number_text_double(std::nan("")), " NaN ");
    EXPECT_EQ(number_text_double(-inf), "-Inf ");
    EXPECT_EQ(number_text_single(std::numeric_limits<float>::infinity()), " Inf ");
}

// Integers use the same sign column and trailing space, and the most negative long long, which has
// no positive counterpart, still prints all nineteen digits.
TEST(NumberText, Integers) {
    EXPECT_EQ(number_text_integer(23), " 23 ");
    EXPECT_EQ(number_text_integer(-1), "-1 ");
    EXPECT_EQ(number_text_integer(0), " 0 ");
    EXPECT_EQ(number_text_integer(std::numeric_limits<long long>::min()),
              "-9223372036854775808 ");
}

// With one item the line is that item and CR LF. With two, the second starts at the next 14-column
// boundary after the first.
TEST(PrintZoneLine, MovesTheSecondItemToTheNextZone) {
    EXPECT_EQ(print_zone_line("[dig file]"), "[dig file]\r\n");
    EXPECT_EQ(print_zone_line(""), "\r\n");
    // a sign space, 1152, a trailing space, eight zone spaces, then the second number
    EXPECT_EQ(print_zone_line(" 1152 ", " 2844 "), " 1152 " + std::string(8, ' ') + " 2844 \r\n");
    // " 32768 " is 7 characters, so 7 spaces reach column 14, and " 1 " makes 17 before CR LF.
    EXPECT_EQ(print_zone_line(" 32768 ", " 1 "), " 32768         1 \r\n");
    EXPECT_EQ(print_zone_line(" 32768 ", " 1 ").size(), 17u + 2u);

    const std::string fourteen(14, ' ');
    // Two empty items still give a full zone of spaces before the line end.
    EXPECT_EQ(print_zone_line("", ""), fourteen + "\r\n");
    const struct {
        std::size_t first_length, spaces;
    } cases[] = {{0, 14}, {1, 13}, {13, 1}, {14, 14}, {15, 13}, {27, 1}, {28, 14}};
    for (const auto& c : cases) {
        const std::string first(c.first_length, 'x');
        EXPECT_EQ(print_zone_line(first, "y"), first + std::string(c.spaces, ' ') + "y\r\n")
            << "first item of " << c.first_length << " characters";
    }
}

// Leading spaces are skipped, the longest number at the start is taken and the rest ignored, and 0
// comes back when there is none. Spaces after the sign or between digits are passed over ("- 4",
// "1 000"), and a bare "e" or "e+" leaves the mantissa standing. Overflow and underflow both give
// 0, judged after the exponent: 401 digits alone overflow, but with e-400 they are 1.
TEST(ReadLeadingNumber, TakesTheLongestLeadingNumber) {
    const std::string many_digits = "1" + std::string(400, '0');
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {" -3.5E2x", -350},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"1e", 1},
        {"1e+", 1},
        {"2E-1", 0.2},
        {"1e3", 1000},
        {"+2", 2},
        {"  7", 7},
        {"- 4", -4},
        {"1 000", 1000},
        {"1.5.5", 1.5},
        {"1,5", 1},
        {"0x1A", 0},
        {"--1", 0},
        {"E5", 0},
        {".", 0},
        {"-", 0},
        {"inf", 0},
        {"nan", 0},
        {"1e999", 0},
        {"-1e999", 0},
        {"1e-999", 0},
        {"1e99999999999999999999999", 0},
        {many_digits, 0},
        {many_digits + "e-400", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_leading_number(c.text), c.expected) << "text \"" << c.text << '"';
}

// Space, comma, tab, CR and LF all separate fields, and runs of them make no empty fields.
TEST(SplitNumberFields, SkipsEmptyFields) {
    using Fields = std::vector<std::string_view>;
    EXPECT_EQ(split_number_fields(" 1152         2844 \r\n"), (Fields{"1152", "2844"}));
    EXPECT_EQ(split_number_fields("1,2\t3\r\n\r\n-.5,,"), (Fields{"1", "2", "3", "-.5"}));
    EXPECT_EQ(split_number_fields(" , \r\n"), Fields{});
    EXPECT_EQ(split_number_fields(""), Fields{});
}

// Unlike read_leading_number, the whole field must be one number, with no spaces around it.
// Underflow ("1e-999") is read as 0, but overflow is refused, and so are "1e" and "1e+", which
// read_leading_number takes as 1.
TEST(ParseNumber, AcceptsWholeNumbersOnly) {
    const struct {
        const char* field;
        double expected;
    } valid[] = {
        {"-.5", -0.5},   {"1.5E-07", 1.5e-7}, {"1e3", 1000},   {"+2", 2},
        {"0.5", 0.5},    {"5.", 5},           {"1152", 1152},  {"-1.234568E+08", -123456800},
        {"1E-05", 1e-5}, {"1e-999", 0},       {"-0", 0},
    };
    for (const auto& c : valid) {
        const std::optional<double> v = parse_number(c.field);
        ASSERT_TRUE(v.has_value()) << c.field;
        EXPECT_EQ(*v, c.expected) << c.field;
    }

    const char* invalid[] = {"1.2.3", "E5",   "",    "nan", "inf", "-inf", "1e999", "-1e999",
                             "-",     ".",    "+",   "-.",  "1e",  "1e+",  " 1",    "1 ",
                             "1,5",   "0x10", "--1", "+-1", "1e2.5", "12abc", "1E5E5"};
    for (const char* field : invalid)
        EXPECT_FALSE(parse_number(field).has_value()) << '"' << field << '"';
}

// Halves go to the even integer, so 2147483647.5 would become 2147483648, which is out of range.
// -2147483648.5 goes to the even -2147483648, which fits, but -2147483648.6 rounds to -2147483649
// and is refused. NaN and both infinities give no value.
TEST(ToInt32HalfEven, RoundsAndChecksTheRange) {
    const struct {
        double value;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {1234.5, 1234},
        {1235.5, 1236},
        {-0.5, 0},
        {0.5, 0},
        {1.5, 2},
        {-1.5, -2},
        {0.49999999999999994, 0},  // adding 0.5 and flooring would give 1
        {2.4999999999999996, 2},
        {32767.5, 32768},
        {40000, 40000},
        {-40000.5, -40000},
        {2147483647.4, 2147483647},
        {2147483647.5, std::nullopt},
        {-2147483648.5, -2147483648},
        {-2147483648.6, std::nullopt},
        {-2147483649.0, std::nullopt},
        {1e300, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(to_int32_half_even(c.value), c.expected) << c.value;
}

// A file line of two numbers is written, split and parsed back; writing the parsed values again
// must give the same line. Random bit patterns cover every exponent, subnormals included.
TEST(NumberTextRoundTrip, SinglesSurviveWriteAndRead) {
    // A fixed seed makes a failing line repeat. Any 32-bit pattern becomes a float, and patterns
    // that give infinity or NaN are drawn again.
    std::mt19937 random(12345);
    for (int i = 0; i < 20000; ++i) {
        float values[2];
        for (float& v : values) {
            do v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
            while (!std::isfinite(v));
        }
        const std::string line =
            print_zone_line(number_text_single(values[0]), number_text_single(values[1]));
        const std::vector<std::string_view> fields = split_number_fields(line);
        ASSERT_EQ(fields.size(), 2u) << line;
        float back[2];
        for (int k = 0; k < 2; ++k) {
            const std::optional<double> parsed = parse_number(fields[k]);
            ASSERT_TRUE(parsed.has_value()) << line;
            // Seven significant digits are off by at most half a unit in the seventh, under 5e-7
            // of the value, so 1e-6 leaves room.
            EXPECT_LE(std::fabs(*parsed - values[k]), 1e-6 * std::fabs(values[k])) << line;
            // Both readers must agree on every field the writer makes.
            EXPECT_EQ(read_leading_number(fields[k]), *parsed) << line;
            back[k] = static_cast<float>(*parsed);
        }
        // The float nearest the parsed value need not be the original one, but its text must be.
        ASSERT_EQ(print_zone_line(number_text_single(back[0]), number_text_single(back[1])), line);
    }
}

TEST(NumberTextRoundTrip, DoublesSurviveWriteAndRead) {
    // The same chain for doubles, with one item per line; fifteen digits keep the error under
    // 5e-15 of the value, inside 1e-14.
    std::mt19937_64 random(54321);
    for (int i = 0; i < 20000; ++i) {
        double value;
        do value = std::bit_cast<double>(static_cast<std::uint64_t>(random()));
        while (!std::isfinite(value));
        const std::string text = number_text_double(value);
        const std::vector<std::string_view> fields = split_number_fields(text);
        ASSERT_EQ(fields.size(), 1u) << text;
        const std::optional<double> parsed = parse_number(fields[0]);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_LE(std::fabs(*parsed - value), 1e-14 * std::fabs(value)) << text;
        ASSERT_EQ(number_text_double(*parsed), text);
    }
}

// Under a locale whose decimal separator is the comma, text still uses the point both ways.
TEST(NumberTextLocale, IgnoresACommaDecimalLocale) {
    // A null name means no comma-decimal locale could be set up, and the test skips instead of
    // failing.
    const char* chosen = testing::use_comma_decimal_locale();
    if (chosen == nullptr) GTEST_SKIP() << "no comma-decimal locale could be made (localedef, locales package)";
    testing::RestoreCLocale restore;
    // Confirms the locale really uses the comma, so the expectations below test something.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << chosen;

    EXPECT_EQ(format_number(1.5, "######0.0###"), "1.5");
    EXPECT_EQ(format_number(0.5, "#######.0###"), ".5");
    EXPECT_EQ(number_text_single(-2844.75f), "-2844.75 ");
    EXPECT_EQ(number_text_double(0.25), " .25 ");
    EXPECT_EQ(number_text_double(-2.5e-5), "-2.5E-05 ");
    EXPECT_EQ(read_leading_number("3.5"), 3.5);
    // Under this locale a comma still ends the number, so "3,5" reads as 3.
    EXPECT_EQ(read_leading_number("3,5"), 3);
    EXPECT_EQ(parse_number("-.25"), -0.25);
    EXPECT_FALSE(parse_number("0,5").has_value());
}

}  // namespace
}  // namespace kurvex
