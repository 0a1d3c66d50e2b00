// The region Trace and Markers look inside, in a project: a section of its own, last, written only
// for a project that has a region.
#include <gtest/gtest.h>

#include <string>

#include "files/project_format.h"

namespace kurvex {
namespace {

// Today's text of a project with two points on a log y axis, and in a second series.
Project base_project() {
    Project p;
    p.image_file = "/data/chart.png";
    p.axes_origin_x = 1000, p.axes_origin_y = 9000, p.x_end_x = 9000, p.x_end_y = 9000;
    p.y_end_x = 1000, p.y_end_y = 1000;
    p.axis_values = {"0", "10", "1", "100"};
    p.transform.origin_x = 1000, p.transform.origin_y = 9000;
    p.transform.x_scale = 0.00125, p.transform.y_scale = 0.00025;
    p.transform.y_log = true;
    p.base_height = 10000, p.base_width = 12000;
    p.ref_width = 12000, p.ref_height = 10000;
    p.point_slots = 3;
    p.point_x = {0, 100, 110, 0};
    p.point_y = {0, 5000, 4999, 0};
    Series a = default_series(0), b = default_series(1);
    a.points.push_back(SeriesPoint{100, 5000, {}, {}});
    b.points.push_back(SeriesPoint{110, 4999, {}, {}});
    p.series = {a, b};
    return p;
}

std::optional<Project> parsed(const std::string& text, std::string& error) { return parse_project(text, error); }

TEST(ProjectRegion, ReadsBackWholeAfterEverySectionAnOlderFileHas) {
    const Project plain = base_project();
    const std::string before = project_text(plain, "r.dig");
    EXPECT_EQ(before.find("[extraction region]"), std::string::npos);

    Project p = plain;
    p.region = {{1500.5f, 1200}, {8000, 1200}, {8000.25f, 4000}, {5000, 4000}, {5000, 8500}, {1500.5f, 8500}};
    ASSERT_FALSE(why_unstorable(p, "r.dig"));
    const std::string text = project_text(p, "r.dig");
    // What an older file holds comes first, byte for byte, then the region's own section.
    ASSERT_EQ(text.substr(0, before.size()), before);
    const std::string section = text.substr(before.size());
    EXPECT_EQ(section.rfind("[extraction region]\r\n 6 \r\n", 0), 0u) << section;
    EXPECT_EQ(section.substr(section.size() - 5), " \r\n\r\n");
    std::string error;
    const std::optional<Project> q = parsed(text, error);
    ASSERT_TRUE(q) << error;
    EXPECT_EQ(q->region, p.region);
    EXPECT_EQ(q->series, p.series);
    EXPECT_EQ(project_text(*q, "r.dig"), text);

    // A reader that knows no region passes its section over as any section it does not know:
    // under another heading the rest of the file reads as it did.
    std::string unknown = text;
    unknown.replace(unknown.find("[extraction region]"), 19, "[later things]");
    const std::optional<Project> old = parsed(unknown, error);
    ASSERT_TRUE(old) << error;
    EXPECT_TRUE(old->region.empty());
    EXPECT_EQ(project_text(*old, "r.dig"), before);
}

TEST(ProjectRegion, AMalformedSectionIsRefusedAtItsLine) {
    Project p = base_project();
    p.region = {{1500, 1200}, {8000, 1200}, {8000, 8500}};
    const std::string text = project_text(p, "r.dig");
    const std::size_t at = text.find("[extraction region]");
    const std::string head = text.substr(0, at) + "[extraction region]\r\n";
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"two corners", head + "2 \r\n 1 1 \r\n 2 2 \r\n\r\n", "a region has 3 to"},
        {"cut short", head + "3 \r\n 1 1 \r\n 2 2 \r\n", "corner 3 of the region"},
        {"more than it counts", head + "3 \r\n 1 1 \r\n 2 2 \r\n 3 1 \r\n 4 4 \r\n", "ends the region"},
        {"not a number", head + "3 \r\n 1 1 \r\n 2 x \r\n 3 1 \r\n", "corner 2 of the region"},
        {"twice", text + "[extraction region]\r\n3 \r\n 1 1 \r\n 2 2 \r\n 3 1 \r\n", "second region"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(parsed(c.text, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    Project bad = base_project();
    bad.region = {{0, 0}, {1, 1}};
    EXPECT_TRUE(why_unstorable(bad, "r.dig"));
    bad.region = {{0, 0}, {1, 1}, {3e9, 1}};
    EXPECT_TRUE(why_unstorable(bad, "r.dig"));
}

}  // namespace
}  // namespace kurvex
