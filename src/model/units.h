#pragma once
// The units positions are measured in.

namespace kurvex {

// Positions on the picture are in twips, fifteen to a pixel of the screen.
inline constexpr double kTwipsPerPixel = 15;

// The largest side a picture box may have: 2^20 pixels, far more than any zoom needs and within
// what a window can be.
inline constexpr double kMaxBoxSide = kTwipsPerPixel * 1048576.0;

}  // namespace kurvex
