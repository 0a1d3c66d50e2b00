#pragma once
// Point markers on the picture and the rows of the two coordinate tables.
#include "model/app.h"

namespace kurvex {

// How a table row shows a coordinate: as adding its point writes it, and as Recal writes it.
inline constexpr const char* kRowPattern = "######0.0####";
inline constexpr const char* kRecalPattern = "#######.0###";

// Writes row next_digitized_row of the digitized-point table and advances next_digitized_row.
void append_digitized_row(App& app, double X, double Y);

// Writes the row of control point last_control.
void append_control_row(App& app, double X, double Y);

// Rewrites the whole control-point table from the control points.
void refill_control_table(App& app);

// Writes the graph coordinates of control point i after a move (four decimals at most).
void update_control_row(App& app, int i, double X, double Y);

// Centres digitized marker k (50 twips) or control marker i (80 twips) on a position.
void place_digitized_marker(App& app, int k, float x, float y);
void place_control_marker(App& app, int i, float x, float y);

// The two looks of a control marker: a circle in the control-point colour, or the highlight,
// a light-magenta square for the point under the pointer.
void set_control_marker_ordinary(App& app, int i);
void set_control_marker_highlight(App& app, int i);

// Rewrites every row of the two coordinate tables that does not show what the transform in force
// gives for its point, so the tables (and the two exports made from them) agree with the CSV and
// the clipboard. A row that already shows it keeps its text, whichever command wrote it.
void refresh_tables(App& app);

}  // namespace kurvex
