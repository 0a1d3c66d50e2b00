#pragma once
#include <cstdint>

namespace kurvex {

// The picture to trace on, at its own resolution.
class PixelSource {
public:
    virtual ~PixelSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // 0x00RRGGBB of the pixel (x, y), which lies inside the picture.
    virtual std::uint32_t rgb(int x, int y) const = 0;
};

}  // namespace kurvex
