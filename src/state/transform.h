#pragma once
// Reference axes and the transformation from image positions (twips) to graph coordinates.
#include "ui/app.h"

namespace kurvex {

struct GraphPoint {
    double X = 0, Y = 0;
};

// Recomputes the ten transform fields from Line_x, Line_y and the four axis-value boxes.
// A degenerate frame (an axis of zero length, or parallel axes) keeps the previous transform.
void compute_transform(App& app);

// Image position in twips -> graph coordinates, through the last computed transform.
GraphPoint image_to_graph(const AppState& s, double x, double y);
inline GraphPoint image_to_graph(const App& app, double x, double y) { return image_to_graph(app.state, x, y); }

// Squares the y axis to the x axis. A negative length measures the current y axis first and
// writes its length and unit direction back. Degenerate frames leave the lines unchanged.
void make_axes_orthogonal(App& app, double& length, double& ux, double& uy);

// Click of the "Orthogonal" check box, after the box has toggled its value.
void Check2_Click(App& app);

// KeyDown in one of the four axis-value boxes Text4(0..3).
void Text4_KeyDown(App& app, int index, int key_code, int shift);

}  // namespace kurvex
