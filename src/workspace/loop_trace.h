#pragma once
// Following a curve of one colour as a path through the plane, where it turns back in x: a closed
// curve, a hysteresis loop, an S on its side. No App here: the pixels come from a PixelSource.
#include <cstdint>
#include <utility>
#include <vector>

#include "model/pixel_source.h"
#include "workspace/trace.h"

namespace kurvex {

struct LoopTrace {
    bool found = false;            // false: no pixels of the curve's colour at the press
    std::uint32_t color = 0;       // 0x00RRGGBB, the curve's colour as picked
    double thickness = 0;          // the line's width across, in pixels
    // The curve's centre line in the order it was followed, from one end to the other (or once
    // round, back to where it began, when `closed`): places on the curve only, a few pixels apart.
    std::vector<PixelPoint> path;
    bool closed = false;
    // Where the path jumped a gap in the line (a dash's, a marker's): the index of the place each
    // jump lands on. Nothing is placed between it and the place before it.
    std::vector<std::size_t> breaks;
};

// Picks the curve's colour at the press as trace_curve does, and follows the line's centre both
// ways from there in steps of about a line width and a half, each step taking the nearest run of
// the colour ahead on an arc around the last place and centring it across the line. A gap of a
// few line widths is jumped; the walk ends at a longer gap, at the area's edge (a little inside
// it), or when it comes back round to where it began.
LoopTrace trace_loop(const PixelSource& picture, const TraceRequest& request);

// The points of a followed path, in path order: `count` of them evenly spaced along its length,
// one about every pixel, or at its corners. None across a jump.
std::vector<PixelPoint> loop_points(const LoopTrace& traced, TraceSpacing spacing, int count);

}  // namespace kurvex
