/*
 * Builds the Trace tool's preview mask by testing each pixel with one ColourMatch, a row at a
 * time, and skips the work when the picture, colours, tolerance and size are those of the last
 * build.
 */
#include "workspace/trace_preview.h"

#include "workspace/trace.h"

namespace kurvex {

bool TracePreview::update(const PixelSource& picture, std::uint64_t picture_id, std::uint32_t color,
                          std::uint32_t background, double tolerance) {
    // Only the low 24 bits of each colour count, so a differing top byte does not force a rebuild.
    const Key key{picture_id, color & 0xffffffu, background & 0xffffffu, tolerance};
    if (made_ && key == key_ && width_ == picture.width() && height_ == picture.height()) return false;
    key_ = key;
    width_ = picture.width();
    height_ = picture.height();
    mask_.assign(std::size_t(width_) * std::size_t(height_), 0);
    const ColourMatch match(key.color, key.background, tolerance);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_));
    for (int y = 0; y < height_; ++y) {
        if (width_ > 0) picture.row(0, y, width_, pixels.data());
        std::uint8_t* out = &mask_[std::size_t(y) * std::size_t(width_)];
        // This start value differs from any 0x00RRGGBB pixel, so the first pixel is always tested;
        // after that, a run of equal pixels reuses one answer.
        std::uint32_t last = 0xffffffffu;
        std::uint8_t last_value = 0;
        for (int x = 0; x < width_; ++x) {
            if (pixels[std::size_t(x)] != last) last = pixels[std::size_t(x)], last_value = match.selects(last) ? 1 : 0;
            out[x] = last_value;
        }
    }
    made_ = true;
    ++times_made_;
    return true;
}

}  // namespace kurvex
