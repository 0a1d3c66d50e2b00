#pragma once
// Zoom: a resize of the picture box about a place on it, between a tenth of the size that fits
// the image window and eight times the picture's own pixels. Everything drawn follows, as after a resize.
#include "model/app.h"

namespace kurvex {

inline constexpr double kZoomStep = 1.25;
inline constexpr double kMostZoom = 8;  // times the picture's own pixels
inline constexpr double kLeastZoom = 0.1;  // times the fitted size
inline constexpr int kWheelNotch = 120;    // a wheel's notch, in eighths of a degree

// The box size that fits the image window in both directions, as the double click gives it.
void fitted_box_size(const App& app, double& width, double& height);

// Multiplies the box size by `factor` within the limits. (x, y) is a place on the box in twips;
// it is moved to where the same feature of the picture lies after the zoom. False when the box
// stays as it was (already at a limit).
bool zoom_picture(App& app, double factor, float& x, float& y);

// Zooms to the fitted size, keeping the axes and every point on their features.
bool zoom_fit(App& app, float& x, float& y);

// Ctrl+wheel: turns the wheel's turns, in eighths of a degree, into zoom steps of one notch (120)
// each. Touchpads and fine-step wheels send a fraction of a notch at a time, so what is left over
// waits for the next turn the same way; a turn the other way starts afresh.
class WheelSteps {
public:
    int take(int angle_delta);

private:
    int rest_ = 0;
};

}  // namespace kurvex
