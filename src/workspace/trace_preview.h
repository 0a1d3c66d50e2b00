#pragma once
// What the Trace tool shows before a press: the pixels of the picture that the colour under the
// pointer and the tolerance select, as a trace from there would see them.
#include <cstdint>
#include <vector>

#include "model/pixel_source.h"

namespace kurvex {

class TracePreview {
public:
    // Makes the mask of `picture` (one byte a pixel, 1 where selected) for the colour over the
    // background and the tolerance, unless it is already made for these and the same picture
    // (`picture_id` tells pictures apart). Returns whether it was made anew.
    bool update(const PixelSource& picture, std::uint64_t picture_id, std::uint32_t color, std::uint32_t background,
                double tolerance);
    void clear() { mask_.clear(), width_ = height_ = 0, made_ = false; }
    bool made() const { return made_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& mask() const { return mask_; }
    int times_made() const { return times_made_; }

private:
    struct Key {
        std::uint64_t picture = 0;
        std::uint32_t color = 0, background = 0;
        double tolerance = 0;
        bool operator==(const Key&) const = default;
    };
    Key key_;
    bool made_ = false;
    int width_ = 0, height_ = 0, times_made_ = 0;
    std::vector<std::uint8_t> mask_;
};

}  // namespace kurvex
