/*
 * Builds and applies the region that Trace and Markers search within. Press, drag, hover and
 * release update a RegionDraft kept on the image window. Each release turns a drag into a
 * four-corner rectangle, closes the polygon, or adds a corner. put_in_force resets the draft and
 * stores the corners in app.state.region only when they enclose some area. extraction_area and
 * find_markers_within read that stored region, and set_region_in_graph_units fills it through the
 * calibration instead.
 */
#include "workspace/region_tool.h"

#include <algorithm>
#include <cmath>

#include "model/frame.h"
#include "model/units.h"
#include "state/axis_drag.h"
#include "state/transform.h"
#include "workspace/trace_tool.h"

namespace kurvex {

std::vector<PixelPoint> drawn_region_pixels(const App& app, int w, int h) {
    const std::vector<ImagePoint>& region = app.state.region;
    if (region.size() < 3 || w <= 0 || h <= 0) return {};
    // kx and ky are frame units per picture pixel. For a frame 6000 wide and w = 600, kx = 10, so
    // a corner at x = 1500 lands on pixel 150.
    const double kx = frame_width(app) / w, ky = frame_height(app) / h;
    std::vector<PixelPoint> out;
    out.reserve(region.size());
    for (const ImagePoint& p : region) out.push_back({p.x / kx, p.y / ky});
    return out;
}

std::vector<PixelPoint> extraction_area(const App& app, int w, int h) {
    std::vector<PixelPoint> region = drawn_region_pixels(app, w, h);
    return region.empty() ? plot_area_pixels(app, w, h) : region;
}

MarkerResult find_markers_within(MarkerRequest request, const std::vector<PixelPoint>& area,
                                 const std::function<MarkerResult(const MarkerRequest&)>& search) {
    // Only an area of three or more corners can reject the press; a smaller area lets every press
    // through.
    if (area.size() >= 3 && !inside_polygon(area, request.start.x, request.start.y)) {
        MarkerResult outside;
        outside.why = "the press lies outside the region";
        return outside;
    }
    request.area = convex_hull(area);
    MarkerResult found = search(request);
    if (found.found && area.size() >= 3)
        std::erase_if(found.centres, [&](const PixelPoint& c) { return !inside_polygon(area, c.x, c.y); });
    return found;
}

namespace {

constexpr const char* kCornersHint =
    "Region: click the next corner; close the region with a double click or a click on the first "
    "corner.";

// How far a press may move before its release for a drag: a few pixels of the screen.
bool dragged(const App& app, const ImagePoint& a, const ImagePoint& b) {
    const FrameScale k = frame_scale(app);
    // Either axis alone moving four screen pixels or more makes a drag.
    return std::abs((a.x - b.x) * k.x) >= 4 * kTwipsPerPixel || std::abs((a.y - b.y) * k.y) >= 4 * kTwipsPerPixel;
}

// Twice the polygon's area, signed: nothing for corners all on one line.
double twice_area(const std::vector<ImagePoint>& corners) {
    double sum = 0;
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++)
        sum += (corners[j].x + corners[i].x) * (corners[j].y - corners[i].y);
    return sum;
}

void put_in_force(App& app, std::vector<ImagePoint> corners) {
    // The draft is cleared even when the corners are refused, so the next click starts a new
    // outline.
    app.image_window.region_draft = RegionDraft{};
    if (corners.size() < 3 || std::abs(twice_area(corners)) < 1) {
        app.panel.hint_box.text = "Region: its corners enclose nothing, so the region is unchanged.";
        return;
    }
    app.state.region = std::move(corners);
    app.panel.hint_box.text =
        "Region set: Trace and Markers now look inside it only. Clear region goes back to the plot area.";
}

void close_polygon(App& app) {
    // The corners are copied because put_in_force resets the draft before using them.
    std::vector<ImagePoint> corners = app.image_window.region_draft.corners;
    put_in_force(app, std::move(corners));
}

}  // namespace

void region_press(App& app, float x, float y) {
    RegionDraft& d = app.image_window.region_draft;
    d.held = true;
    d.press = d.pointer = {x, y};
}

void region_drag(App& app, float x, float y) {
    RegionDraft& d = app.image_window.region_draft;
    if (d.held) d.pointer = {x, y};
}

void region_hover(App& app, float x, float y) {
    RegionDraft& d = app.image_window.region_draft;
    if (!d.corners.empty()) d.pointer = {x, y};
}

void region_release(App& app, float x, float y) {
    RegionDraft& d = app.image_window.region_draft;
    if (!d.held) return;
    d.held = false;
    const ImagePoint at{x, y};
    d.pointer = at;
    // A drag spans a rectangle only before the first corner; once corners exist, a drag's release
    // acts as a click at the release point.
    if (d.corners.empty() && dragged(app, d.press, at)) {
        const ImagePoint a = d.press;
        put_in_force(app, {a, {at.x, a.y}, at, {a.x, at.y}});
        return;
    }
    if (d.corners.size() >= 3 && within_reach(app, d.corners.front().x, d.corners.front().y, x, y)) {
        close_polygon(app);
        return;
    }
    // A release exactly on the last corner adds no duplicate corner.
    if (d.corners.empty() || !(d.corners.back() == at)) d.corners.push_back(at);
    app.panel.hint_box.text = kCornersHint;
}

bool region_double_click(App& app) {
    if (app.state.edit_mode != Region) return false;
    RegionDraft& d = app.image_window.region_draft;
    // With no corners, nothing happens, but the double click still belongs to this tool.
    if (d.corners.size() >= 3) {
        close_polygon(app);
    } else if (!d.corners.empty()) {
        app.panel.hint_box.text = "Region: a region needs three corners or more; click the next corner.";
    }
    return true;
}

void clear_region(App& app) {
    app.image_window.region_draft = RegionDraft{};
    if (app.state.region.empty()) {
        app.panel.hint_box.text = "There is no region to clear: Trace and Markers look inside the plot area.";
        return;
    }
    app.state.region.clear();
    app.panel.hint_box.text = "Region cleared: Trace and Markers look inside the plot area again.";
}

bool set_region_in_graph_units(App& app, const std::vector<GraphPoint>& given, std::string& why) {
    std::vector<GraphPoint> corners = given;
    if (corners.size() == 2) {
        const GraphPoint a = given[0], b = given[1];
        // For a = (0, 0) and b = (10, 5), the corners are (0, 0), (10, 0), (10, 5), (0, 5) in
        // order around the rectangle.
        corners = {a, {b.X, a.Y}, b, {a.X, b.Y}};
    }
    if (corners.size() < 3) {
        why = "a region has three corners or more, or two for a rectangle";
        return false;
    }
    std::vector<ImagePoint> placed;
    for (const GraphPoint& g : corners) {
        const std::optional<ImagePoint> at = graph_to_image(app.state.transform, g.X, g.Y);
        // Any corner that cannot be placed refuses the whole region, and app.state.region stays as
        // it was.
        if (!at || !std::isfinite(at->x) || !std::isfinite(at->y)) {
            why = "a corner of the region has no place on the picture (a value of 0 or below on a log axis?)";
            return false;
        }
        // Held as a position the pointer gives, so that it is stored as it is.
        placed.push_back({float(at->x), float(at->y)});
    }
    // The area is checked in image units after conversion, by the same test put_in_force uses.
    if (std::abs(twice_area(placed)) < 1) {
        why = "the region's corners enclose nothing";
        return false;
    }
    app.state.region = std::move(placed);
    return true;
}

}  // namespace kurvex
