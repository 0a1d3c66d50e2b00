#pragma once
// Finding every marker of a scatter plot like the one pressed, in the picture's own pixels. No App
// here: the pixels come from a PixelSource, so the search is tested on pictures the tests draw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/pixel_source.h"
#include "workspace/trace.h"

namespace kurvex {

struct MarkerRequest {
    PixelPoint start;          // where the press was, on one marker
    double pick_radius = 2;    // how far from the press the marker may be
    double tolerance = 30;     // as the trace's
    std::vector<PixelPoint> area;  // the plot area, a convex polygon; empty: the whole picture
};

struct MarkerResult {
    bool found = false;               // false: no marker at the press (`why` says so)
    std::uint32_t color = 0;          // 0x00RRGGBB, the markers' colour
    int size = 0;                     // the template's side, in pixels
    std::vector<PixelPoint> centres;  // every matching marker's centre, the pressed one too, in
                                      // reading order (top to bottom, left to right)
    std::string why;
};

// Takes the pressed marker's colour and shape (its pixels of that colour in the smallest square
// whose edge only a line through it crosses) as the template, and finds every place inside the
// area where the picture matches it: most of the template's pixels of the colour present, few
// others. Each centre is the place the colour around is most nearly its own mirror image through,
// to a fraction of a pixel: a marker is its own mirror image, a line leaving it or a neighbour
// touching it is not. A line of the colour through the markers matches no template of a marker on
// its own; a marker of another shape (a ring for a disc, a cross for a plus) matches too little
// of it.
MarkerResult find_markers(const PixelSource& picture, const MarkerRequest& request);

// A marker search over a picture too large to hold whole. `around_press` gives the picture's own
// pixels within kMarkerReach of the press (the rest is never asked for), and `read_rows` hands
// every row of the picture, top to bottom, to its visitor as 0x00RRGGBB pixels. The rows are
// searched in bands as they come, holding at most max_bytes of the colour's shares (a byte a
// pixel, for a band and for what of it is searched); the markers found are those find_markers
// finds. On failure `error` says why and nothing is found.
inline constexpr int kMarkerReach = 181;
MarkerResult find_markers_in_rows(const PixelSource& around_press, const MarkerRequest& request,
                                  const RowReader& read_rows, std::size_t max_bytes, std::string& error);

}  // namespace kurvex
