#pragma once
// The curve controls of the control panel's Spline page: curve kind, B-spline order list, tension
// box and tension scroll bar, with their hints in the panel's hint box.
#include "model/app.h"

namespace kurvex {

// Curve kind chosen in Combo1: stores it, shows the controls that kind uses (order list for the
// B-spline, tension box and scroll bar for the tension spline), regenerates and redraws.
void curve_kind_chosen(App& app);

// An order picked in the list: regenerate and redraw with it.
void bspline_order_chosen(App& app);
void bspline_orders_hovered(App& app);

// The tension box was edited: reads the leading number, keeps the tension within 0.1..100, puts
// the scroll bar at ten times it, regenerates and redraws.
void tension_typed(App& app);
void tension_box_hovered(App& app);

// The scroll bar's position changed (thumb, arrows, track or keys; reported after the move): the
// tension becomes position / 10 and is written into the tension box, which runs tension_typed as
// an edit of the box would.
void tension_scrolled(App& app);


}  // namespace kurvex
