// The colours of a JPEG's planes, made as libjpeg makes them in a decode. Compiled for speed even
// where the rest is not: a loupe's pixels are made here while the pointer moves.
#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "decode/picture.h"

namespace kurvex::decode {

namespace {

// Chroma for pixels x0 .. x0 + w - 1 of row y as libjpeg's smooth ("fancy") upsampling makes it,
// bit for bit: across, 3/4 of the nearer sample and 1/4 of the next one out; down too, for 4:2:0.
// At the picture's edges the outermost samples stand in for the missing ones, as in libjpeg.
void chroma_row(const PicturePlanes::Plane& p, int y, int x0, int w, int* out) {
    if (p.expand_x == 1) {
        const unsigned char* row = p.data + std::size_t(y) * p.stride;
        for (int x = 0; x < w; ++x) out[x] = row[x0 + x];
        return;
    }
    const int last = p.width - 1;
    if (p.expand_y == 1) {
        const unsigned char* s = p.data + std::size_t(y) * p.stride;
        for (int x = x0; x < x0 + w; ++x) {
            const int c = x >> 1;
            if (last == 0)
                out[x - x0] = s[0];
            else if ((x & 1) == 0)
                out[x - x0] = c == 0 ? s[0] : (3 * s[c] + s[c - 1] + 1) >> 2;
            else
                out[x - x0] = c == last ? s[c] : (3 * s[c] + s[c + 1] + 2) >> 2;
        }
        return;
    }
    const int cy = y >> 1;
    const int far_row = std::clamp((y & 1) ? cy + 1 : cy - 1, 0, p.height - 1);
    const unsigned char* nr = p.data + std::size_t(cy) * p.stride;
    const unsigned char* fr = p.data + std::size_t(far_row) * p.stride;
    // The column sums from one before the first sample to one after the last (the edges stand
    // in for themselves), then two pixels a sample.
    const int c0 = x0 >> 1, c1 = (x0 + w - 1) >> 1;
    int sums[2 + 2 * 64 + 2];
    int* const cs = sums + 1;  // cs[c - c0] for c in c0 - 1 .. c1 + 1
    if (c1 - c0 + 3 > int(std::size(sums))) {
        for (int x = x0; x < x0 + w; x += 64) chroma_row(p, y, x, std::min(64, x0 + w - x), out + (x - x0));
        return;
    }
    for (int c = c0 - 1; c <= c1 + 1; ++c) {
        const int k = std::clamp(c, 0, last);
        cs[c - c0] = 3 * nr[k] + fr[k];
    }
    // An even pixel leans on the sum before, an odd one on the sum after; at the edges (and in a
    // picture one sample wide) those are the sample's own, as the sums above were clamped. Done a
    // pair at a time, with the odd first pixel and the even last one apart.
    int x = x0;
    int* o = out;
    if (x & 1) {
        *o++ = (3 * cs[0] + cs[1] + 7) >> 4;
        ++x;
    }
    const int pairs = (x0 + w - x) / 2;
    const int* c = cs + ((x >> 1) - c0);
    for (int i = 0; i < pairs; ++i) {
        const int here3 = 3 * c[i];
        o[2 * i] = (here3 + c[i - 1] + 8) >> 4;
        o[2 * i + 1] = (here3 + c[i + 1] + 7) >> 4;
    }
    if ((x0 + w - x) & 1) o[2 * pairs] = (3 * c[pairs] + c[pairs - 1] + 8) >> 4;
}

// libjpeg's colour conversion of one pixel, to 0xFFRRGGBB: its 16-bit fixed point, rounded the
// same way (its tables hold these products), so that a pixel read from the planes has the colour
// a decode of the same file gives it. Plain arithmetic rather than tables, so that a row of them
// is converted several pixels at a time.
inline std::uint32_t ycc_to_rgb(int y, int cb, int cr) {
    constexpr int kHalf = 1 << 15;
    cb -= 128;
    cr -= 128;
    const int r = y + ((91881 * cr + kHalf) >> 16);             // 1.40200 Cr
    const int g = y + ((-22554 * cb - 46802 * cr + kHalf) >> 16);  // -0.34414 Cb - 0.71414 Cr
    const int b = y + ((116130 * cb + kHalf) >> 16);            // 1.77200 Cb
    return 0xff000000u | std::uint32_t(std::clamp(r, 0, 255)) << 16 | std::uint32_t(std::clamp(g, 0, 255)) << 8 |
           std::uint32_t(std::clamp(b, 0, 255));
}

// Each of n pixels R times across (a loop the compiler unrolls and vectorises for a known R).
template <int R>
void repeat_across(const std::uint32_t* in, int n, std::uint32_t* out) {
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < R; ++k) out[i * R + k] = in[i];
}

}  // namespace

// The chroma at one pixel, as chroma_row gives it: the trace reads single pixels, and this is
// twice as fast as a row of one.
int PicturePlanes::chroma(const Plane& p, int x, int y) const {
    const auto at = [&](int cx, int cy) { return int(p.data[std::size_t(cy) * p.stride + std::size_t(cx)]); };
    if (p.expand_x == 1) return at(x, y);
    const int c = x >> 1, last = p.width - 1;
    if (p.expand_y == 1) {
        if (last == 0) return at(0, y);
        if ((x & 1) == 0) return c == 0 ? at(0, y) : (3 * at(c, y) + at(c - 1, y) + 1) >> 2;
        return c == last ? at(c, y) : (3 * at(c, y) + at(c + 1, y) + 2) >> 2;
    }
    const int cy = y >> 1;
    const int far = std::clamp((y & 1) ? cy + 1 : cy - 1, 0, p.height - 1);
    const auto sum = [&](int cx) { return 3 * at(cx, cy) + at(cx, far); };
    if (last == 0) return (4 * sum(0) + ((x & 1) ? 7 : 8)) >> 4;
    if ((x & 1) == 0) return c == 0 ? (4 * sum(0) + 8) >> 4 : (3 * sum(c) + sum(c - 1) + 8) >> 4;
    return c == last ? (4 * sum(c) + 7) >> 4 : (3 * sum(c) + sum(c + 1) + 7) >> 4;
}

std::uint32_t PicturePlanes::rgb(int x, int y) const {
    const Plane& luma = planes_[0];
    const int l = luma.data[std::size_t(y) * luma.stride + std::size_t(x)];
    if (planes_.size() < 3) return std::uint32_t(l) * 0x010101u;
    const Plane &cb = planes_[1], &cr = planes_[2];
    if (cb.expand_x == 2 && cb.stride == cr.stride && cb.width == cr.width && cb.height == cr.height &&
        cb.expand_y == cr.expand_y && cr.expand_x == 2) {
        // Both chroma planes at once, from the same places: the sample under the pixel and its
        // neighbour on the pixel's side (the sample itself at the picture's edges, which gives
        // what chroma() gives there), 3/4 and 1/4, rounded as libjpeg rounds.
        const int c = x >> 1, odd = x & 1;
        const int n = odd ? std::min(c + 1, cb.width - 1) : std::max(c - 1, 0);
        if (cb.expand_y == 1) {
            const std::size_t row = std::size_t(y) * cb.stride;
            const auto mix = [&](const unsigned char* d) { return (3 * d[row + c] + d[row + n] + 1 + odd) >> 2; };
            return ycc_to_rgb(l, mix(cb.data), mix(cr.data)) & 0xffffffu;
        }
        const int cy = y >> 1;
        const int far = std::clamp((y & 1) ? cy + 1 : cy - 1, 0, cb.height - 1);
        const std::size_t near_row = std::size_t(cy) * cb.stride, far_row = std::size_t(far) * cb.stride;
        const auto mix = [&](const unsigned char* d) {
            const int here = 3 * d[near_row + c] + d[far_row + c], next = 3 * d[near_row + n] + d[far_row + n];
            return (3 * here + next + 8 - odd) >> 4;
        };
        return ycc_to_rgb(l, mix(cb.data), mix(cr.data)) & 0xffffffu;
    }
    return ycc_to_rgb(l, chroma(cb, x, y), chroma(cr, x, y)) & 0xffffffu;
}

void PicturePlanes::copy(int x0, int y0, int w, int h, std::uint32_t* out, std::ptrdiff_t stride) const {
    const Plane& luma = planes_[0];
    constexpr int kPass = 128;  // pixels of a row converted at a time, their chroma on the stack
    int cb[kPass], cr[kPass];
    for (int y = y0; y < y0 + h; ++y, out += stride) {
        const unsigned char* l = luma.data + std::size_t(y) * luma.stride + std::size_t(x0);
        if (planes_.size() < 3) {
            for (int x = 0; x < w; ++x) out[x] = 0xff000000u | (std::uint32_t(l[x]) * 0x010101u);
            continue;
        }
        for (int x = 0; x < w; x += kPass) {
            const int n = std::min(kPass, w - x);
            chroma_row(planes_[1], y, x0 + x, n, cb);
            chroma_row(planes_[2], y, x0 + x, n, cr);
            for (int i = 0; i < n; ++i) out[x + i] = ycc_to_rgb(l[x + i], cb[i], cr[i]);
        }
    }
}

RgbTiles::RgbTiles(std::shared_ptr<const PicturePlanes> planes, std::size_t max_tiles)
    : planes_(std::move(planes)), max_tiles_(std::max<std::size_t>(max_tiles, 1)) {}

const std::uint32_t* RgbTiles::tile(int tx, int ty) {
    const std::uint64_t key = std::uint64_t(std::uint32_t(ty)) << 32 | std::uint32_t(tx);
    ++clock_;
    if (const auto it = where_.find(key); it != where_.end()) {
        tiles_[it->second].used = clock_;
        return tiles_[it->second].rgb.data();
    }
    std::size_t i = tiles_.size();
    if (i < max_tiles_) {
        tiles_.push_back({key, clock_, std::vector<std::uint32_t>(std::size_t(kSide) * kSide)});
    } else {
        // The least recently used goes: a few hundred tiles at most are looked through, once
        // for each tile made.
        i = std::size_t(std::min_element(tiles_.begin(), tiles_.end(), [](const Tile& a, const Tile& b) {
                return a.used < b.used;
            }) - tiles_.begin());
        where_.erase(tiles_[i].key);
        tiles_[i].key = key;
        tiles_[i].used = clock_;
    }
    where_.emplace(key, i);
    const int x = tx * kSide, y = ty * kSide;
    planes_->copy(x, y, std::min(kSide, planes_->width() - x), std::min(kSide, planes_->height() - y),
                  tiles_[i].rgb.data(), kSide);
    ++made_;
    return tiles_[i].rgb.data();
}

void RgbTiles::copy(int x0, int y0, int w, int h, std::uint32_t* out, std::ptrdiff_t stride, int repeat) {
    if (w <= 0 || h <= 0) return;
    // The first of each own row's repeat rows, tile by tile; then the others copied from it.
    for (int ty = y0 / kSide; ty <= (y0 + h - 1) / kSide; ++ty)
        for (int tx = x0 / kSide; tx <= (x0 + w - 1) / kSide; ++tx) {
            const std::uint32_t* t = tile(tx, ty);
            const int left = std::max(x0, tx * kSide), right = std::min(x0 + w, (tx + 1) * kSide);
            const int top = std::max(y0, ty * kSide), bottom = std::min(y0 + h, (ty + 1) * kSide);
            const int n = right - left;
            for (int y = top; y < bottom; ++y) {
                const std::uint32_t* in = t + std::ptrdiff_t(y - ty * kSide) * kSide + (left - tx * kSide);
                std::uint32_t* o = out + std::ptrdiff_t(y - y0) * repeat * stride + std::ptrdiff_t(left - x0) * repeat;
                switch (repeat) {
                    case 1: std::copy(in, in + n, o); break;
                    case 4: repeat_across<4>(in, n, o); break;  // the loupe's
                    default:
                        for (int i = 0; i < n; ++i) std::fill_n(o + std::ptrdiff_t(i) * repeat, repeat, in[i]);
                }
            }
        }
    const auto across = std::size_t(w) * std::size_t(repeat);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* first = out + std::ptrdiff_t(y) * repeat * stride;
        for (int k = 1; k < repeat; ++k) std::copy(first, first + across, out + (std::ptrdiff_t(y) * repeat + k) * stride);
    }
}

}  // namespace kurvex::decode
