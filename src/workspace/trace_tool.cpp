#include "workspace/trace_tool.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <new>
#include <vector>

#include "files/number_text.h"
#include "state/transform.h"
#include "model/units.h"
#include "state/transform.h"
#include "model/frame.h"
#include "workspace/loop_trace.h"
#include "workspace/markers.h"
#include "workspace/pointer_tools.h"
#include "workspace/region_tool.h"

namespace kurvex {

namespace {

// The picture as RGB bytes: a quarter less than its 32-bit pixels, and the trace reads only a
// band along the curve, so nothing else is derived from it up front. The bytes are left
// uninitialised: every row is written once.
class PictureBytes : public PixelSource {
public:
    PictureBytes(int width, int height) : width_(width), height_(height) {
        const std::size_t n = std::size_t(width) * std::size_t(height) * 3;
        bytes_ = static_cast<unsigned char*>(std::malloc(n));
    }
    ~PictureBytes() override { std::free(bytes_); }
    PictureBytes(const PictureBytes&) = delete;
    PictureBytes& operator=(const PictureBytes&) = delete;
    bool ok() const { return bytes_ != nullptr; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::uint32_t rgb(int x, int y) const override {
        const unsigned char* p = &bytes_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3];
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    // One row of premultiplied 0xAARRGGBB pixels, shown over white as the picture area shows it.
    void put_row(int y, const std::uint32_t* row) {
        unsigned char* p = &bytes_[std::size_t(y) * std::size_t(width_) * 3];
        std::uint32_t alpha = 0xff000000u;
        for (int x = 0; x < width_; ++x) alpha &= row[x];
        if (alpha == 0xff000000u) {  // opaque, as nearly every picture is
            for (int x = 0; x < width_; ++x, p += 3) {
                const std::uint32_t v = row[x];
                p[0] = static_cast<unsigned char>(v >> 16);
                p[1] = static_cast<unsigned char>(v >> 8);
                p[2] = static_cast<unsigned char>(v);
            }
            return;
        }
        for (int x = 0; x < width_; ++x, p += 3) {
            const std::uint32_t v = row[x];
            const std::uint32_t clear = 255 - (v >> 24);
            p[0] = static_cast<unsigned char>(std::min<std::uint32_t>(255, ((v >> 16) & 255) + clear));
            p[1] = static_cast<unsigned char>(std::min<std::uint32_t>(255, ((v >> 8) & 255) + clear));
            p[2] = static_cast<unsigned char>(std::min<std::uint32_t>(255, (v & 255) + clear));
        }
    }

private:
    int width_, height_;
    unsigned char* bytes_ = nullptr;
};

// The picture's own size in pixels.
bool own_pixels(const PictureBox& box, int& width, int& height) {
    width = int(std::lround(box.own_width / kTwipsPerPixel));
    height = int(std::lround(box.own_height / kTwipsPerPixel));
    return box.has_picture && width > 0 && height > 0 && box.width > 0 && box.height > 0;
}

bool calibrated(const App& app, const AxisTransform& t) {
    return make_transform(app).has_value() && t.x_scale != 0 && t.y_scale != 0 && std::isfinite(t.x_scale) &&
           std::isfinite(t.y_scale);
}

std::string count_text(int n) {
    return std::to_string(n) + (n == 1 ? " point" : " points");
}

}  // namespace

double trace_tolerance(const App& app) {
    const std::string& text = app.panel.trace_tolerance.text;
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    const double v = read_leading_number(text);
    if (blank || !(v > 0)) return kDefaultTraceTolerance;
    return std::clamp(v, 1.0, 100.0);
}

namespace {

// Up to this much a picture is held whole at its own resolution for a trace (as its planes, or
// in RGB bytes); a larger one is read in rows and only its pixels of the curve's colour kept.
constexpr std::size_t kWholePictureBytes = std::size_t(64) << 20;
// The most a trace keeps of a larger picture's pixels of the curve's colour, a byte each.
constexpr std::size_t kCurveMapBytes = std::size_t(256) << 20;

bool held_whole(int w, int h) {
    return double(w) * double(h) * 3 <= double(kWholePictureBytes);
}

// A JPEG's planes take 1.5 bytes a pixel (4:2:0).
bool planes_may_fit(int w, int h) {
    return double(w) * double(h) * 1.5 <= double(kWholePictureBytes);
}

constexpr const char* kTooLargeToHold = "the picture is too large to be held whole at its own size";

// The picture's own pixels around a press, read from its file; nothing else of it is asked for.
class PixelsAroundPress : public PixelSource {
public:
    PixelsAroundPress(int width, int height, int reach = kPickReach) : width_(width), height_(height), reach_(reach) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::uint32_t rgb(int x, int y) const override {
        x -= left_, y -= top_;
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0xffffff;
        return pixels_[std::size_t(y) * std::size_t(w_) + std::size_t(x)];
    }
    std::string read(Pictures& pictures, PixelPoint press) {
        const auto clamp_to = [](double v, int n) { return int(std::clamp(std::floor(v), 0.0, double(n))); };
        left_ = clamp_to(press.x - reach_ - 1, width_);
        top_ = clamp_to(press.y - reach_ - 1, height_);
        w_ = clamp_to(press.x + reach_ + 2, width_) - left_;
        h_ = clamp_to(press.y + reach_ + 2, height_) - top_;
        if (w_ <= 0 || h_ <= 0) return {};
        pixels_.assign(std::size_t(w_) * std::size_t(h_), 0xffffff);
        PictureRegionRequest square;
        square.x = left_, square.y = top_, square.width = w_, square.height = h_;
        return pictures.stream_picture_rows(square, [&](int y, const std::uint32_t* row) {
            if (y < 0 || y >= h_) return;
            for (int x = 0; x < w_; ++x) pixels_[std::size_t(y) * std::size_t(w_) + std::size_t(x)] = shown_over_white(row[x]);
        });
    }

private:
    int width_, height_, reach_;
    int left_ = 0, top_ = 0, w_ = 0, h_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// The picture's rows once each, as they are shown over white, for a search over a picture too
// large to hold whole; the pixels around the press (within `reach`) are read first, for the
// colours. Gives what `search(around, rows)` gives, or nothing with `error` saying why.
template <class Search>
auto search_in_rows(App& app, PixelPoint start, int w, int h, int reach, std::string& error, Search search)
    -> decltype(search(std::declval<PixelsAroundPress&>(), std::declval<const RowReader&>())) {
    PixelsAroundPress around(w, h, reach);
    error = around.read(app.pictures, start);
    if (!error.empty()) return {};
    PictureRegionRequest whole;
    whole.width = w;
    whole.height = h;
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(w));
    const RowReader rows = [&](const std::function<void(int y, const std::uint32_t* rgb)>& visit) {
        return app.pictures.stream_picture_rows(whole, [&](int y, const std::uint32_t* row) {
            for (int x = 0; x < w; ++x) shown[std::size_t(x)] = shown_over_white(row[x]);
            visit(y, shown.data());
        });
    };
    return search(around, rows);
}

// A trace over a picture too large to hold whole: every row once, keeping what holds something
// of the curve's colour.
TraceResult trace_in_rows(App& app, const TraceRequest& request, int w, int h, std::string& error) {
    return search_in_rows(app, request.start, w, h, kPickReach, error,
                          [&](PixelsAroundPress& around, const RowReader& rows) {
                              return trace_curve_in_rows(around, request, rows, kCurveMapBytes, error);
                          });
}

// A marker search over a picture too large to hold whole: every row once, searched in bands
// within the trace's bound.
MarkerResult markers_in_rows(App& app, const MarkerRequest& request, int w, int h, std::string& error) {
    return search_in_rows(app, request.start, w, h, kMarkerReach, error,
                          [&](PixelsAroundPress& around, const RowReader& rows) {
                              return find_markers_in_rows(around, request, rows, kCurveMapBytes, error);
                          });
}

}  // namespace

std::unique_ptr<PixelSource> read_picture_pixels(App& app, std::string& error) {
    int w = 0, h = 0;
    if (!own_pixels(app.image_window.picture, w, h)) {
        error = "no picture is loaded";
        return nullptr;
    }
    // A JPEG is read into its own planes: half the memory, and no chroma upsampling or colour
    // conversion of the whole scan.
    if (planes_may_fit(w, h)) {
        if (std::unique_ptr<PixelSource> planes = app.pictures.read_picture_planes(error)) {
            if (planes->width() == w && planes->height() == h) return planes;
            error = "the picture's size has changed since it was loaded";
        }
    }
    if (!error.empty()) return nullptr;
    if (!held_whole(w, h)) {
        error = kTooLargeToHold;
        return nullptr;
    }
    auto picture = std::make_unique<PictureBytes>(w, h);
    if (!picture->ok()) {
        error = "there is not enough memory to read the picture";
        return nullptr;
    }
    PictureRegionRequest whole;
    whole.width = w;
    whole.height = h;
    int rows = 0;
    error = app.pictures.stream_picture_rows(whole, [&](int y, const std::uint32_t* row) {
        if (y < 0 || y >= h) return;
        picture->put_row(y, row);
        ++rows;
    });
    if (error.empty() && rows != h) error = "the picture's rows end early";
    if (!error.empty()) return nullptr;
    return picture;
}

double trace_count_setting(const App& app, TraceSpacing& spacing) {
    const int choice = app.panel.trace_spacing.list_index;
    spacing = choice == 1 ? TraceSpacing::EveryColumn : choice == 2 ? TraceSpacing::Corners : TraceSpacing::EvenX;
    const std::string& text = app.panel.trace_count.text;
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    const double v = read_leading_number(text);
    if (blank || !(v >= 1)) return kTracePoints;
    return std::min(v, double(kMaxTraceCount));
}

std::vector<PixelPoint> plot_area_pixels(const App& app, int w, int h) {
    const double kx = frame_width(app) / w, ky = frame_height(app) / h;
    const Line& xa = app.image_window.x_axis;
    const Line& ya = app.image_window.y_axis;
    const PixelPoint o{xa.X1 / kx, xa.Y1 / ky};
    const PixelPoint u{(xa.X2 - xa.X1) / kx, (xa.Y2 - xa.Y1) / ky};
    const PixelPoint v{(ya.X2 - ya.X1) / kx, (ya.Y2 - ya.Y1) / ky};
    return {o, {o.x + u.x, o.y + u.y}, {o.x + u.x + v.x, o.y + u.y + v.y}, {o.x + v.x, o.y + v.y}};
}

namespace {

// What a press on a calibrated picture needs: the picture's own size, twips per pixel, and the
// scaled graph x of a place on it.
struct Press {
    int w = 0, h = 0;
    double kx = 1, ky = 1;
    AxisTransform t;
    double scaled_x(const PixelPoint& p) const { return image_to_scaled(t, p.x * kx, p.y * ky).X; }
};

// Checks that a press can work (a picture, calibrated axes, room for points); otherwise says why
// in the hint box, under the tool's name.
bool ready(App& app, const char* tool, Press& press) {
    TextBox& said = app.panel.hint_box;
    if (!own_pixels(app.image_window.picture, press.w, press.h)) {
        said.text = std::string(tool) + ": there is no picture to trace on.";
        return false;
    }
    press.t = app.state.transform;
    if (!calibrated(app, press.t)) {
        said.text = std::string(tool) +
                    ": the axes are not calibrated, so no points were added. Align the axes and type their "
                    "values first.";
        return false;
    }
    if (app.state.series.total_points() >= kMaxProjectPoints) {
        said.text = std::string(tool) + ": the project already holds 1000000 points, so no points were added.";
        return false;
    }
    press.kx = frame_width(app) / press.w;
    press.ky = frame_height(app) / press.h;
    return true;
}

// Graph x at a place, to the nearest digit a pixel tells apart: "4.11", not "4.107143".
std::string graph_x_text(const Press& press, const PixelPoint& p, const App& app) {
    const auto x_at = [&](double px, double py) { return image_to_graph(app, px * press.kx, py * press.ky).X; };
    const double x = x_at(p.x, p.y);
    const double pixel = std::max(std::abs(x_at(p.x + 1, p.y) - x), std::abs(x_at(p.x, p.y + 1) - x));
    if (!std::isfinite(x) || !(pixel > 0) || !std::isfinite(pixel)) return compact_number_text(x);
    const double unit = std::pow(10.0, std::floor(std::log10(pixel)));
    const double rounded = std::round(x / unit) * unit;
    return compact_number_text(rounded == 0 ? 0.0 : rounded);
}

// Where the walk ended well inside the area (the plot's, or the region drawn), away from all its
// edges: the curve may end there, or go on past something the walk could not cross. Said plainly,
// with where, so that the rest is not taken for followed.
std::string short_of_edges(const App& app, const Press& press, const TraceRequest& request, const TraceResult& traced) {
    if (traced.line.empty() || request.area.size() < 3) return {};
    const std::vector<PixelPoint>& a = request.area;
    const auto from_edges = [&](const PixelPoint& p) {
        double best = HUGE_VAL;
        for (std::size_t i = 0, j = a.size() - 1; i < a.size(); j = i++) {
            const double dx = a[i].x - a[j].x, dy = a[i].y - a[j].y, len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((p.x - a[j].x) * dx + (p.y - a[j].y) * dy) / len2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(p.x - (a[j].x + t * dx), p.y - (a[j].y + t * dy)));
        }
        return best;
    };
    // Farther from every edge than a few line widths.
    const double slack = std::max(8.0, 4 * traced.thickness);
    std::vector<const PixelPoint*> ends;
    for (const PixelPoint* end : {&traced.line.front(), &traced.line.back()})
        if (from_edges(*end) > slack && (ends.empty() || end != ends.front())) ends.push_back(end);
    if (ends.empty()) return {};
    if (ends.size() == 2 && press.scaled_x(*ends[0]) > press.scaled_x(*ends[1])) std::swap(ends[0], ends[1]);
    std::string where;
    for (const PixelPoint* end : ends) where += (where.empty() ? "x = " : " and x = ") + graph_x_text(press, *end, app);
    return " The trace ended at " + where + ", inside the " + (app.state.region.empty() ? "plot" : "region") +
           ": if the curve goes on, press on it beyond.";
}

// Adds the points to the current series, as many as the project has room for.
int add_points(App& app, const Press& press, const std::vector<PixelPoint>& points) {
    const std::size_t total = app.state.series.total_points();
    const std::size_t room = total >= kMaxProjectPoints ? 0 : kMaxProjectPoints - total;
    int added = 0;
    for (const PixelPoint& p : points) {
        if (std::size_t(added) >= room) break;
        add_digitized_point(app, float(p.x * press.kx), float(p.y * press.ky));
        ++added;
    }
    return added;
}

// A trace that follows the curve as a path through its turns in x: its points in the order of
// the path, none across a jump.
void follow_loop(App& app, const Press& press, const TraceRequest& request) {
    TextBox& said = app.panel.hint_box;
    std::string error;
    LoopTrace traced;
    try {
        std::unique_ptr<PixelSource> picture = read_picture_pixels(app, error);
        if (picture) traced = trace_loop(*picture, request);
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory to read the picture";
    }
    if (!error.empty()) {
        said.text = "Trace: the picture cannot be read (" + error + ").";
        return;
    }
    if (!traced.found) {
        said.text = "no pixels of this colour here";
        return;
    }
    TraceSpacing spacing = TraceSpacing::EvenX;
    const double wanted = trace_count_setting(app, spacing);
    const int added = add_points(app, press, loop_points(traced, spacing, int(wanted)));
    said.text = "Trace: " + count_text(added) + " added along the curve in the order of its path" +
                (traced.closed ? ", once round." : ".");
    if (!traced.breaks.empty()) {
        const std::size_t n = traced.breaks.size();
        said.text += " The path jumped " + std::to_string(n) + (n == 1 ? " gap" : " gaps") +
                     " in the line, where no points were added.";
    }
}

}  // namespace

void trace_press(App& app, float x, float y) {
    TextBox& said = app.panel.hint_box;
    Press press;
    if (!ready(app, "Trace", press)) return;
    const int w = press.w, h = press.h;
    const double kx = press.kx, ky = press.ky;
    const PictureBox& box = app.image_window.picture;
    const auto scaled_x = [&](const PixelPoint& p) { return press.scaled_x(p); };

    TraceRequest request;
    request.start = {x / kx, y / ky};
    // The pointer is as exact as a pixel of the screen, which may cover many of the picture's.
    const double box_kx = box.width / w, box_ky = box.height / h;
    request.pick_radius = std::clamp(1.5 * kTwipsPerPixel / std::min(box_kx, box_ky) + 1, 2.0, 24.0);
    request.tolerance = trace_tolerance(app);
    request.area = extraction_area(app, w, h);
    if (!app.state.region.empty() && !inside_polygon(request.area, request.start.x, request.start.y)) {
        said.text = "Trace: the press lies outside the region, so no points were added. Clear region goes back "
                    "to the plot area.";
        return;
    }
    // The way graph x grows fastest, in picture pixels.
    const double x0 = scaled_x(request.start);
    request.x_direction = {scaled_x({request.start.x + 1, request.start.y}) - x0,
                           scaled_x({request.start.x, request.start.y + 1}) - x0};

    if (app.panel.follow_loops.value != 0) {
        follow_loop(app, press, request);
        return;
    }
    std::string error;
    TraceResult traced;
    try {
        // Held whole when it fits (a JPEG as its planes, anything else in RGB bytes), else read
        // in rows.
        std::unique_ptr<PixelSource> picture;
        if (held_whole(w, h) || planes_may_fit(w, h)) picture = read_picture_pixels(app, error);
        if (picture) {
            traced = trace_curve(*picture, request);
        } else if (error.empty() || error == kTooLargeToHold) {
            traced = trace_in_rows(app, request, w, h, error);
        }
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory to read the picture";
    }
    if (!error.empty()) {
        said.text = "Trace: the picture cannot be read (" + error + ").";
        return;
    }
    if (!traced.found) {
        said.text = "no pixels of this colour here";
        return;
    }
    TraceSpacing spacing = TraceSpacing::EvenX;
    const double wanted = trace_count_setting(app, spacing);
    // No more points than the trace has columns: a dot or a short stroke gets a few points, not
    // a hundred on top of each other.
    const int count = int(std::min<double>(wanted, double(traced.line.size())));
    const TracePoints points = trace_points(traced, spacing, count, scaled_x);
    const int added = add_points(app, press, points.points);
    said.text = "Trace: " + count_text(added) + " added along the curve.";
    if (!points.missing.empty()) {
        // Where the curve could not be followed: said in graph x, nothing guessed there.
        std::string where;
        for (std::size_t i = 0; i < points.missing.size(); ++i) {
            if (i > 0) where += i + 1 == points.missing.size() ? " and " : ", ";
            std::string a = graph_x_text(press, points.missing[i].first, app);
            std::string b = graph_x_text(press, points.missing[i].second, app);
            if (scaled_x(points.missing[i].first) > scaled_x(points.missing[i].second)) std::swap(a, b);
            where += a + " to " + b;
        }
        said.text += " The curve could not be followed from x = " + where + ", so no points were added there.";
    }
    said.text += short_of_edges(app, press, request, traced);
}

void markers_press(App& app, float x, float y) {
    TextBox& said = app.panel.hint_box;
    Press press;
    if (!ready(app, "Markers", press)) return;
    const PictureBox& box = app.image_window.picture;
    MarkerRequest request;
    request.start = {x / press.kx, y / press.ky};
    const double box_kx = box.width / press.w, box_ky = box.height / press.h;
    request.pick_radius = std::clamp(1.5 * kTwipsPerPixel / std::min(box_kx, box_ky) + 1, 2.0, 24.0);
    request.tolerance = trace_tolerance(app);
    request.area = plot_area_pixels(app, press.w, press.h);
    const std::vector<PixelPoint> region = drawn_region_pixels(app, press.w, press.h);
    std::string error;
    MarkerResult found;
    try {
        // Held whole when it fits, as for a trace, else read in bands of rows.
        std::unique_ptr<PixelSource> picture;
        if (held_whole(press.w, press.h) || planes_may_fit(press.w, press.h)) picture = read_picture_pixels(app, error);
        const auto search = [&](const MarkerRequest& r) -> MarkerResult {
            if (picture) return find_markers(*picture, r);
            if (error.empty() || error == kTooLargeToHold) return markers_in_rows(app, r, press.w, press.h, error);
            return {};
        };
        found = region.empty() ? search(request) : find_markers_within(request, region, search);
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory to read the picture";
    }
    if (!error.empty()) {
        said.text = "Markers: the picture cannot be read (" + error + ").";
        return;
    }
    if (!found.found) {
        said.text = "Markers: " + found.why + ", so no points were added.";
        return;
    }
    const int added = add_points(app, press, found.centres);
    said.text = "Markers: " + std::to_string(added) + (added == 1 ? " marker" : " markers") +
                " found, each added at its centre.";
}

}  // namespace kurvex
