#pragma once
// View > "Magnifier": a loupe beside the pointer showing the neighbourhood of the spot a press
// would hit at four times the picture's own pixels, with the markers, axes and curve over it.
// Here is where the loupe goes, which of the picture's own pixels it shows and where a place on
// the picture box lands in it; the view only paints what this says.
#include <cstdint>
#include <optional>

#include "model/app.h"

namespace kurvex {

inline constexpr int kLoupeSide = 160;      // pixels, a square
inline constexpr double kLoupeZoom = 4;     // loupe pixels per pixel of the picture's own
inline constexpr int kLoupeGap = 20;        // pixels between the pointer and the loupe's nearer corner

// A rectangle of the picture's own pixels.
struct OwnRect {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const OwnRect&) const = default;
};

struct Loupe {
    // The loupe's top left corner in the visible part of the image window, pixels.
    int left = 0, top = 0;
    // The spot a press at the pointer would hit, in the picture's own pixels (fractional): the
    // loupe's centre, under its cross-hair.
    double spot_x = 0, spot_y = 0;
    // The picture's own pixels per twip of the box, across and down.
    double own_per_twip_x = 0, own_per_twip_y = 0;
    // The own pixels that show in the loupe, whole pixels within the picture; empty when the
    // loupe shows none of the picture (the pointer beyond its edge).
    OwnRect source;

    // A place in the picture's own pixels, in loupe pixels from the loupe's top left.
    double own_to_loupe_x(double own_x) const { return kLoupeSide / 2.0 + (own_x - spot_x) * kLoupeZoom; }
    double own_to_loupe_y(double own_y) const { return kLoupeSide / 2.0 + (own_y - spot_y) * kLoupeZoom; }
    // A place on the picture box in twips (a marker, an axis end, a curve point), in loupe pixels.
    double to_loupe_x(double twips_x) const { return own_to_loupe_x(twips_x * own_per_twip_x); }
    double to_loupe_y(double twips_y) const { return own_to_loupe_y(twips_y * own_per_twip_y); }
    bool operator==(const Loupe&) const = default;
};

// The loupe for the pointer at (x, y) twips on the picture box, the pointer being at (view_x,
// view_y) pixels in the visible part of the image window, view_w x view_h pixels. It sits below
// and right of the pointer, and goes to the other side of it where the visible part ends there,
// so that it never covers the pointer unless the visible part is too small to hold it beside it.
// Nothing without a picture.
std::optional<Loupe> place_loupe(const App& app, float x, float y, int view_x, int view_y, int view_w, int view_h);


}  // namespace kurvex
