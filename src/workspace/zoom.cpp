#include "workspace/zoom.h"

#include <algorithm>
#include <cmath>

#include "model/units.h"
#include "state/transform.h"
#include "workspace/document_frame.h"
#include "workspace/view_reset.h"
#include "workspace/calibration.h"

namespace kurvex {

namespace {

bool resize_about(App& app, double width, float& x, float& y) {
    PictureBox& box = app.image_window.picture;
    const double w0 = box.width, h0 = box.height;
    if (!(w0 > 0) || !(h0 > 0) || !(width > 0)) return false;
    const double ratio = width / w0;
    if (std::fabs(ratio - 1) < 1e-9) return false;
    // Only the box changes; the view shows the document's frame on it.
    box.width = static_cast<float>(width);
    box.height = static_cast<float>(h0 * ratio);
    x = saturated_position(x * ratio);
    y = saturated_position(y * ratio);
    return true;
}

}  // namespace

void fitted_box_size(const App& app, double& width, double& height) {
    const PictureBox& box = app.image_window.picture;
    const double a = (box.width > 0 && box.height > 0) ? double(box.height) / box.width : 1.0;
    fit_inside(fit_room(app), a, width, height);
}

bool zoom_picture(App& app, double factor, float& x, float& y) {
    const PictureBox& box = app.image_window.picture;
    if (!(factor > 0) || !(box.width > 0)) return false;
    double fit_w = 0, fit_h = 0;
    fitted_box_size(app, fit_w, fit_h);
    // Never below a tenth of the fit (or the box as it is, when a corner drag made it smaller),
    // never past eight times the picture's own pixels.
    const double least = std::min<double>(box.width, kLeastZoom * fit_w);
    double most = box.own_width > 0 ? kMostZoom * box.own_width : kMaxBoxSide;
    most = std::min(std::max<double>(most, box.width), kMaxBoxSide * std::min(1.0, box.width / std::max<double>(box.height, 1)));
    const double width = std::clamp(box.width * factor, least, std::max(least, most));
    return resize_about(app, width, x, y);
}

bool zoom_fit(App& app, float& x, float& y) {
    double fit_w = 0, fit_h = 0;
    fitted_box_size(app, fit_w, fit_h);
    return resize_about(app, fit_w, x, y);
}

int WheelSteps::take(int angle_delta) {
    if ((rest_ > 0 && angle_delta < 0) || (rest_ < 0 && angle_delta > 0)) rest_ = 0;
    // Far beyond any wheel's turn, but within what an int holds when added up.
    rest_ += std::clamp(angle_delta, -(1 << 20), 1 << 20);
    const int steps = rest_ / kWheelNotch;
    rest_ -= steps * kWheelNotch;
    return steps;
}

}  // namespace kurvex
