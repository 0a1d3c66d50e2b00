// Charts drawn as PDF pages by cairo, read through the PDF process: the proposed axes against the
// values that drew them, and a curve's vertices against its data.
#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/axis_reading.h"
#include "app/batch_picture.h"
#include "app/headless_export.h"
#include "app/limited_process.h"
#include "app/project_file.h"
#include "decode/file_pictures.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "model/frame.h"
#include "model/history.h"
#include "state/transform.h"
#include "support/fake_platform.h"
#include "workspace/axis_proposal_view.h"
#include "app/tool_choice.h"
#include "workspace/pointer_tools.h"
#include "state/page_drawing.h"

namespace kurvex {
namespace {

namespace fs = std::filesystem;

// The plot's frame on the page, in points: x from left to right, y up from bottom. Its ticks and
// the curves' vertices fall on eighths of a point, which the PDF's numbers hold exactly.
constexpr double kLeft = 72, kRight = 372, kBottom = 250, kTop = 10;

// frac maps a value to 0 at lo and 1 at hi, in log10 on a log axis, and value inverts it. For
// example, on kLog's y axis from 1 to 1e4, frac(100) = 2 / 4 = 0.5.
struct Scale {
    double lo, hi;
    bool log;
    std::vector<double> ticks;
    std::vector<std::string> labels;  // "10|3" draws 10 with a raised 3
    double frac(double v) const { return log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) : (v - lo) / (hi - lo); }
    double value(double f) const { return log ? std::pow(10.0, std::log10(lo) + f * (std::log10(hi) - std::log10(lo))) : lo + f * (hi - lo); }
};

// page_x runs from kLeft to kRight. page_y goes from kBottom at lo to kTop at hi. For example,
// kLinear's y value 0 has frac 0.5, giving 250 - 240 × 0.5 = 130.
struct Chart {
    const char* name;
    Scale x, y;
    bool outlines = false;  // the labels drawn as outlines of their glyphs, no text
    double page_x(double v) const { return kLeft + (kRight - kLeft) * x.frac(v); }
    double page_y(double v) const { return kBottom - (kBottom - kTop) * y.frac(v); }
};

// An outline fills the glyph shapes, so the PDF holds no text for those words. Otherwise the words
// are written as real text.
void text(cairo_t* cr, const std::string& s, double x, double y, bool outline) {
    cairo_move_to(cr, x, y);
    if (outline) {
        cairo_text_path(cr, s.c_str());
        cairo_fill(cr);
    } else {
        cairo_show_text(cr, s.c_str());
    }
}

// A label centred on (cx, baseline) or ending at right_x: a "10|3" label draws 10 and a raised 3.
void label(cairo_t* cr, const std::string& l, double x, double baseline, bool centred, bool outline) {
    // Without a bar, find gives npos, so base is the whole label and power is empty.
    const std::size_t bar = l.find('|');
    const std::string base = l.substr(0, bar), power = bar == std::string::npos ? "" : l.substr(bar + 1);
    // Both parts are measured at their own sizes, 10 and 7, before drawing, so the combined width
    // can place the label. The power then starts at the base's advance, 5 points higher.
    cairo_text_extents_t b{}, p{};
    cairo_set_font_size(cr, 10);
    cairo_text_extents(cr, base.c_str(), &b);
    cairo_set_font_size(cr, 7);
    if (!power.empty()) cairo_text_extents(cr, power.c_str(), &p);
    const double width = b.x_advance + p.x_advance;
    // X-axis labels are centred under their tick; y-axis labels end at x.
    const double x0 = centred ? x - width / 2 : x - width;
    cairo_set_font_size(cr, 10);
    text(cr, base, x0, baseline, outline);
    if (!power.empty()) {
        cairo_set_font_size(cr, 7);
        text(cr, power, x0 + b.x_advance, baseline - 5, outline);
    }
}

// The chart with a red curve through `data` (clipped to the plot) and a blue one with square markers.
void draw(const Chart& c, const std::string& file, const std::vector<std::pair<double, double>>& data) {
    // The page is 420 by 300 points.
    cairo_surface_t* s = cairo_pdf_surface_create(file.c_str(), 420, 300);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, kLeft, kBottom);
    cairo_line_to(cr, kRight, kBottom);
    cairo_move_to(cr, kLeft, kBottom);
    cairo_line_to(cr, kLeft, kTop);
    cairo_stroke(cr);
    for (std::size_t i = 0; i < c.x.ticks.size(); ++i) {
        const double px = c.page_x(c.x.ticks[i]);
        cairo_move_to(cr, px, kBottom);
        cairo_line_to(cr, px, kBottom + 4);
        cairo_stroke(cr);
        // Each label's baseline sits 15 points below the x axis.
        label(cr, c.x.labels[i], px, kBottom + 15, true, c.outlines);
    }
    for (std::size_t i = 0; i < c.y.ticks.size(); ++i) {
        const double py = c.page_y(c.y.ticks[i]);
        cairo_move_to(cr, kLeft - 4, py);
        cairo_line_to(cr, kLeft, py);
        cairo_stroke(cr);
        // Y labels end 6 points left of the axis, with the baseline 3.5 points below the tick.
        label(cr, c.y.labels[i], kLeft - 6, py + 3.5, false, c.outlines);
    }
    cairo_set_font_size(cr, 10);
    // The axis title is a word rather than a number, so the axis proposal must pass over it.
    text(cr, "Time (s)", (kLeft + kRight) / 2 - 20, kBottom + 32, c.outlines);
    // The clip set here lasts until the restore, so it covers only the curve, the green line and
    // the markers.
    cairo_save(cr);
    cairo_rectangle(cr, kLeft, kTop, kRight - kLeft, kBottom - kTop);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    // The red curve has one vertex per data pair, starting with a move.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double px = c.page_x(data[i].first), py = c.page_y(data[i].second);
        if (i == 0) cairo_move_to(cr, px, py);
        else cairo_line_to(cr, px, py);
    }
    cairo_stroke(cr);
    // A line that runs out of the plot, which the clip cuts.
    cairo_set_source_rgb(cr, 0, 0.5, 0);
    // The green line starts left of and above the plot, so part of it lies outside the clip.
    cairo_move_to(cr, kLeft - 20, kTop - 5);
    cairo_line_to(cr, kLeft + 50, kTop + 50);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    // Markers go on every third point. With 41 points those are indices 0, 3, …, 39, which makes
    // 14 squares of 4 by 4 points.
    for (std::size_t i = 0; i < data.size(); i += 3) {
        cairo_rectangle(cr, c.page_x(data[i].first) - 2, c.page_y(data[i].second * 0.5 + (c.y.log ? 0 : 0)) - 2, 4, 4);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    cairo_destroy(cr);
    // The surface is finished so the PDF is written out before the handles are released.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
}

// The y labels use the Unicode minus sign, which the proposal must read as negative.
const Chart kLinear{"linear, negative decimals",
                    {0, 10, false, {0, 2, 4, 6, 8, 10}, {"0", "2", "4", "6", "8", "10"}},
                    {-1.5, 1.5, false, {-1.5, -1, -0.5, 0, 0.5, 1, 1.5},
                     {"\u22121.5", "\u22121.0", "\u22120.5", "0.0", "0.5", "1.0", "1.5"}}};
// X labels are in E form, and y labels are powers of ten with raised exponents.
const Chart kLog{"log y with raised exponents, x in E form",
                 {0.001, 1000, true, {1e-3, 1e-1, 1e1, 1e3}, {"1E-3", "1E-1", "1E1", "1E3"}},
                 {1, 1e4, true, {1, 10, 100, 1000, 10000}, {"10|0", "10|1", "10|2", "10|3", "10|4"}}};

class PdfChartTest : public ::testing::Test {
protected:
    // The directory name carries the process id, so separate test processes do not share files.
    // TearDown removes the directory.
    fs::path dir = fs::temp_directory_path() / ("kurvex-pdf-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Values whose places fall on eighths of a point.
    std::vector<std::pair<double, double>> data_for(const Chart& c) const {
        std::vector<std::pair<double, double>> d;
        // Each of the 41 points lies between 5% and 95% of the x span and between 10% and 90% of
        // the y span. Its page place is rounded to an eighth of a point, and the value is then
        // recomputed from the rounded place, so drawing the value lands exactly there. For
        // example, f = 0 gives x frac 0.05, and kLinear's page_x is 72 + 300 × 0.05 = 87.
        const auto eighth = [](double v) { return std::round(v * 8) / 8; };
        for (int i = 0; i <= 40; ++i) {
            const double f = i / 40.0;
            const double px = eighth(c.page_x(c.x.value(0.05 + 0.9 * f)));
            const double py = eighth(c.page_y(c.y.value(0.5 + 0.4 * std::sin(6 * f))));
            d.push_back({c.x.value((px - kLeft) / (kRight - kLeft)), c.y.value((kBottom - py) / (kBottom - kTop))});
        }
        return d;
    }
    PageDrawing read(const std::string& file) {
        std::string why;
        // On failure, the expect reports why and an empty drawing is returned, so the caller's
        // checks fail rather than crash.
        const std::optional<PageDrawing> page = read_pdf_drawing(KURVEX_PDF_HELPER, file, 1, why);
        EXPECT_TRUE(page) << why;
        return page.value_or(PageDrawing{});
    }
};

// The value the proposal gives a place of the page along one axis, from its two points.
double value_along(const AxisProposal& a, double px, double py) {
    // Projects the place onto the line from p1 to p2 to get the fraction f, then interpolates
    // between v1 and v2, in log10 on a log axis. A place halfway between points valued 0 and 10
    // reads 5.
    const double dx = a.p2.x - a.p1.x, dy = a.p2.y - a.p1.y;
    const double f = ((px - a.p1.x) * dx + (py - a.p1.y) * dy) / (dx * dx + dy * dy);
    return a.fit.log ? std::pow(10.0, std::log10(a.v1) + f * (std::log10(a.v2) - std::log10(a.v1)))
                     : a.v1 + f * (a.v2 - a.v1);
}

TEST_F(PdfChartTest, AxesComeFromTheLabelsExactly) {
    for (const Chart& c : {kLinear, kLog}) {
        const std::string file = (dir / "chart.pdf").string();
        draw(c, file, data_for(c));
        // k turns page points into pixels at 150 dpi, the unit the proposal works in.
        const double dpi = 150, k = dpi / 72;
        const Proposal p = propose_from_drawing(read(file), dpi);
        ASSERT_TRUE(p.good()) << c.name << ": " << p.found << "\n" << proposal_json(p);
        EXPECT_EQ(p.x->fit.log, c.x.log) << c.name;
        EXPECT_EQ(p.y->fit.log, c.y.log) << c.name;
        // along_x moves the probe along the bottom axis for x, or up the left axis for y.
        for (const auto& [axis, scale, along_x] : {std::tuple{&*p.x, &c.x, true}, std::tuple{&*p.y, &c.y, false}}) {
            ASSERT_EQ(axis->fit.ticks.size(), scale->ticks.size()) << c.name;
            // Every place along the axis reads the value that drew it, within 1e-9 of the span.
            for (double f : {0.0, 0.137, 0.5, 1.0}) {
                const double v = scale->value(f);
                const double px = (along_x ? c.page_x(v) : kLeft) * k, py = (along_x ? kBottom : c.page_y(v)) * k;
                const double got = value_along(*axis, px, py);
                // A log axis is compared in log10, with the tolerance scaled by its number of
                // decades.
                if (scale->log)
                    EXPECT_NEAR(std::log10(got), std::log10(v), 1e-9 * std::log10(scale->hi / scale->lo)) << c.name;
                else
                    EXPECT_NEAR(got, v, 1e-9 * (scale->hi - scale->lo)) << c.name;
            }
        }
    }
}

TEST_F(PdfChartTest, ACurvesVerticesAreThePlacesOfItsData) {
    const Chart& c = kLinear;
    const std::string file = (dir / "chart.pdf").string();
    const auto data = data_for(c);
    draw(c, file, data);
    const PageDrawing page = read(file);
    const DrawnPath* red = nullptr;
    for (const DrawnPath& p : page.paths)
        if (p.stroked && p.rgb == 0xff0000) red = &p;
    ASSERT_TRUE(red);
    // The curve must come back with one vertex per data point.
    ASSERT_EQ(red->vertex_count(), data.size());
    const std::vector<PicturePoint>& v = red->subpaths.at(0).points;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The vertices come back in page points, with the tolerance relative to the page size.
        EXPECT_NEAR(v[i].x, c.page_x(data[i].first), 1e-9 * 420) << i;
        EXPECT_NEAR(v[i].y, c.page_y(data[i].second), 1e-9 * 300) << i;
    }
    // Through the axes proposed from the labels, each vertex reads the data that drew it.
    const double dpi = 150, k = dpi / 72;
    const Proposal p = propose_from_drawing(page, dpi);
    ASSERT_TRUE(p.good()) << p.found;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The tolerance is relative to the value, plus 1e-12 so that values near zero still pass.
        EXPECT_NEAR(value_along(*p.x, v[i].x * k, v[i].y * k), data[i].first, 1e-9 * std::fabs(data[i].first) + 1e-12) << i;
        EXPECT_NEAR(value_along(*p.y, v[i].x * k, v[i].y * k), data[i].second, 1e-9 * std::fabs(data[i].second) + 1e-12) << i;
    }
    // The plot's clip (as far as the writer kept it) comes with a path that runs out of it.
    const DrawnPath* green = nullptr;
    for (const DrawnPath& q : page.paths)
        if (q.stroked && q.rgb == 0x008000) green = &q;
    ASSERT_TRUE(green);
    // The clip's lower corner must match the plot. The upper corner is only required to stay
    // within the plot.
    EXPECT_NEAR(green->clip_x0, kLeft, 1e-6);
    EXPECT_NEAR(green->clip_y0, kTop, 1e-6);
    EXPECT_LE(green->clip_x1, kRight);
    EXPECT_LE(green->clip_y1, kBottom);
    const std::string listed = describe_paths(page, 72);
    // The listing must include the red curve with its 41 vertices.
    EXPECT_NE(listed.find("stroke #ff0000 vertices 41 extent"), std::string::npos) << listed;
}

TEST_F(PdfChartTest, PagesWithoutAChartSayWhatTheyHold) {
    const std::string file = (dir / "page.pdf").string();
    // With every label drawn as an outline the page has no text, so the proposal fails and gives a
    // reason, and its JSON has a null x.
    Chart outlined = kLinear;
    outlined.outlines = true;
    draw(outlined, file, data_for(outlined));
    Proposal p = propose_from_drawing(read(file), 150);
    EXPECT_FALSE(p.good());
    EXPECT_NE(p.found.find("no text layer"), std::string::npos) << p.found;
    EXPECT_NE(proposal_json(p).find("\"x\": null"), std::string::npos);

    // Words, but none a number.
    cairo_surface_t* s = cairo_pdf_surface_create(file.c_str(), 300, 200);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    text(cr, "Time (s)", 50, 100, false);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    p = propose_from_drawing(read(file), 150);
    EXPECT_FALSE(p.good());
    EXPECT_NE(p.found.find("fewer than two words that are numbers"), std::string::npos) << p.found;

    // Not a PDF at all, and no such file.
    std::ofstream(dir / "fake.pdf") << "%PDF-1.4\nnothing here\n";
    std::string why;
    EXPECT_FALSE(read_pdf_drawing(KURVEX_PDF_HELPER, (dir / "fake.pdf").string(), 1, why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    EXPECT_FALSE(read_pdf_drawing(KURVEX_PDF_HELPER, (dir / "none.pdf").string(), 1, why));
    EXPECT_NE(why.find("does not exist"), std::string::npos) << why;
}

// What the shell runs: the program finds the PDF process beside itself.
std::string run(const std::string& line, int* status) {
    std::string out;
    // Standard error is merged into the output. A failed popen, or a process that did not exit
    // normally, gives status -1.
    FILE* p = ::popen((line + " 2>&1").c_str(), "r");
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int s = p ? ::pclose(p) : -1;
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

TEST_F(PdfChartTest, TheCommandLinePrintsTheProposalAndThePaths) {
    const std::string file = (dir / "chart.pdf").string();
    draw(kLog, file, data_for(kLog));
    int status = -1;
    // The file name is wrapped in single quotes for the shell. At 72 dpi pixels equal points, so
    // kLog's lowest y tick, value 1, lies at (72, 250).
    const std::string json = run(std::string(KURVEX_PROGRAM) + " --propose-axes '" + file + "' --dpi 72", &status);
    EXPECT_EQ(status, 0) << json;
    // The y axis's lowest tick at 72 dpi: the page's own points.
    for (const char* part : {"\"x\": {\"log\": true, \"doubtful\": false", "\"y\": {\"log\": true, \"doubtful\": false",
                             "{\"pixel\": [72, 250], \"label\": \"10^0\", \"value\": 1, \"residual\": 0, \"used\": true}"})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    // The picture "Load PDF page..." renders from it is read through its PDF, in its own pixels.
    std::ofstream(dir / "chart-p1-144dpi.png") << "not read";
    const std::string from_picture =
        run(std::string(KURVEX_PROGRAM) + " --propose-axes '" + (dir / "chart-p1-144dpi.png").string() + "'", &status);
    EXPECT_NE(from_picture.find("{\"pixel\": [144, 500], \"label\": \"10^0\""), std::string::npos) << from_picture;
    const std::string paths = run(std::string(KURVEX_PROGRAM) + " --pdf-paths '" + file + "' --page 1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(paths.find("stroke #ff0000 vertices 41"), std::string::npos) << paths;
    // Asking for a page the file lacks exits with 1.
    const std::string missing = run(std::string(KURVEX_PROGRAM) + " --pdf-paths '" + file + "' --page 2", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(missing.find("the page is not there"), std::string::npos) << missing;
}

// The window's way: a PDF page loaded as a picture, its axes proposed, a label corrected, accepted.
TEST_F(PdfChartTest, AProposalIsShownThenAcceptedInOneUndoableStep) {
    draw(kLinear, (dir / "paper.pdf").string(), data_for(kLinear));
    const std::string picture = (dir / "paper-p1-150dpi.png").string();
    testing::FakePlatform platform;
    App app{platform, platform};
    // 875 and 625 are the page's 420 by 300 points at 150 dpi.
    platform.pictures[picture] = PictureInfo{true, 875 * 15, 625 * 15, {}};
    app.frame.window.width = 16000;
    app.frame.window.height = 12000;
    start_program(app);
    // This queues the file that the open dialog will return.
    platform.open_answers.push_back(picture);
    menu_load_image(app);
    ASSERT_TRUE(pdf_source_of_picture(picture));
    const AxisTransform before = app.state.transform;

    // The proposal is made inside one gesture, yet no undo step appears for it, and the undo text
    // still names the picture load.
    app.history.before_event(app);
    menu_propose_axes(app, KURVEX_PDF_HELPER);
    app.history.after_event(app, Gesture::Single);
    const AxisProposalView& v = app.image_window.proposal;
    ASSERT_TRUE(v.shown);
    ASSERT_TRUE(proposal_acceptable(app)) << app.panel.hint_box.text;
    EXPECT_FALSE(v.x.doubtful);
    EXPECT_EQ(app.state.transform, before) << "nothing is taken before Accept";
    EXPECT_EQ(app.history.undo_text(), "Undo Load picture");
    // The shown label keeps the Unicode minus; the fitted value is written with a plain hyphen.
    EXPECT_EQ(v.y.ticks[0].label, "\u22121.5");
    EXPECT_EQ(v.y.ticks[0].fitted, "-1.5");

    // A label misread as another number is left out, and the fit stands; a second one tips the
    // axis into doubt.
    edit_proposed_label(app, 1, 2, "0.7");
    EXPECT_FALSE(v.y.ticks[2].used);
    EXPECT_EQ(v.y.ticks[2].fitted, "-0.5");
    EXPECT_FALSE(v.y.doubtful);
    // With three of the seven labels wrong, the y axis becomes doubtful and the hint says so.
    edit_proposed_label(app, 1, 3, "9");
    edit_proposed_label(app, 1, 4, "7");
    EXPECT_TRUE(v.y.doubtful);
    EXPECT_NE(app.panel.hint_box.text.find("doubtful"), std::string::npos);
    // Putting the drawn labels back clears the doubt.
    for (std::size_t i : {2, 3, 4}) edit_proposed_label(app, 1, i, kLinear.y.labels[i]);
    EXPECT_FALSE(v.y.doubtful);

    app.history.before_event(app);
    ASSERT_TRUE(accept_axis_proposal(app));
    app.history.after_event(app, Gesture::Single);
    EXPECT_FALSE(app.image_window.proposal.shown);
    // A place of the page reads the values that drew it, within 1e-9 of the span.
    const double k = 150.0 / 72 * frame_width(app) / 875, ky = 150.0 / 72 * frame_height(app) / 625;
    const GraphPoint g = image_to_graph(app, kLinear.page_x(7.3) * k, kLinear.page_y(0.9) * ky);
    EXPECT_NEAR(g.X, 7.3, 1e-9 * 10);
    EXPECT_NEAR(g.Y, 0.9, 1e-9 * 3);
    EXPECT_EQ(app.history.undo_text(), "Undo Accept axes");

    // The same press on the command line, on the calibrated project and the page drawn beside its
    // PDF, takes the same vertices.
    {
        const auto data = data_for(kLinear);
        const std::string project = (dir / "paper.dig").string();
        ASSERT_TRUE(write_project_file(app, project));
        // This renders page 1 at 150 dpi into the picture file, with the limits given, so the
        // headless run finds the picture beside its PDF.
        const ProcessRun drawn = run_limited(KURVEX_PDF_HELPER, {"render", (dir / "paper.pdf").string(), "1", "150",
                                                                 "80000000", picture},
                                             8, std::uint64_t(640) << 20, 4096);
        ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
        ExportJob job;
        job.project = project;
        job.csv = (dir / "press.csv").string();
        // The press is at the curve's sixth vertex, given in graph values.
        job.press = HeadlessPress{false, data[5].first, data[5].second, "", ""};
        job.pictures = [] { return std::make_unique<decode::FilePictures>(); };
        job.pdf_program = KURVEX_PDF_HELPER;
        std::ostringstream err;
        ASSERT_EQ(run_headless_export(job, err), 0) << err.str();
        // The saved project keeps the calibration exact: each vertex reads the data that drew it.
        std::ifstream csv(*job.csv);
        std::string row;
        // The first line is the header. Each row skips its first column and reads x and y.
        std::getline(csv, row);
        std::size_t rows = 0;
        while (std::getline(csv, row) && rows < data.size()) {
            double x = 0, y = 0;
            ASSERT_EQ(std::sscanf(row.c_str(), "%*[^,],%lf,%lf", &x, &y), 2) << row;
            EXPECT_NEAR(x, data[rows].first, 1e-9 * std::fabs(data[rows].first) + 1e-12) << row;
            EXPECT_NEAR(y, data[rows].second, 1e-9 * std::fabs(data[rows].second) + 1e-12) << row;
            ++rows;
        }
        EXPECT_EQ(rows, data.size()) << "a row for each vertex";
    }

    // A Trace press on the red curve takes its vertices; one on a blue marker takes every marker.
    load_vector_page(app, KURVEX_PDF_HELPER);
    ASSERT_TRUE(app.state.vector_page);
    choose_tool(app, Trace);
    const auto data = data_for(kLinear);
    // Pressing on one vertex takes every vertex of the red curve into the current series.
    picture_press(app, 1, 0, float(kLinear.page_x(data[5].first) * k), float(kLinear.page_y(data[5].second) * k));
    const auto points = [&]() -> const PointList& { return app.state.series.current().points; };
    ASSERT_EQ(points().size(), data.size()) << app.panel.hint_box.text;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const GraphPoint d = image_to_graph(app, points()[i].x, points()[i].y);
        EXPECT_NEAR(d.X, data[i].first, 1e-9 * std::fabs(data[i].first) + 1e-12) << i;
        EXPECT_NEAR(d.Y, data[i].second, 1e-9 * std::fabs(data[i].second) + 1e-12) << i;
    }
    // Index 9 has a marker, drawn at half its y value. That press adds the 14 markers after the 41
    // curve points.
    picture_press(app, 1, 0, float(kLinear.page_x(data[9].first) * k), float(kLinear.page_y(data[9].second * 0.5) * k));
    EXPECT_EQ(points().size(), data.size() + 14) << app.panel.hint_box.text;
    EXPECT_NE(app.panel.hint_box.text.find("14 markers"), std::string::npos) << app.panel.hint_box.text;

    // One undo brings the transform back to where it stood before the proposal.
    app.history.undo(app);
    EXPECT_EQ(app.state.transform, before);
}

// A page of nine forms, each drawing the one below sixteen times: 16^9 fills from a few hundred
// bytes. Its reading ends at the time limit with a plain reason.
TEST_F(PdfChartTest, AHostilePageEndsAtItsLimit) {
    // Objects are numbered in vector order from 1: catalog 1, pages 2, page 3, contents 4, and
    // forms F0 to F8 as objects 5 to 13, which is why name Fi refers to object 5 + i.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"};
    std::string names;
    for (int i = 0; i < 9; ++i) names += " /F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
    const std::string resources = "<< /XObject <<" + names + " >> >>";
    auto stream = [](const std::string& body, const std::string& dict) {
        return "<< /Length " + std::to_string(body.size()) + dict + " >>\nstream\n" + body + "\nendstream";
    };
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " + resources + " >>");
    // The page's contents draw the top form once.
    objects.push_back(stream("/F8 Do", ""));
    for (int k = 0; k < 9; ++k) {
        // F0 fills one unit square, and each higher form draws the one below it sixteen times, so
        // each level multiplies the fills by sixteen.
        std::string body = "0 0 1 1 re f";
        if (k > 0) {
            body.clear();
            for (int j = 0; j < 16; ++j) body += "/F" + std::to_string(k - 1) + " Do ";
        }
        objects.push_back(stream(body, " /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + resources));
    }
    // The file is built by hand, so each object's byte offset is recorded for the cross-reference
    // table.
    std::string out = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        offsets.push_back(out.size());
        out += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        std::string n = std::to_string(o);
        // Each entry has a ten-digit zero-padded offset, so every line is twenty bytes long.
        out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    // startxref gives the byte offset at which the table begins.
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    const std::string file = (dir / "bomb.pdf").string();
    std::ofstream(file, std::ios::binary) << out;
    std::string why;
    EXPECT_FALSE(read_pdf_drawing(KURVEX_PDF_HELPER, file, 1, why));
    // The reason may name either the time limit or the size limit.
    EXPECT_TRUE(why.find("longer than") != std::string::npos || why.find("more than can be read") != std::string::npos)
        << why;
}

TEST_F(PdfChartTest, ATurnedPageIsNoChartOfferedAsGood) {
    const std::string file = (dir / "chart.pdf").string();
    draw(kLinear, file, data_for(kLinear));
    // The page object turned a quarter; the library mends the cross-reference the edit moved.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = bytes.find("/MediaBox");
    ASSERT_NE(at, std::string::npos);
    // The rotation goes into the first dictionary holding /MediaBox, which is the page object.
    bytes.insert(at, "/Rotate 90 ");
    std::ofstream(file, std::ios::binary) << bytes;
    const PageDrawing page = read(file);
    EXPECT_EQ(page.rotate, 90);
    // The reported width is the turned page's, 300 rather than 420.
    EXPECT_EQ(page.width, 300);
    const Proposal p = propose_from_drawing(page, 150);
    EXPECT_FALSE(p.good()) << proposal_json(p);
}

}  // namespace
}  // namespace kurvex

namespace kurvex {
namespace {

TEST_F(PdfChartTest, ABatchProposesEachPagesAxesAndTakesItsCurvesVertices) {
    const Chart& c = kLinear;
    fs::create_directories(dir / "in");
    const auto data = data_for(c);
    draw(c, (dir / "in" / "chart.pdf").string(), data);
    std::ofstream(dir / "in" / "junk.pdf") << "%PDF-1.4 not really";
    // Vertex 20's values form the trace press, aimed at the red curve.
    const auto& [X, Y] = data[20];
    std::ostringstream out, err;
    const std::vector<std::string> args = {"--propose-axes", "--trace", std::to_string(X) + "," + std::to_string(Y) + ":red",
                                           (dir / "in").string(), "-j", "2", "--out", (dir / "out").string()};
    // The batch returns 1 because junk.pdf fails, even though chart.pdf is done.
    EXPECT_EQ(run_batch_command(args, KURVEX_PDF_HELPER, out, err, false), 1) << out.str() << err.str();
    std::ifstream results(dir / "out" / "batch.tsv");
    std::stringstream tsv;
    tsv << results.rdbuf();
    EXPECT_NE(tsv.str().find("\tchart-p1\t"), std::string::npos) << tsv.str();
    // chart.pdf's page 1 is done with 41 points.
    EXPECT_NE(tsv.str().find("chart.pdf:1\tdone\t41"), std::string::npos) << tsv.str();
    EXPECT_NE(tsv.str().find("junk-p1\t"), std::string::npos) << tsv.str();
    EXPECT_NE(tsv.str().find("failed\t0\tpage 1 cannot be drawn"), std::string::npos) << tsv.str();
    // The vertices, through the proposed axes, read the data that drew them.
    std::ifstream csv(dir / "out" / "chart-p1.csv");
    std::string row;
    std::getline(csv, row);
    std::size_t i = 0;
    while (std::getline(csv, row) && i < data.size()) {
        double x = 0, y = 0;
        // Each row starts with the curve's colour name, red, as its series.
        ASSERT_EQ(std::sscanf(row.c_str(), "red,%lf,%lf", &x, &y), 2) << row;
        EXPECT_NEAR(x, data[i].first, 1e-9 * std::fabs(data[i].first) + 1e-12) << row;
        EXPECT_NEAR(y, data[i].second, 1e-9 * std::fabs(data[i].second) + 1e-12) << row;
        ++i;
    }
    EXPECT_EQ(i, data.size());
    EXPECT_TRUE(fs::exists(dir / "out" / "chart-p1.png")) << "the project's picture, the page as drawn";
}

}  // namespace
}  // namespace kurvex
