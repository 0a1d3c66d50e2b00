/*
 * Tests how project_text writes a project's data series and how parse_project reads them back.
 * base_project is a calibrated project with no points, and small builders add series to it;
 * rich_project packs every series feature into one project. The tests check exact round trips,
 * including under a comma-decimal locale. They check that a project the digitized slots can hold
 * is written with no series section, that a reader skipping the section still gets the first
 * digitized_capacity points, and that each malformed line is refused with its line number. The
 * size limits are checked, and why_unstorable must refuse whatever could not be read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "files/project_format.h"
#include "support/comma_locale.h"

namespace kurvex {
namespace {

// A calibrated project with no points: the part of the file every test shares.
Project base_project() {
    Project p;
    p.image_file = "/data/chart.png";
    p.axes_origin_x = 1000, p.axes_origin_y = 9000, p.x_end_x = 9000, p.x_end_y = 9000;
    p.y_end_x = 1000, p.y_end_y = 1000;
    p.axis_values = {"0", "10", "0", "100"};
    p.transform.origin_x = 1000, p.transform.origin_y = 9000;
    p.transform.x_scale = 0.00125, p.transform.y_scale = 0.0125;
    p.base_height = 10000, p.base_width = 12000;
    p.ref_width = 12000, p.ref_height = 10000;
    // The slots are numbered from 1, and point_slots is one more than the points held; here there
    // are none.
    p.point_x = {0, 0};
    p.point_y = {0, 0};
    return p;
}

// A point with no error values and no label.
SeriesPoint at(float x, float y) { return SeriesPoint{x, y, {}, {}}; }

// Appends points at x = 100 + step * i and y = 5000 - i; with the default step the first two are
// (100, 5000) and (110, 4999), as in the expected text below.
Series series_of(Series s, int points, float step = 10) {
    for (int i = 0; i < points; ++i) s.points.push_back(at(100 + step * float(i), 5000 - float(i)));
    return s;
}

Series named(const std::string& name, int points) {
    Series s = default_series(0);
    s.name = name;
    return series_of(s, points);
}

// A refused text records a failure but still returns an empty Project, so the test can go on.
Project parsed(const std::string& text) {
    std::string error;
    const std::optional<Project> p = parse_project(text, error);
    EXPECT_TRUE(p) << error;
    return p.value_or(Project{});
}

std::string refusal(const std::string& text) {
    std::string error;
    EXPECT_FALSE(parse_project(text, error));
    return error;
}

// The 1-based number of the line that starts with `start`.
int line_of(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\r\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    int line = 2;
    for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
    return line;
}

// A project with every feature of the series: several series, error values with some absent,
// labels with commas, quotes and tabs, a hidden series, one in x order, one empty, one longer
// than the digitized slots, and values whose shortest text is not their seven-digit one.
Project rich_project() {
    Project p = base_project();
    p.transform.x_log = true;  // the section follows the axis scales
    Series a = default_series(0);
    a.name = "Control, n=12";
    SeriesPoint p1 = at(1234.5678f, -0.1f);
    p1.errors.set(ErrorValues::YMinus, 0.1);
    // 2.5e-300 and 4.9e-324, the smallest subnormal double, need their exponent kept, and
    // -0.30000000000000004 needs seventeen digits.
    p1.errors.set(ErrorValues::YPlus, 2.5e-300);
    p1.label = "Group \"A\", dose\t5";
    // 2147483000 is the edge of the range the writer accepts for a place.
    SeriesPoint p2 = at(2147483000.0f, 1e-30f);
    p2.errors.set(ErrorValues::XMinus, -0.30000000000000004);
    p2.errors.set(ErrorValues::XPlus, 4.9e-324);
    p2.label = "\"";
    a.points.push_back(p1);
    a.points.push_back(p2);
    a.points.push_back(at(3, 4));
    Series b = named("  hidden, by x  ", 0);
    b.shown = false;
    b.order = PointOrder::ByX;
    b.marker = MarkerShape::Diamond;
    // 0xFFFFFF is the top of the colour range 0 to 16777215.
    b.color = 0xFFFFFF;
    p.series = {a, b, series_of(named("long", 0), 150, 0.25f)};
    // current_series counts from 0, so this is b.
    p.current_series = 1;
    return p;
}

TEST(ProjectSeries, EverySeriesReadsBackWhole) {
    const Project p = rich_project();
    ASSERT_FALSE(why_unstorable(p, "rich.dig"));
    const std::string text = project_text(p, "rich.dig");
    const Project q = parsed(text);
    EXPECT_EQ(q.series, p.series);
    EXPECT_EQ(q.current_series, 1u);
    EXPECT_TRUE(q.transform.x_log);
    EXPECT_EQ(project_text(q, "rich.dig"), text);
    // The settings line holds the colour, the marker, 0 for hidden, "x" for the order and the
    // point count, and the name keeps its outer spaces.
    EXPECT_NE(text.find("\r\n  hidden, by x  \r\n16777215 diamond 0 x 0\r\nlong\r\n"), std::string::npos);
    // The label is quoted with its inner quotes doubled, and the tab stays as it is.
    EXPECT_NE(text.find(" \"Group \"\"A\"\", dose\t5\"\r\n"), std::string::npos);

    // Under a comma decimal locale the file is the same, and reads back the same.
    testing::RestoreCLocale restore;
    // Switching the locale must change neither the text written nor what is read back.
    if (!testing::use_comma_decimal_locale()) GTEST_SKIP() << "no comma decimal locale";
    EXPECT_EQ(project_text(p, "rich.dig"), text);
    EXPECT_EQ(parsed(text).series, p.series);
}

TEST(ProjectSeries, OneSeriesAsANewProjectHasItIsWrittenAsBefore) {
    // Today's text of a project with two points, as the digitized slots alone describe it.
    const std::string today =
        "[dig file]\r\nplain.dig\r\n[image file]\r\n/data/chart.png\r\n[reference axes]\r\n"
        " 1000          9000 \r\n 9000          9000 \r\n 1000          1000 \r\n"
        "[transformation parameter]\r\n0\r\n10\r\n0\r\n100\r\n 1000          9000 \r\n"
        " 1             0 \r\n 0             1 \r\n .00125        .0125 \r\n 0             0 \r\n"
        "[image size]\r\n 10000         12000 \r\n 12000         10000 \r\n"
        "[digitized coordinates]\r\n 3 \r\n 100           5000 \r\n 110           4999 \r\n              \r\n"
        "[spline control point]\r\n-1 \r\n\r\n";
    Project slots = base_project();
    slots.point_slots = 3;
    slots.point_x = {0, 100, 110, 0};
    slots.point_y = {0, 5000, 4999, 0};
    // The slots alone must give today's text byte for byte.
    ASSERT_EQ(project_text(slots, "plain.dig"), today);

    Project p = base_project();
    p.series = {series_of(default_series(0), 2)};
    // One default series of two points writes the very same bytes, with no series section.
    EXPECT_EQ(project_text(p, "plain.dig"), today);
    p.series = {series_of(default_series(0), digitized_capacity)};
    EXPECT_EQ(project_text(p, "plain.dig").find("[data series]"), std::string::npos);
    // A default series that fills the slots exactly still needs no section, and reading such a
    // file gives no series at all, only slots.
    EXPECT_TRUE(parsed(project_text(p, "plain.dig")).series.empty());
}

// A vertex read off a PDF page keeps a place single precision cannot hold: it is saved in full
// after the series, and reopens to the very same place; a place the series section disagrees with
// (a hand edit) leaves the rounded one standing.
TEST(ProjectSeries, PlacesBeyondSinglePrecisionReadBackExactly) {
    Project p = base_project();
    Series s = series_of(default_series(0), 2);
    SeriesPoint exact = at(0, 0);
    exact.x = 1234.5678901234;
    exact.y = 4321.0000000001;
    s.points.push_back(exact);
    p.series = {std::move(s), named("other", 1)};
    const std::string text = project_text(p, "exact.dig");
    // "1 3" names series 1, point 3, and the place is written in full after the series.
    EXPECT_NE(text.find("\r\n[exact places]\r\n1 3 1234.5678901234 4321.0000000001\r\n\r\n"), std::string::npos)
        << text;
    const Project q = parsed(text);
    EXPECT_EQ(q.series, p.series);
    EXPECT_EQ(project_text(q, "exact.dig"), text);

    std::string edited = text;
    edited.replace(edited.find("1 3 1234.5678901234"), 19, "1 3 1300.5678901234");
    // When the full x no longer rounds to the float written for the point, the whole exact place
    // is dropped, and y falls back to its rounded value too.
    EXPECT_EQ(parsed(edited).series[0].points[2].x, double(float(exact.x)));
    EXPECT_EQ(parsed(edited).series[0].points[2].y, double(float(exact.y)));
    // A series number that is not a number makes the line unreadable, and the file is refused.
    edited.replace(edited.find("1 3 1300"), 3, "x 3");
    EXPECT_NE(refusal(edited).find("does not hold an exact place"), std::string::npos);
}

// Each change alone is more than the slots can hold, so each must bring the section and survive
// the round trip.
TEST(ProjectSeries, AnythingTheSlotsCannotHoldBringsTheSection) {
    struct Case {
        const char* what;
        void (*change)(Series&);
    };
    const Case cases[] = {
        {"101 points", [](Series& s) { s = series_of(s, digitized_capacity + 1 - int(s.points.size())); }},
        {"an error value",
         [](Series& s) {
             SeriesPoint pt = s.points[0];
             pt.errors.set(ErrorValues::XPlus, 0.5);
             // A point is changed by copying it, editing the copy and setting it back through set.
             s.points.set(0, pt);
         }},
        {"a label",
         [](Series& s) {
             SeriesPoint pt = s.points[1];
             pt.label = "a";
             s.points.set(1, pt);
         }},
        {"a name", [](Series& s) { s.name = "Treated"; }},
        {"a colour", [](Series& s) { s.color = series_color(1); }},
        {"a marker", [](Series& s) { s.marker = MarkerShape::Cross; }},
        {"hidden", [](Series& s) { s.shown = false; }},
        {"x order", [](Series& s) { s.order = PointOrder::ByX; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = base_project();
        p.series = {series_of(default_series(0), 2)};
        c.change(p.series[0]);
        const std::string text = project_text(p, "one.dig");
        EXPECT_NE(text.find("[data series]"), std::string::npos);
        EXPECT_EQ(parsed(text).series, p.series);
    }
    Project two = base_project();
    // A second series, even an empty one, brings the section too.
    two.series = {series_of(default_series(0), 2), named("Series 2", 0)};
    EXPECT_NE(project_text(two, "two.dig").find("[data series]"), std::string::npos);
}

TEST(ProjectSeries, ReadersThatKnowNoSeriesTakeTheFirst100Points) {
    Project p = base_project();
    p.transform.y_log = true;
    p.series = {series_of(default_series(0), 150), named("B", 3)};
    const std::string text = project_text(p, "old.dig");

    // Under a heading it does not know, the section is passed over whole, as an older reader does.
    std::string unknown = text;
    // "[data series]" is 13 characters; under a heading the reader does not know, it reads only
    // the slots.
    unknown.replace(unknown.find("[data series]"), 13, "[later things]");
    for (const std::string& t : {text, unknown}) {
        const Project q = parsed(t);
        // The 150 points fill the slots to their capacity, and the rest are only in the section.
        ASSERT_EQ(q.point_slots, digitized_capacity + 1);
        for (int k = 1; k <= digitized_capacity; ++k) {
            EXPECT_EQ(q.point_x[std::size_t(k)], p.series[0].points[std::size_t(k - 1)].x) << k;
            EXPECT_EQ(q.point_y[std::size_t(k)], p.series[0].points[std::size_t(k - 1)].y) << k;
        }
        EXPECT_TRUE(q.transform.y_log);
    }
    EXPECT_TRUE(parsed(unknown).series.empty());
    EXPECT_EQ(parsed(text).series, p.series);
}

TEST(ProjectSeries, AMalformedSectionIsRefusedAtItsLine) {
    Project p = base_project();
    Series a = series_of(named("A", 0), 2);
    SeriesPoint labelled = a.points[1];
    labelled.label = "x";
    a.points.set(1, labelled);
    p.series = {a, series_of(named("B", 0), 1)};
    const std::string good = project_text(p, "bad.dig");
    const int h = line_of(good, "[data series]");
    // h+1 counts, h+2 "A", h+3 its settings, h+4 and h+5 its points, h+6 "B", h+7 its settings,
    // h+8 its point, h+9 the empty line.
    const auto with_line = [&](int number, const std::string& line) {
        std::size_t start = 0;
        for (int i = 1; i < number; ++i) start = good.find("\r\n", start) + 2;
        return good.substr(0, start) + line + good.substr(good.find("\r\n", start));
    };
    struct Case {
        int line;          // the line changed, from the heading
        const char* text;  // what it holds instead
        int named;         // the line the message names, from the heading
        const char* why;
    };
    const Case cases[] = {
        {1, " 2             3 ", 1, "numbered 1 to 2"},
        {1, " 0             1 ", 1, "1 to 1000"},
        {1, " 1001          1 ", 1, "1 to 1000"},
        {1, " 2 ", 1, "two whole numbers"},
        {1, " 2.5           1 ", 1, "two whole numbers"},
        {1, " 3             1 ", 9, "no name for series 3 of 3"},  // fewer series than counted
        {1, " 1             1 ", 6, "should be the empty line"},   // more series than counted
        {2, "", 2, "no name for series 1 of 2"},
        {2, "  \t ", 2, "no name"},
        {6, "A", 6, "second series \"A\""},
        {3, "16777216 square 1 made 2", 3, "0 to 16777215"},
        {3, "-1 square 1 made 2", 3, "0 to 16777215"},
        {3, "red square 1 made 2", 3, "for the colour"},
        {3, "0 star 1 made 2", 3, "\"star\" for the marker"},
        {3, "0 square yes made 2", 3, "0 or 1"},
        {3, "0 square 1 y 2", 3, "\"made\" or \"x\""},
        {3, "0 square 1 made 2.5", 3, "number of points"},
        {3, "0 square 1 made", 3, "five fields"},
        {3, "0 square 1 made 3", 6, "point 3 of series \"A\""},  // reaches the name "B"
        {3, "0 square 1 made 1", 6, "five fields"},              // the second point taken as a name
        {7, "0 square 1 made 2", 9, "fewer points than the 2"},
        {7, "0 square 1 made 0", 8, "should be the empty line"},
        {4, "1,5 2 - - - -", 4, "\"1,5\""},
        {4, "1 2 - abc - -", 4, "\"abc\""},
        {4, "inf 2 - - - -", 4, "\"inf\""},
        {4, "1 2 - - - 1e999", 4, "\"1e999\""},
        {4, "1 2 - - -", 4, "six numbers"},
        {4, "1 2 - - - - 7", 4, "six numbers"},
        {4, "1 2 \"a\" - - - -", 4, "six numbers"},
        {5, "1 2 - - - - \"x", 5, "no closing quote"},
        {5, "1 2 - - - - \"x\"\"", 5, "no closing quote"},
        {5, "1 2 - - - - \"x\" \"y\"", 5, "six numbers"},
        {5, "3e9 2 - - - -", 5, "outside -2147483000..2147483000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = refusal(with_line(h + c.line, c.text));
        EXPECT_NE(error.find("line " + std::to_string(h + c.named) + " "), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // Cut after the line break that ends line h+5, so the file stops where B's name should start.
    const std::string cut = good.substr(0, good.find("\r\nB\r\n") + 2);
    EXPECT_NE(refusal(cut).find("ends after line " + std::to_string(h + 5) + ", where the name of series 2"),
              std::string::npos);
    // Repeating the section from its heading is refused as a second one.
    EXPECT_NE(refusal(good + good.substr(good.find("[data series]"))).find("second data series"),
              std::string::npos);
}

TEST(ProjectSeries, LimitsAreRefusedBeforeThePointsAreRead) {
    Project p = base_project();
    p.series = {series_of(named("A", 0), 3), named("B", 0)};
    const std::string good = project_text(p, "big.dig");
    // B claims the rest of a million points and one more; ten million are refused the same way,
    // from a file of a few lines.
    for (const char* count : {"999998", "10000000"}) {
        std::string text = good;
        // With A's 3 points, 999998 more for B comes to 1000001, one past the limit. It is refused
        // from the count alone, since the lines are not there.
        text.replace(text.find(" made 0\r\n"), 9, std::string(" made ") + count + "\r\n");
        const std::string error = refusal(text);
        EXPECT_NE(error.find("1000000 a project holds"), std::string::npos) << error;
        EXPECT_NE(error.find("series \"B\""), std::string::npos) << error;
    }
    // A file can be 64 MiB, and 200 000 points with every error value and a label fit.
    Series big = named("big", 0);
    for (int i = 0; i < 200000; ++i) {
        SeriesPoint pt = at(123456.7f + float(i), -7654321.f);
        for (int side = 0; side < 4; ++side)
            pt.errors.set(ErrorValues::Side(side), -0.12345678901234567 * (i + 1));
        pt.label = "sample \"" + std::to_string(i) + "\"";
        big.points.push_back(pt);
    }
    p.series = {big};
    const std::string text = project_text(p, "big.dig");
    EXPECT_LT(text.size(), kMaxProjectFileBytes);
    EXPECT_EQ(parsed(text).series[0].points.size(), 200000u);
}

TEST(ProjectSeries, WhatCannotBeReadBackIsNotWritten) {
    struct Case {
        const char* why;
        void (*change)(Project&);
    };
    const Case cases[] = {
        {"name of series 2 holds a line break", [](Project& p) { p.series[1].name = "a\nb"; }},
        {"series 2 has no name", [](Project& p) { p.series[1].name = " "; }},
        {"two series are named \"A\"", [](Project& p) { p.series[1].name = "A"; }},
        {"point 1 of series \"A\" holds a line break in its label",
         [](Project& p) {
             SeriesPoint pt = p.series[0].points[0];
             pt.label = "one\r\ntwo";
             p.series[0].points.set(0, pt);
         }},
        {"point 2 of series \"A\" holds a position that is not a number",
         [](Project& p) { p.series[0].points.set(1, at(std::numeric_limits<float>::quiet_NaN(), 0)); }},
        {"point 1 of series \"A\" holds an error value",
         [](Project& p) {
             SeriesPoint pt = p.series[0].points[0];
             pt.errors.set(ErrorValues::YPlus, std::numeric_limits<double>::infinity());
             p.series[0].points.set(0, pt);
         }},
        {"outside", [](Project& p) { p.series[1].points.push_back(at(0, -3e9f)); }},
        {"label longer than a line",
         [](Project& p) {
             SeriesPoint pt = p.series[0].points[0];
             // Each quote is doubled when written, so the label line runs past 6000 characters.
             pt.label = std::string(3000, '"');
             p.series[0].points.set(0, pt);
         }},
        {"colour", [](Project& p) { p.series[0].color = 0x1000000; }},
        {"current series", [](Project& p) { p.current_series = 2; }},
        {"1001 series",
         [](Project& p) {
             // Adds S2 to S1000 to the two series, 1001 in all.
             for (int i = 2; i < 1001; ++i) p.series.push_back(named("S" + std::to_string(i), 0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Project p = base_project();
        p.series = {series_of(named("A", 0), 2), named("B", 0)};
        // The base project must pass, so each refusal below comes from its one change alone.
        ASSERT_FALSE(why_unstorable(p, "p.dig"));
        c.change(p);
        const auto why = why_unstorable(p, "p.dig");
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.why), std::string::npos) << *why;
    }
}

}  // namespace
}  // namespace kurvex
