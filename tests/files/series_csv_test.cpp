/*
 * Checks that a set of series becomes CSV text in a long layout and a wide layout, and
 * tab-separated clipboard text, with each point's picture place turned into graph values through
 * an axis transform. Error columns are filled only where a side was given, and names and labels
 * are quoted when their characters call for it. A fixture of three series of uneven length covers
 * a hidden series, missing error sides and awkward labels. When a comma-decimal locale can be set,
 * it stays in force, so the expected dots show the number text does not follow the C locale. Each
 * case compares the whole text, line ends included.
 */
#include "files/series_csv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "support/comma_locale.h"

namespace kurvex {
namespace {

// Every row, the last one too, is followed by `end`, so each expected text ends with a line break.
std::string lines(std::initializer_list<std::string> rows, const char* end) {
    std::string out;
    for (const std::string& r : rows) out += r + end;
    return out;
}

// Only the error sides listed are set; the rest stay absent and are written as empty cells.
SeriesPoint point(float x, float y, std::initializer_list<std::pair<ErrorValues::Side, double>> errors = {},
                  std::string label = {}) {
    SeriesPoint p;
    p.x = x;
    p.y = y;
    for (const auto& [side, v] : errors) p.errors.set(side, v);
    p.label = std::move(label);
    return p;
}

// x = twips / 2 and y = twips above the origin / 4, or 10 to the (twips above it / 2000) on the log
// axis: round values that show any slip of an axis or a column.
AxisTransform frame(bool y_log) {
    // Worked numbers: picture x 1000 gives 1000 × 0.5 = 500. Picture y 6000 lies 2000 above the
    // origin at 8000, giving 2000 × 0.25 = 500 on the linear axis, or 10^(2000 × 0.0005) = 10 on
    // the log axis. Picture y 0 lies 8000 above, giving 2000 or 10^4 = 10000.
    AxisTransform t;
    t.origin_x = 0;
    t.origin_y = 8000;
    t.x_scale = 0.5;
    t.y_scale = y_log ? 0.0005 : 0.25;
    t.y_log = y_log;
    return t;
}

// Three series of different lengths: a plain one, a hidden one with some error sides and labels,
// and a short one whose label a spreadsheet would misread unquoted.
SeriesSet fixture() {
    SeriesSet set;
    // A fresh set already holds one series, which edit(0) hands out for writing.
    Series& control = set.edit(0);
    control.name = "Control";
    for (const auto& [x, y] : {std::pair{1000.f, 6000.f}, {3000.f, 4000.f}, {5000.f, 0.f}})
        control.points.push_back(point(x, y));

    Series dose;
    dose.name = "dose \"a\", b";
    // Although it is hidden, this series still appears in every layout below.
    dose.shown = false;
    dose.points.push_back(point(2000, 6000, {{ErrorValues::YMinus, 0.5}}, "a, b \"c\""));
    dose.points.push_back(
        point(4000, 7000, {{ErrorValues::XPlus, 2}, {ErrorValues::YPlus, 1.25}}, "tab\there"));
    set.add(dose);

    Series last;
    last.name = "C";
    // The quotes, carriage return and line feed force quoting with the inner quotes doubled in
    // both the CSV and the clipboard text.
    last.points.push_back(point(0, 8000, {}, "\"q\"\r\nnext"));
    set.add(last);
    return set;
}

TEST(SeriesCsv, LayoutsHoldEverySeriesWithTheirErrorValuesAndLabels) {
    // This returns null when no comma-decimal locale is available, and the test then runs in the
    // current locale. When one is set, the assert proves that C formatting really writes a comma.
    const char* locale = testing::use_comma_decimal_locale();
    testing::RestoreCLocale restore;
    if (locale) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }

    const SeriesSet set = fixture();
    const AxisTransform linear = frame(false), log_y = frame(true);
    // The name holds a quote and a comma, so its field is quoted and its quotes doubled. The wide
    // headers add " x", " y" and so on inside the quotes before closing them.
    const std::string dose = "\"dose \"\"a\"\", b";  // the name quoted, without its closing quote
    // In the wide layout a series gets a column only for a field that one of its points holds.
    // Control has just x and y, dose has no x_minus, and C adds only a label. Rows run to the
    // longest series, and shorter series are padded with empty cells. In the clipboard text a
    // comma or a lone quote leaves a field bare, while a tab or a line break quotes it.
    const struct {
        const char* what;
        std::function<std::string()> text;
        std::string expected;
    } cases[] = {
        // clang-format off
        {"long", [&] { return series_csv_text(set, linear, CsvLayout::Long); },
         lines({"series,x,y,x_minus,x_plus,y_minus,y_plus,label",
                "Control,500,500,,,,,",
                "Control,1500,1000,,,,,",
                "Control,2500,2000,,,,,",
                dose + "\",1000,500,,,0.5,,\"a, b \"\"c\"\"\"",
                dose + "\",2000,250,,2,,1.25,tab\there",
                "C,0,0,,,,,\"\"\"q\"\"\r\nnext\""},
               "\r\n")},
        {"wide", [&] { return series_csv_text(set, linear, CsvLayout::Wide); },
         lines({"Control x,Control y," + dose + " x\"," + dose + " y\"," + dose + " x_plus\"," + dose +
                    " y_minus\"," + dose + " y_plus\"," + dose + " label\",C x,C y,C label",
                "500,500,1000,500,,0.5,,\"a, b \"\"c\"\"\",0,0,\"\"\"q\"\"\r\nnext\"",
                "1500,1000,2000,250,2,,1.25,tab\there,,,",
                "2500,2000,,,,,,,,,"},
               "\r\n")},
        {"clipboard", [&] { return series_clipboard_text(set, linear); },
         lines({"series\tx\ty\tx_minus\tx_plus\ty_minus\ty_plus\tlabel",
                "Control\t500\t500\t\t\t\t\t",
                "Control\t1500\t1000\t\t\t\t\t",
                "Control\t2500\t2000\t\t\t\t\t",
                "dose \"a\", b\t1000\t500\t\t\t0.5\t\ta, b \"c\"",
                "dose \"a\", b\t2000\t250\t\t2\t\t1.25\t\"tab\there\"",
                "C\t0\t0\t\t\t\t\t\"\"\"q\"\"\r\nnext\""},
               "\n")},
        {"one series on a log axis, long",
         [&] { return series_csv_text(set, log_y, CsvLayout::Long, std::string("Control")); },
         lines({"series,x,y,x_minus,x_plus,y_minus,y_plus,label",
                "Control,500,10,,,,,",
                "Control,1500,100,,,,,",
                "Control,2500,10000,,,,,"},
               "\r\n")},
        {"one series on a log axis, wide",
         [&] { return series_csv_text(set, log_y, CsvLayout::Wide, std::string("Control")); },
         lines({"Control x,Control y", "500,10", "1500,100", "2500,10000"}, "\r\n")},
        {"one series, clipboard", [&] { return series_clipboard_text(set, linear, std::string("C")); },
         lines({"series\tx\ty\tx_minus\tx_plus\ty_minus\ty_plus\tlabel", "C\t0\t0\t\t\t\t\t\"\"\"q\"\"\r\nnext\""},
               "\n")},
        {"no series of that name", [&] { return series_csv_text(set, linear, CsvLayout::Wide, std::string("c")); },
         ""},
        // clang-format on
    };
    // On a failure, the case's description is printed.
    for (const auto& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what;
}

}  // namespace
}  // namespace kurvex
