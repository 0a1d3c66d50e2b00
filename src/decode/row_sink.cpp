#include "decode/row_sink.h"

#include <algorithm>

namespace kurvex::decode {

std::string size_text(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string RowSink::check_header(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return "the file declares a picture of " + size_text(width, height) + " pixels";
    // Both sides are at most 2^31 here or the product check below refuses them.
    if (width > limits_.max_side || height > limits_.max_side ||
        std::uint64_t(width) * std::uint64_t(height) > limits_.max_pixels)
        return "the file declares a picture of " + size_text(width, height) + " pixels, more than the " +
               std::to_string(limits_.max_pixels / 1'000'000) + " megapixels (and " + std::to_string(limits_.max_side) +
               " pixels a side) this program reads";
    own_w_ = width;
    own_h_ = height;
    if (region_.width <= 0 || region_.height <= 0) region_ = Rect{0, 0, width, height};
    if (region_.x < 0 || region_.y < 0 || region_.x + region_.width > width || region_.y + region_.height > height)
        return "the part asked for lies outside the picture of " + size_text(width, height) + " pixels";
    if (target_.width <= 0 || target_.height <= 0) return "no size to show the picture at";
    return {};
}

int RowSink::reduction_allowed() const {
    int k = 1;
    while (k < 8 && region_.width / (k * 2) >= target_.width && region_.height / (k * 2) >= target_.height) k *= 2;
    return k;
}

namespace {
// Output cell o of n takes source [lo, hi) of a span of m: a plain partition when shrinking,
// the nearest source pixel when enlarging.
void ranges(int m, int n, std::vector<int>& lo, std::vector<int>& hi) {
    lo.resize(std::size_t(n));
    hi.resize(std::size_t(n));
    for (int o = 0; o < n; ++o) {
        lo[o] = int(std::int64_t(o) * m / n);
        hi[o] = std::max(int(std::int64_t(o + 1) * m / n), lo[o] + 1);
    }
}
}  // namespace

void RowSink::begin(int width, int height, bool scattered, bool cropped) {
    grid_w_ = width;
    grid_h_ = height;
    scattered_ = scattered;
    if (cropped) {
        x0_ = 0, y0_ = 0, x1_ = width, y1_ = height;
    } else {
        // The region scaled to the grid, rounded outwards so that no edge pixel is lost.
        x0_ = int(region_.x * width / own_w_);
        y0_ = int(region_.y * height / own_h_);
        x1_ = int(std::min<std::int64_t>(width, ((region_.x + region_.width) * width + own_w_ - 1) / own_w_));
        y1_ = int(std::min<std::int64_t>(height, ((region_.y + region_.height) * height + own_h_ - 1) / own_h_));
        x1_ = std::max(x1_, x0_ + 1);
        y1_ = std::max(y1_, y0_ + 1);
    }
    ranges(x1_ - x0_, target_.width, col_lo_, col_hi_);
    ranges(y1_ - y0_, target_.height, row_lo_, row_hi_);
    next_out_ = 0;
    if (!scattered) {
        sums_.assign(std::size_t(target_.width) * 4, 0);
        return;
    }
    all_sums_.assign(std::size_t(target_.width) * std::size_t(target_.height) * 4, 0);
    counts_.assign(std::size_t(target_.width) * std::size_t(target_.height), 0);
    // For each region column, the output columns it feeds (several when enlarging).
    out_col_first_.assign(std::size_t(x1_ - x0_), target_.width);
    out_col_last_.assign(std::size_t(x1_ - x0_), -1);
    for (int ox = 0; ox < target_.width; ++ox)
        for (int c = col_lo_[ox]; c < col_hi_[ox]; ++c) {
            out_col_first_[c] = std::min(out_col_first_[c], ox);
            out_col_last_[c] = std::max(out_col_last_[c], ox);
        }
}

void RowSink::row(int y, const std::uint32_t* pixels) {
    if (done() || y < y0_ + row_lo_[next_out_] || y >= y1_) return;
    const std::uint32_t* p = pixels + x0_;
    std::uint64_t* s = sums_.data();
    for (int ox = 0; ox < target_.width; ++ox, s += 4) {
        std::uint32_t b = 0, g = 0, r = 0, a = 0;
        for (int c = col_lo_[ox], end = col_hi_[ox]; c < end; ++c) {
            const std::uint32_t v = p[c];
            b += v & 0xff;
            g += (v >> 8) & 0xff;
            r += (v >> 16) & 0xff;
            a += v >> 24;
        }
        s[0] += b;
        s[1] += g;
        s[2] += r;
        s[3] += a;
    }
    if (y == y0_ + row_hi_[next_out_] - 1) emit_rows();
}

void RowSink::emit_rows() {
    const int rows = row_hi_[next_out_] - row_lo_[next_out_];
    std::uint32_t* line = out_ + std::ptrdiff_t(next_out_) * stride_;
    for (int ox = 0; ox < target_.width; ++ox) {
        const std::uint64_t n = std::uint64_t(rows) * std::uint64_t(col_hi_[ox] - col_lo_[ox]);
        const std::uint64_t* s = &sums_[std::size_t(ox) * 4];
        auto avg = [n](std::uint64_t v) { return std::uint32_t((v + n / 2) / n); };
        line[ox] = (avg(s[3]) << 24) | (avg(s[2]) << 16) | (avg(s[1]) << 8) | avg(s[0]);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    // Enlarging: the next output rows that take the same source row are copies.
    const int lo = row_lo_[next_out_];
    ++next_out_;
    while (next_out_ < target_.height && row_lo_[next_out_] == lo) {
        std::copy(line, line + target_.width, out_ + std::ptrdiff_t(next_out_) * stride_);
        ++next_out_;
    }
}

void RowSink::scatter(int y, int x, int step, int n, const std::uint32_t* pixels) {
    if (y < y0_ || y >= y1_) return;
    const int ry = y - y0_;
    // The output rows this source row feeds.
    const int oy_first = int(std::int64_t(ry) * target_.height / (y1_ - y0_));
    for (int oy = std::max(0, oy_first - 1); oy < target_.height && row_lo_[oy] <= ry; ++oy) {
        if (ry >= row_hi_[oy]) continue;
        std::uint64_t* sums = &all_sums_[std::size_t(oy) * std::size_t(target_.width) * 4];
        std::uint32_t* counts = &counts_[std::size_t(oy) * std::size_t(target_.width)];
        for (int i = 0; i < n; ++i) {
            const int c = x + i * step - x0_;
            if (c < 0 || c >= x1_ - x0_) continue;
            const std::uint32_t v = pixels[i];
            for (int ox = out_col_first_[c]; ox <= out_col_last_[c]; ++ox) {
                std::uint64_t* s = sums + std::size_t(ox) * 4;
                s[0] += v & 0xff;
                s[1] += (v >> 8) & 0xff;
                s[2] += (v >> 16) & 0xff;
                s[3] += v >> 24;
                ++counts[ox];
            }
        }
    }
}

bool RowSink::finish() {
    if (!scattered_) return done();
    for (int oy = 0; oy < target_.height; ++oy) {
        std::uint32_t* line = out_ + std::ptrdiff_t(oy) * stride_;
        for (int ox = 0; ox < target_.width; ++ox) {
            const std::size_t i = std::size_t(oy) * std::size_t(target_.width) + std::size_t(ox);
            const std::uint64_t n = counts_[i];
            if (n == 0) return false;
            const std::uint64_t* s = &all_sums_[i * 4];
            auto avg = [n](std::uint64_t v) { return std::uint32_t((v + n / 2) / n); };
            line[ox] = (avg(s[3]) << 24) | (avg(s[2]) << 16) | (avg(s[1]) << 8) | avg(s[0]);
        }
    }
    return true;
}

}  // namespace kurvex::decode
