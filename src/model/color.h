#pragma once
#include <cstdint>

namespace kurvex {

// 0x00BBGGRR: red in the low byte, green in the second, blue in the third.
using Color = std::uint32_t;

constexpr Color rgb(unsigned r, unsigned g, unsigned b) { return r + 256u * g + 65536u * b; }

// The classic 16-colour palette, by entry number.
namespace palette {
constexpr Color black = rgb(0, 0, 0);
constexpr Color green = rgb(0, 128, 0);             // 2
constexpr Color brown = rgb(128, 128, 0);           // 6
constexpr Color light_grey = rgb(192, 192, 192);    // 7
constexpr Color dark_grey = rgb(128, 128, 128);     // 8
constexpr Color light_blue = rgb(0, 0, 255);        // 9
constexpr Color light_red = rgb(255, 0, 0);         // 12
constexpr Color light_magenta = rgb(255, 0, 255);   // 13
constexpr Color white = rgb(255, 255, 255);         // 15
}  // namespace palette

}  // namespace kurvex
