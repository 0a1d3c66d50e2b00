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
    // The n pixels from (x, y) rightwards, which lie inside the picture, as rgb gives them: a
    // source that makes its colours a row at a time does it faster.
    virtual void row(int x, int y, int n, std::uint32_t* out) const {
        for (int i = 0; i < n; ++i) out[i] = rgb(x + i, y);
    }
};

}  // namespace kurvex
