/*
 * Checks the text the point tables export. Clipboard text is tab separated with "\n" line ends,
 * and CSV is comma separated with "\r\n". Every number must read back exactly as the graph value
 * the transform gives, even when a locale with a decimal comma is active. The fixture calibrates
 * with awkward axis values, adds three digitized points and four control points, and split and
 * read_back take the exported text apart. The last test drives the Export CSV menu through the
 * fake platform's queued save dialog answers.
 */
#include "app/table_export.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

#include "app/startup.h"
#include "state/transform.h"
#include "support/comma_locale.h"
#include "support/work_dir.h"
#include "workspace/pointer_tools.h"
#include "app/tool_choice.h"
#include "workspace/calibration.h"

namespace kurvex {
namespace {

// Every line must end with `end`, and trailing text without it fails the test. Empty text gives no
// rows, and getline drops a trailing empty field, so "a,b," gives two fields.
std::vector<std::vector<std::string>> split(const std::string& text, char sep, const std::string& end) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t stop = text.find(end, start);
        EXPECT_NE(stop, std::string::npos) << "every line ends with its line end";
        if (stop == std::string::npos) break;
        std::vector<std::string> fields;
        std::stringstream line(text.substr(start, stop - start));
        for (std::string f; std::getline(line, f, sep);) fields.push_back(f);
        rows.push_back(fields);
        start = stop + end.size();
    }
    return rows;
}

double read_back(const std::string& text) {
    double v = 0;
    // from_chars ignores the locale and must consume the whole field, so "1,5" fails at the comma
    // instead of reading 1.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << "\"" << text << "\"";
    return v;
}

class TableExportTest : public testing::WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        start_program(app);
        // The x axis runs from (1000, 5000) to (4000, 5000) and the y axis from (1000, 5000) up to
        // (1000, 2000); compute_transform must run after the four value texts are set.
        app.image_window.x_axis = {1000, 5000, 4000, 5000};
        app.image_window.y_axis = {1000, 5000, 1000, 2000};
        const char* values[] = {"0", "0.3", "-7", "1e5"};  // awkward scales give long fractions
        for (int i = 0; i < 4; ++i) app.panel.axis_values[i].text = values[i];
        compute_transform(app);
        choose_tool(app, AddPoint);
        for (float x : {1000.f, 1333.f, 2771.f}) picture_press(app, 1, 0, x, 4321.f);
        choose_tool(app, AddControl);
        // Control points lie at y = 3000 + x / 7, so for example x 1500 gives about 3214.29, which
        // is not a whole number.
        for (float x : {1500.f, 2500.f, 3500.f, 4500.f}) picture_press(app, 1, 0, x, 3000.f + x / 7);
    }
};

TEST_F(TableExportTest, TablesAndCsvHoldEveryValueAtFullPrecisionWithPoints) {
    // This gives null when no decimal-comma locale exists, and the checks then run in the C
    // locale; RestoreCLocale resets the locale when the test ends.
    const char* locale = testing::use_comma_decimal_locale();
    testing::RestoreCLocale restore;
    if (locale) {
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    const AppState& s = app.state;

    const auto clip = split(table_clipboard_text(app, TableChoice::Digitized), '\t', "\n");
    ASSERT_EQ(clip.size(), 4u);
    EXPECT_EQ(clip[0], (std::vector<std::string>{"point", "X", "Y"}));
    for (int k = 1; k <= 3; ++k) {
        const SeriesPoint& point = s.series.current().points[std::size_t(k - 1)];
        const GraphPoint p = image_to_graph(s, point.x, point.y);
        EXPECT_EQ(clip[k][0], std::to_string(k));
        // Exact double equality means the text must carry enough digits to round-trip.
        EXPECT_EQ(read_back(clip[k][1]), p.X);
        EXPECT_EQ(read_back(clip[k][2]), p.Y);
        EXPECT_EQ(clip[k][2].find(','), std::string::npos);
    }
    EXPECT_EQ(split(table_clipboard_text(app, TableChoice::Controls), '\t', "\n")[0],
              (std::vector<std::string>{"point", "Xc", "Yc"}));

    const auto dig = split(digitized_csv_text(app), ',', "\r\n");
    ASSERT_EQ(dig.size(), 4u);
    EXPECT_EQ(dig[0], (std::vector<std::string>{"point", "X", "Y"}));
    // The CSV row has the same fields as the clipboard row; only the separators and line ends
    // differ.
    EXPECT_EQ(dig[1], clip[1]);

    const auto spl = split(spline_csv_text(app), ',', "\r\n");
    EXPECT_EQ(spl[0], (std::vector<std::string>{"series", "point", "X", "Y"}));
    ASSERT_EQ(spl.size(), 1u + 4u + 51u) << "four control points and curve samples 0..50";
    // Row 4 is the fourth control point, which is stored at index 3.
    EXPECT_EQ(spl[4], (std::vector<std::string>{"control", "4", spl[4][2], spl[4][3]}));
    EXPECT_EQ(read_back(spl[4][2]), image_to_graph(s, s.control_x[3], s.control_y[3]).X);
    EXPECT_EQ(spl[5][0], "curve");
    EXPECT_EQ(spl[5][1], "0");
    EXPECT_EQ(read_back(spl.back()[3]), image_to_graph(s, s.curve_x[50], s.curve_y[50]).Y);
    for (const auto& row : spl) EXPECT_EQ(row.size(), 4u);
}

TEST_F(TableExportTest, ExportCsvWritesTheShownPagesTableWhereTheUserChose) {
    // The first save dialog returns a name with a non-ASCII letter, and the second one is
    // cancelled.
    platform.save_answers = {std::string("points ü.csv"), std::nullopt};
    menu_file_export_csv(app);
    ASSERT_EQ(platform.save_requests.size(), 1u);
    EXPECT_EQ(platform.save_requests[0].title, "Export CSV");
    EXPECT_EQ(platform.save_requests[0].file_name, "digitize.csv");
    EXPECT_EQ(testing::read_file(dir / "points ü.csv"), digitized_csv_text(app));

    // With tab 2 shown, the suggested file name becomes spline.csv instead of digitize.csv.
    app.panel.tabs.selected = 2;
    menu_file_export_csv(app);  // cancelled
    EXPECT_EQ(platform.save_requests.back().file_name, "spline.csv");
    EXPECT_FALSE(std::filesystem::exists(dir / "spline.csv")) << "a cancel writes nothing";
}

}  // namespace
}  // namespace kurvex
