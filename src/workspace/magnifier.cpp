#include "workspace/magnifier.h"

#include <algorithm>
#include <cmath>

#include "model/units.h"

namespace kurvex {

namespace {

// One axis of the placement: after the pointer with the gap, else before it, else as far from
// the pointer as the visible part allows.
int place_along(int pointer, int extent) {
    const int after = pointer + kLoupeGap;
    if (after + kLoupeSide <= extent) return after;
    const int before = pointer - kLoupeGap - kLoupeSide;
    if (before >= 0) return before;
    // Too small to hold the loupe on either side: it keeps to the side with more room, inside.
    return pointer < extent / 2 ? std::max(0, extent - kLoupeSide) : 0;
}

}  // namespace

std::optional<Loupe> place_loupe(const App& app, float x, float y, int view_x, int view_y, int view_w, int view_h) {
    const PictureBox& box = app.image_window.picture;
    if (!box.has_picture || !(box.width > 0) || !(box.height > 0) || !(box.own_width > 0) || !(box.own_height > 0))
        return std::nullopt;
    const double own_w = std::round(box.own_width / kTwipsPerPixel);
    const double own_h = std::round(box.own_height / kTwipsPerPixel);
    Loupe l;
    l.left = place_along(view_x, view_w);
    l.top = place_along(view_y, view_h);
    l.own_per_twip_x = own_w / box.width;
    l.own_per_twip_y = own_h / box.height;
    l.spot_x = x * l.own_per_twip_x;
    l.spot_y = y * l.own_per_twip_y;
    const double half = kLoupeSide / 2.0 / kLoupeZoom;
    const double x0 = std::max(0.0, std::floor(l.spot_x - half)), x1 = std::min(own_w, std::ceil(l.spot_x + half));
    const double y0 = std::max(0.0, std::floor(l.spot_y - half)), y1 = std::min(own_h, std::ceil(l.spot_y + half));
    if (x1 > x0 && y1 > y0)
        l.source = {std::int64_t(x0), std::int64_t(y0), std::int64_t(x1 - x0), std::int64_t(y1 - y0)};
    return l;
}


}  // namespace kurvex
