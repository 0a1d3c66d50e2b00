#pragma once
// PNG bytes from pixels the program drew itself (the overlays of a batch), without a toolkit.
#include <cstdint>
#include <string>
#include <vector>

namespace kurvex::decode {

// `pixels` holds height rows of width 0xAARRGGBB pixels (alpha ignored); the result is an RGB PNG,
// the same bytes for the same pixels. Empty when the picture is empty or too large for PNG, or when libdeflate is not installed.
std::string encode_png_rgb(const std::vector<std::uint32_t>& pixels, int width, int height);

}  // namespace kurvex::decode
