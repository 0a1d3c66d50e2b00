#pragma once
// The Region tool: a rectangle dragged or a polygon clicked over the picture, inside which Trace
// and Markers then look instead of the plot area the axes span.
#include <functional>
#include <string>
#include <vector>

#include "model/app.h"
#include "workspace/markers.h"
#include "workspace/polygon.h"
#include "workspace/trace.h"

namespace kurvex {

// The region drawn, in the picture's own pixels (w x h); empty when there is none.
std::vector<PixelPoint> drawn_region_pixels(const App& app, int w, int h);

// The area Trace and Markers keep inside, in the picture's own pixels (w x h): the region drawn
// when there is one, else the plot area.
std::vector<PixelPoint> extraction_area(const App& app, int w, int h);

// Every marker like the pressed one inside `area`, which need not be convex: `search` (over the
// picture held whole, or its rows in bands) runs over the area's convex hull, and the centres
// inside the area itself are kept.
MarkerResult find_markers_within(MarkerRequest request, const std::vector<PixelPoint>& area,
                                 const std::function<MarkerResult(const MarkerRequest&)>& search);

// The pointer on the picture in the Region tool, at (x, y) in the frame. A drag from press to
// release spans a rectangle; a click without a drag puts a corner, and a click on the first
// corner of three or more closes the polygon. Closing puts the region in force.
void region_press(App& app, float x, float y);
void region_drag(App& app, float x, float y);
void region_release(App& app, float x, float y);
// Between clicks: where the next corner would go, for the outline under way.
void region_hover(App& app, float x, float y);
// A double click on the picture: in the Region tool it closes the polygon under way (true);
// elsewhere it is not the tool's (false).
bool region_double_click(App& app);

// "Clear region": Trace and Markers go back to the plot area.
void clear_region(App& app);

// Puts in force a region given in graph units of the calibration: three or more corners, or two
// for the rectangle they span. Nothing is changed, and `why` says why, when it cannot be placed.
bool set_region_in_graph_units(App& app, const std::vector<GraphPoint>& corners, std::string& why);

}  // namespace kurvex
