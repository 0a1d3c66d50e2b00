#pragma once
// Fitting the values of an axis's tick labels against where their ticks lie along it, linear or
// logarithmic, so that a misread or missing label cannot pull the fit away: what does not fit is
// left out and marked so.
#include <optional>
#include <string>
#include <vector>

namespace kurvex {

// One labelled tick: where it lies along the axis (pixels from any fixed place on the axis line)
// and the label as read.
struct TickReading {
    double at = 0;
    std::string label;
};

struct TickFit {
    std::optional<double> read;  // the label's number, when it is one
    double fitted = 0;           // the value the fit gives at the tick
    double residual = 0;         // read - fitted, in the axis's values (0 when the label is no number)
    double off_by = 0;           // how far the tick lies from where its value puts it, in pixels
    bool used = false;           // the fit rests on this tick
};

struct AxisFit {
    bool found = false;    // a fit through at least two ticks of different values
    bool log = false;      // values in base-10 logarithms against position
    bool doubtful = true;  // too few ticks to check it, or what they say does not agree closely
    // value (its logarithm on a log axis) = intercept + slope * at
    double intercept = 0, slope = 0;
    std::vector<TickFit> ticks;  // in the order given
    double largest_off_by = 0;   // the largest |off_by| among the ticks used, pixels
    std::string note;            // a plain statement of what the fit found, for the user
    // The value at a place along the axis.
    double value_at(double at) const;
};

// The fit of one axis: every pair of ticks proposes a line (and, with positive values, a line of
// logarithms); the one that most ticks agree with (within a pixel and a half, or 1 % of the ticks'
// extent on long axes) wins, refitted by least squares over those ticks. It is doubtful when
// fewer than three ticks agree, when a tick left out is not outnumbered two to one, or when a tick
// used lies more than 0.08 % of the extent from where its value puts it.
AxisFit fit_axis(const std::vector<TickReading>& ticks);

}  // namespace kurvex
