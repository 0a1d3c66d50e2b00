#pragma once
// Zoom: a resize of the picture box about a place on it, between the size that fits the image
// window and eight times the picture's own pixels. Everything drawn follows, as after a resize.
#include "ui/app.h"

namespace kurvex {

inline constexpr double kZoomStep = 1.25;
inline constexpr double kMostZoom = 8;  // times the picture's own pixels

// The box size that fits the image window, as the double click gives it.
void fitted_box_size(const App& app, double& width, double& height);

// Multiplies the box size by `factor` within the limits. (x, y) is a place on the box in twips;
// it is moved to where the same feature of the picture lies after the zoom. False when the box
// stays as it was (already at a limit).
bool zoom_picture(App& app, double factor, float& x, float& y);

// Zooms to the fitted size, keeping the axes and every point on their features.
bool zoom_fit(App& app, float& x, float& y);

}  // namespace kurvex
