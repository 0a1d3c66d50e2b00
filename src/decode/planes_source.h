#pragma once
// A JPEG's own planes as the pixels a trace or a marker search reads, 0x00RRGGBB.
#include <memory>

#include "decode/picture.h"
#include "model/pixel_source.h"

namespace kurvex::decode {

class PlanesSource : public PixelSource {
public:
    explicit PlanesSource(std::shared_ptr<const PicturePlanes> planes) : planes_(std::move(planes)) {}
    int width() const override { return planes_->width(); }
    int height() const override { return planes_->height(); }
    std::uint32_t rgb(int x, int y) const override { return planes_->rgb(x, y); }
    void row(int x, int y, int n, std::uint32_t* out) const override {
        planes_->copy(x, y, n, 1, out, n);
        for (int i = 0; i < n; ++i) out[i] &= 0xffffffu;
    }

private:
    std::shared_ptr<const PicturePlanes> planes_;
};

}  // namespace kurvex::decode
