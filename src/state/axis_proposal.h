#pragma once
// A calibration proposed from what the chart shows: for each axis its line, its ticks and the
// labels read beside them, fitted (see axis_fit.h) and shown before anything is taken.
#include <optional>
#include <string>
#include <vector>

#include "state/axis_fit.h"

namespace kurvex {

struct PicturePoint {
    double x = 0, y = 0;  // the picture's own pixels (a PDF page: as rendered at the dpi asked)
    bool operator==(const PicturePoint&) const = default;
};

struct LabelledTick {
    PicturePoint at;      // where the tick meets the axis line
    std::string label;  // the label as read beside it
};

// What a source found of one axis: its line and its labelled ticks.
struct AxisEvidence {
    PicturePoint from, to;
    std::vector<LabelledTick> ticks;
};

struct AxisProposal {
    AxisEvidence evidence;
    AxisFit fit;
    // Two places on the axis line and their values, from which any place's value follows: the
    // outermost ticks the fit used.
    PicturePoint p1, p2;
    double v1 = 0, v2 = 0;
};

struct Proposal {
    std::optional<AxisProposal> x, y;
    std::string found;  // a plain statement of what the source found, also when nothing
    bool exact_places = false;  // the ticks are where a page's drawing puts them, not read off pixels
    // Both axes fitted and neither doubtful: the proposal may be offered as the default.
    bool good() const { return x && y && x->fit.found && y->fit.found && !x->fit.doubtful && !y->fit.doubtful; }
};

// Fits an axis's labels against the places of their ticks along its line.
AxisProposal propose_axis(const AxisEvidence& evidence);

// The proposal as JSON, for scripts: {"x": {...}, "y": {...}, "found": "..."}, each axis with
// "log", "doubtful", "ticks" ([{"pixel": [px, py], "label", "value", "residual", "used"}]) and
// "p1", "v1", "p2", "v2"; an axis not found is null.
std::string proposal_json(const Proposal& proposal);

}  // namespace kurvex
