#pragma once
// The Digitize page's calibration controls: the four axis-value boxes, the two "log" boxes and
// "Orthogonal".
#include "model/app.h"

namespace kurvex {

// Click of the "Orthogonal" check box, after the box has toggled its value.
void Check2_Click(App& app);

// Click of a "log" check box (0 the x axis, 1 the y axis), after the box has toggled its value.
void Check4_Click(App& app, int index);

// KeyDown in one of the four axis-value boxes Text4(0..3).
void Text4_KeyDown(App& app, int index, int key_code, int shift);

}  // namespace kurvex
