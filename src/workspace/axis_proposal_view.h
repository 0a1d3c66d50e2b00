#pragma once
// A calibration proposed from the chart's tick labels, shown over the picture before it counts:
// each labelled tick with the label read and the value the fit gives there, the largest
// residual, and "doubtful" when the labels do not agree. Accepting it is one undoable step; a
// corrected label fits its axis again.
#include <string>

#include "model/app.h"
#include "state/axis_proposal.h"

namespace kurvex {

// Shows the proposal (places in the picture's own pixels); the hint box says what was found and
// what Accept would do. A proposal without two fitted axes is shown for what it found.
void show_axis_proposal(App& app, const Proposal& proposal);

// The user's correction of a tick's label (axis 0 x, 1 y): the axis is fitted again with it.
void edit_proposed_label(App& app, int axis, std::size_t tick, const std::string& text);

// Whether the proposal shown can be taken: both axes have a scale.
bool proposal_acceptable(const App& app);

// Takes the proposal shown as the calibration (axis lines, values and log boxes) in one undoable
// step and puts it aside. False, with the hint saying why, when it cannot be taken.
bool accept_axis_proposal(App& app);

// Puts the proposal aside; the calibration stays as it was.
void dismiss_axis_proposal(App& app);

// A value as the proposal shows it: four significant digits, the point as the separator.
std::string proposal_number(double v);

}  // namespace kurvex
