#include "decode/row_sink.h"

#include <time.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

namespace kurvex::decode {

std::string size_text(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

RowSink::RowSink(Rect region, Size target, std::uint32_t* out, std::ptrdiff_t stride, const Limits& limits)
    : region_(region), target_(target), out_(out), stride_(stride), limits_(limits) {
    start_clock();
}

RowSink::RowSink(Rect region, RowVisitor visit, const Limits& limits)
    : region_(region), target_{1, 1}, out_(nullptr), stride_(0), limits_(limits), visit_(std::move(visit)) {
    start_clock();
}

void RowSink::start_clock() {
    start_ = std::chrono::steady_clock::now();
    next_progress_ = start_ + std::chrono::milliseconds(100);
    seconds_ = limits_.max_seconds;
    start_cpu_ = thread_cpu_seconds();
}

double RowSink::thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void RowSink::allow_more_seconds(double seconds) {
    if (seconds_ > 0) seconds_ += seconds;
}

void RowSink::visit(int y, const std::uint32_t* pixels) {
    // What the visitor does with a row (a trace sorting its pixels) is its own work, not the
    // decoding's: the time allowed grows by what it takes, so a large picture's rows all arrive.
    const double before = seconds_ > 0 ? thread_cpu_seconds() : 0;
    visit_(y, pixels);
    if (seconds_ > 0) seconds_ += thread_cpu_seconds() - before;
}

bool RowSink::out_of_time() {
    calls_ = 0;
    if (stopped_) return true;
    // The time is the decoding thread's own processor time, so that whether a file is refused
    // does not depend on what else the machine is doing; on a machine so busy that the decode
    // gets less than a quarter of a processor, four times as long on the clock stops it too.
    const auto now = std::chrono::steady_clock::now();
    if (seconds_ > 0 && (thread_cpu_seconds() - start_cpu_ > seconds_ ||
                         std::chrono::duration<double>(now - start_).count() > 4 * seconds_)) {
        stopped_ = true;
        return true;
    }
    if (limits_.progress && now >= next_progress_) {
        limits_.progress();
        next_progress_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    }
    return false;
}

std::string RowSink::check_header(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        return "the file declares a picture of " + size_text(width, height) + " pixels";
    // Both sides are at most 2^31 here or the product check below refuses them.
    if (width > limits_.max_side || height > limits_.max_side ||
        std::uint64_t(width) * std::uint64_t(height) > limits_.max_pixels)
        return "the file declares a picture of " + size_text(width, height) + " pixels, more than the " +
               std::to_string(limits_.max_pixels / 1'000'000) + " megapixels (and " +
               std::to_string(limits_.max_side) + " pixels a side) this program reads";
    own_w_ = width;
    own_h_ = height;
    if (region_.width <= 0 || region_.height <= 0) region_ = Rect{0, 0, width, height};
    if (region_.x < 0 || region_.y < 0 || region_.x + region_.width > width ||
        region_.y + region_.height > height)
        return "the part asked for lies outside the picture of " + size_text(width, height) + " pixels";
    if (visit_) target_ = {int(region_.width), int(region_.height)};
    if (target_.width <= 0 || target_.height <= 0) return "no size to show the picture at";
    return {};
}

int RowSink::reduction_allowed() const {
    int k = 1;
    while (k < 8 && region_.width / (k * 2) >= target_.width && region_.height / (k * 2) >= target_.height)
        k *= 2;
    return k;
}

namespace {
__extension__ typedef __int128 Wide;

// Output cell o of n covers [start + o * span / n, start + (o + 1) * span / n) of the picture's
// own pixels, and grid cells [lo, hi) of a grid of `grid` cells over `own` pixels: the cell's
// edges in the grid rounded down, at least one grid cell (when enlarging, the nearest one).
void ranges(std::int64_t start, std::int64_t span, std::int64_t own, int grid, int n, std::vector<int>& lo,
            std::vector<int>& hi) {
    lo.resize(std::size_t(n));
    hi.resize(std::size_t(n));
    auto edge = [&](std::int64_t o) {
        return int((Wide(start) * n + Wide(o) * span) * grid / (Wide(own) * n));
    };
    for (int o = 0; o < n; ++o) {
        lo[o] = std::min(edge(o), grid - 1);
        hi[o] = std::min(std::max(edge(o + 1), lo[o] + 1), grid);
    }
}
}  // namespace

void RowSink::begin(int width, int height, bool scattered, bool cropped) {
    grid_w_ = width;
    grid_h_ = height;
    scattered_ = scattered;
    if (cropped) {
        ranges(0, width, width, width, target_.width, col_lo_, col_hi_);
        ranges(0, height, height, height, target_.height, row_lo_, row_hi_);
    } else {
        ranges(region_.x, region_.width, own_w_, width, target_.width, col_lo_, col_hi_);
        ranges(region_.y, region_.height, own_h_, height, target_.height, row_lo_, row_hi_);
    }
    x0_ = col_lo_.front(), x1_ = col_hi_.back();
    y0_ = row_lo_.front(), y1_ = row_hi_.back();
    next_out_ = 0;
    int tallest_cell = 0;
    for (int oy = 0; oy < target_.height; ++oy) tallest_cell = std::max(tallest_cell, row_hi_[oy] - row_lo_[oy]);
    sample_lanes_ = !visit_ && !scattered && tallest_cell <= 257;
    sample_sums_.clear();
    if (visit_) {
        if (scattered) {
            const std::size_t w = std::size_t(x1_ - x0_);
            const std::size_t budget = std::min<std::size_t>(kGatherBytes, limits_.max_decoder_bytes);
            const int budget_rows = int(std::max<std::size_t>(1, budget / (w * 4)));
            band_first_ = next_band_;
            band_rows_ = std::min(budget_rows, (y1_ - y0_) - band_first_);
            gathered_.assign(w * std::size_t(band_rows_), 0);
        }
        return;
    }
    if (!scattered) {
        sums_.assign(std::size_t(target_.width) * 4, 0);
        column_br_.assign(std::size_t(x1_ - x0_), 0);
        column_ga_.assign(std::size_t(x1_ - x0_), 0);
        columns_fresh_ = true;
        widest_cell_ = 0;
        narrowest_cell_ = x1_ - x0_;
        for (int ox = 0; ox < target_.width; ++ox) {
            widest_cell_ = std::max(widest_cell_, col_hi_[ox] - col_lo_[ox]);
            narrowest_cell_ = std::min(narrowest_cell_, col_hi_[ox] - col_lo_[ox]);
        }
        // Cells of one or two columns that follow each other without a gap can be read in one
        // sweep along the row (a reduction by at most two).
        sweep_ = widest_cell_ <= 2;
        keep_.resize(std::size_t(target_.width));
        for (int ox = 0; ox < target_.width; ++ox) {
            keep_[ox] = col_hi_[ox] - col_lo_[ox] == 2 ? 0xffffffffu : 0;
            if (ox > 0 && col_lo_[ox] != col_hi_[ox - 1]) sweep_ = false;
        }
        return;
    }
    // The output holds the whole part of each average: it starts at zero.
    for (int oy = 0; oy < target_.height; ++oy)
        std::fill_n(out_ + std::ptrdiff_t(oy) * stride_, target_.width, 0u);
    low_.assign(std::size_t(target_.width) * std::size_t(target_.height), 0);
    pending_.assign(std::size_t(target_.width) * 4, 0);
    pending_row_ = -1;
    delivered_ = 0;
    column_share_.resize(std::size_t(target_.width));
    for (int ox = 0; ox < target_.width; ++ox) column_share_[ox] = 16.0 / (col_hi_[ox] - col_lo_[ox]);
    // For each grid column of the region, the output columns it feeds (several when enlarging).
    out_col_first_.assign(std::size_t(x1_ - x0_), target_.width);
    out_col_last_.assign(std::size_t(x1_ - x0_), -1);
    for (int ox = 0; ox < target_.width; ++ox)
        for (int c = col_lo_[ox]; c < col_hi_[ox]; ++c) {
            out_col_first_[std::size_t(c - x0_)] = std::min(out_col_first_[std::size_t(c - x0_)], ox);
            out_col_last_[std::size_t(c - x0_)] = std::max(out_col_last_[std::size_t(c - x0_)], ox);
        }
}

void RowSink::row(int y, const std::uint32_t* pixels) {
    if (++calls_ >= 16 && out_of_time()) return;
    if (visit_) {
        if (done() || y < y0_ || y >= y1_) return;
        visit(y - y0_, pixels + x0_);
        next_out_ = y - y0_ + 1;
        return;
    }
    if (done() || y < row_lo_[next_out_] || y >= y1_) return;
    const std::uint32_t* p = pixels;
    if (packed_rows()) {
        // Two channels a word, blue and red in one, green and alpha in the other, each in a
        // 16-bit lane: the sum of at most 257 rows of 8 bits cannot overflow it (65535). The
        // rows of a cell are summed column by column first, in vectors; the columns of each
        // cell are summed once, when the cell's last row is in.
        const std::uint32_t* __restrict q = p + x0_;
        std::uint32_t* __restrict br = column_br_.data();
        std::uint32_t* __restrict ga = column_ga_.data();
        const int n = x1_ - x0_;
        const bool fresh = columns_fresh_;
        columns_fresh_ = false;
        // Four columns at a time in 128-bit vectors (every x86-64 has them).
        using Vec = std::uint32_t __attribute__((vector_size(16)));
        int c = 0;
        for (; c + 4 <= n; c += 4) {
            Vec v, b = {0, 0, 0, 0}, g = {0, 0, 0, 0};
            std::memcpy(&v, q + c, sizeof v);
            if (!fresh) std::memcpy(&b, br + c, sizeof b), std::memcpy(&g, ga + c, sizeof g);
            b += v & 0x00ff00ffu;
            g += (v >> 8) & 0x00ff00ffu;
            std::memcpy(br + c, &b, sizeof b);
            std::memcpy(ga + c, &g, sizeof g);
        }
        for (; c < n; ++c) {
            br[c] = (fresh ? 0 : br[c]) + (q[c] & 0x00ff00ffu);
            ga[c] = (fresh ? 0 : ga[c]) + ((q[c] >> 8) & 0x00ff00ffu);
        }
    } else {
        std::uint64_t* s = sums_.data();
        for (int ox = 0; ox < target_.width; ++ox, s += 4) {
            std::uint64_t b = 0, g = 0, r = 0, a = 0;
            for (int c = col_lo_[ox], hi = col_hi_[ox]; c < hi; ++c) {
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
    }
    if (y == row_hi_[next_out_] - 1) emit_rows();
}

void RowSink::row_samples(int y, const unsigned char* samples, bool blue_first, const unsigned char* ahead) {
    if (!sample_lanes_) {
        // The region's columns made pixels, for a visitor or for cells too tall for the lanes.
        if (!visit_ && (done() || y < row_lo_[next_out_] || y >= y1_)) return;
        if (visit_ && (done() || y < y0_ || y >= y1_)) return;
        sample_row_.resize(std::size_t(grid_w_));
        const int first = blue_first ? 2 : 0, last = 2 - first;
        for (int x = x0_; x < x1_; ++x) {
            const unsigned char* p = samples + std::ptrdiff_t(x) * 3;
            sample_row_[std::size_t(x)] = 0xff000000u | (std::uint32_t(p[first]) << 16) |
                                          (std::uint32_t(p[1]) << 8) | p[last];
        }
        return row(y, sample_row_.data());
    }
    if (++calls_ >= 16 && out_of_time()) return;
    if (done() || y < row_lo_[next_out_] || y >= y1_) return;
    // Each sample summed in a 16-bit lane whatever pixel it belongs to, sixteen at a time
    // (at most 257 rows of 255 fit a lane).
    const int n = 3 * (x1_ - x0_);
    // (Cells may be summed as wide as the widest, the columns past their own masked off: the sums
    // run on as far past the region's last column, and a lane more.)
    if (sample_sums_.empty()) sample_sums_.assign(std::size_t(n) + 3 * std::size_t(widest_cell_) + 1, 0);
    const unsigned char* __restrict q = samples + std::ptrdiff_t(x0_) * 3;
    std::uint16_t* __restrict sums = sample_sums_.data();
    const bool fresh = columns_fresh_;
    columns_fresh_ = false;
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The bytes of the row to come are asked for a cache line at a time as this row's are summed.
    const unsigned char* fetch = ahead ? ahead + std::ptrdiff_t(x0_) * 3 : nullptr;
    for (; i + 16 <= n; i += 16) {
        if (fetch && (i & 63) == 0) __builtin_prefetch(fetch + i);
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        __m128i low = _mm_unpacklo_epi8(b, zero), high = _mm_unpackhi_epi8(b, zero);
        if (!fresh) {
            low = _mm_add_epi16(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i)));
            high = _mm_add_epi16(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 8)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), high);
    }
#endif
    for (; i < n; ++i) sums[i] = std::uint16_t((fresh ? 0 : sums[i]) + q[i]);
    if (y == row_hi_[next_out_] - 1) emit_sample_rows(blue_first);
}

void RowSink::emit_sample_rows(bool blue_first) {
    const int rows = row_hi_[next_out_] - row_lo_[next_out_];
    std::uint32_t* __restrict line = out_ + std::ptrdiff_t(next_out_) * stride_;
    const std::uint16_t* __restrict sums = sample_sums_.data();
#if defined(__SSE2__)
    if (widest_cell_ <= 16 && rows * widest_cell_ < 4096) {
        // A column's three sums in one vector of 32-bit lanes (the fourth, the next column's
        // first, is left out at the end). Every cell of the row sums as many columns as the
        // narrowest, then the rest up to the widest with the columns past its own masked off:
        // cells of two widths one after the other would otherwise mislead the loop's branch.
        // The averages, (sum + half the cell) / cell rounded down, are worked out in floating
        // point with a quarter added: sums of fewer than 4096 samples of 8 bits are exact in it,
        // and the quarter keeps the rounding errors of the product off the integers.
        __m128 offset[17], scale[17];
        for (int w = 1; w <= widest_cell_; ++w) {
            const int n = rows * w;
            offset[w] = _mm_set1_ps(float(n / 2) + 0.25f);
            scale[w] = _mm_set1_ps(1.0f / float(n));
        }
        const __m128i zero = _mm_setzero_si128();
        for (int ox = 0, width = target_.width; ox < width; ++ox) {
            const int w = col_hi_[ox] - col_lo_[ox];
            const std::uint16_t* p = sums + std::ptrdiff_t(col_lo_[ox] - x0_) * 3;
            __m128i sum = zero;
            int k = 0;
            for (; k < narrowest_cell_; ++k, p += 3)
                sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero));
            for (; k < widest_cell_; ++k, p += 3) {
                const __m128i keep = _mm_set1_epi32(-int(k < w));
                const __m128i column = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
                sum = _mm_add_epi32(sum, _mm_and_si128(column, keep));
            }
            __m128i v = _mm_cvttps_epi32(
                _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sum), offset[w]), scale[w]));
            if (!blue_first) v = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 0, 1, 2));
            v = _mm_packs_epi32(v, v);
            line[ox] = 0xff000000u | std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
        }
        columns_fresh_ = true;
        return finish_output_row(line);
    }
#endif
    const int red_shift = blue_first ? 0 : 16, blue_shift = 16 - red_shift;
    for (int ox = 0, width = target_.width; ox < width; ++ox) {
        const int w = col_hi_[ox] - col_lo_[ox];
        const std::uint16_t* p = sums + std::ptrdiff_t(col_lo_[ox] - x0_) * 3;
        std::uint64_t s0 = 0, s1 = 0, s2 = 0;
        for (int k = 0; k < w; ++k, p += 3) s0 += p[0], s1 += p[1], s2 += p[2];
        const std::uint64_t n = std::uint64_t(rows) * std::uint64_t(w), half = n / 2;
        const std::uint32_t v0 = std::uint32_t((s0 + half) / n), v1 = std::uint32_t((s1 + half) / n),
                            v2 = std::uint32_t((s2 + half) / n);
        line[ox] = 0xff000000u | (v0 << red_shift) | (v1 << 8) | (v2 << blue_shift);
    }
    columns_fresh_ = true;
    finish_output_row(line);
}

void RowSink::emit_rows() {
    const int rows = row_hi_[next_out_] - row_lo_[next_out_];
    std::uint32_t* line = out_ + std::ptrdiff_t(next_out_) * stride_;
    if (packed_output_row()) {
        // Cells of at most 256 pixels: the averages straight from the packed sums, each divided
        // by a multiplication (exact for sums of at most 4096 pixels of 8 bits) worked out again
        // only when the cell's size changes (cells take one or two sizes).
        const std::uint32_t* __restrict br = column_br_.data();
        const std::uint32_t* __restrict ga = column_ga_.data();
        const std::uint32_t* __restrict keeps = keep_.data();
        if (sweep_ && (rows & (rows - 1)) == 0) {
            // Cells of one or two columns one after the other, of 1, 2, 4... rows: each average
            // is a rounded shift of both lanes at once (what shifts into a lane from the one
            // above is masked off), without a branch.
            const int row_shift = std::countr_zero(unsigned(rows));
            std::uint32_t* __restrict to = line;
            int c = 0;
            for (int ox = 0, width = target_.width; ox < width; ++ox) {
                const std::uint32_t keep = keeps[ox], two = keep & 1;
                const std::uint32_t sbr = br[c] + (br[c + two] & keep), sga = ga[c] + (ga[c + two] & keep);
                c += 1 + int(two);
                const int k = row_shift + int(two);
                const std::uint32_t half = ((1u << k) >> 1) * 0x00010001u;
                to[ox] = (((sbr + half) >> k) & 0x00ff00ffu) | ((((sga + half) >> k) & 0x00ff00ffu) << 8);
            }
            columns_fresh_ = true;
            return finish_output_row(line);
        }
        std::uint64_t n = 0, m = 0;
        int c = 0;  // the cell's first column, counted from the region's
        for (int ox = 0; ox < target_.width; ++ox) {
            std::uint32_t sbr, sga;
            if (sweep_) {
                // Cells of one or two columns one after the other: summed without a branch.
                const std::uint32_t keep = keeps[ox];
                sbr = br[c] + (br[c + (keep & 1)] & keep);
                sga = ga[c] + (ga[c + (keep & 1)] & keep);
                c += 1 + int(keep & 1);
            } else {
                sbr = sga = 0;
                for (int k = col_lo_[ox] - x0_, hi = col_hi_[ox] - x0_; k < hi; ++k)
                    sbr += br[k], sga += ga[k];
            }
            const std::uint64_t cell = std::uint64_t(rows) * std::uint64_t(col_hi_[ox] - col_lo_[ox]);
            if ((cell & (cell - 1)) == 0) {
                // A cell of 1, 2, 4... pixels: a rounded shift of both lanes at once (what
                // shifts into a lane from the one above is masked off).
                const int k = std::countr_zero(cell);
                const std::uint32_t half = std::uint32_t(cell >> 1) * 0x00010001u;
                line[ox] = (((sbr + half) >> k) & 0x00ff00ffu) | ((((sga + half) >> k) & 0x00ff00ffu) << 8);
                continue;
            }
            if (cell != n) n = cell, m = (std::uint64_t(1) << 32) / n + 1;
            auto avg = [n, m](std::uint32_t v) { return std::uint32_t(((v + n / 2) * m) >> 32); };
            line[ox] = (avg(sga >> 16) << 24) | (avg(sbr >> 16) << 16) | (avg(sga & 0xffff) << 8) |
                       avg(sbr & 0xffff);
        }
        columns_fresh_ = true;
    } else if (packed_rows()) {
        // Cells of more than 256 pixels: their columns' lanes summed in 64 bits.
        const std::uint32_t* br = column_br_.data();
        const std::uint32_t* ga = column_ga_.data();
        for (int ox = 0; ox < target_.width; ++ox) {
            std::uint64_t b = 0, g = 0, r = 0, a = 0;
            for (int k = col_lo_[ox] - x0_, hi = col_hi_[ox] - x0_; k < hi; ++k) {
                b += br[k] & 0xffff, r += br[k] >> 16;
                g += ga[k] & 0xffff, a += ga[k] >> 16;
            }
            const std::uint64_t n = std::uint64_t(rows) * std::uint64_t(col_hi_[ox] - col_lo_[ox]);
            auto avg = [n](std::uint64_t v) { return std::uint32_t((v + n / 2) / n); };
            line[ox] = (avg(a) << 24) | (avg(r) << 16) | (avg(g) << 8) | avg(b);
        }
        columns_fresh_ = true;
    } else {
        for (int ox = 0; ox < target_.width; ++ox) {
            const std::uint64_t n = std::uint64_t(rows) * std::uint64_t(col_hi_[ox] - col_lo_[ox]);
            const std::uint64_t* s = &sums_[std::size_t(ox) * 4];
            if (n < 4096) {
                const std::uint64_t m = (std::uint64_t(1) << 32) / n + 1;
                auto avg = [n, m](std::uint64_t v) { return std::uint32_t(((v + n / 2) * m) >> 32); };
                line[ox] = (avg(s[3]) << 24) | (avg(s[2]) << 16) | (avg(s[1]) << 8) | avg(s[0]);
            } else {
                auto avg = [n](std::uint64_t v) { return std::uint32_t((v + n / 2) / n); };
                line[ox] = (avg(s[3]) << 24) | (avg(s[2]) << 16) | (avg(s[1]) << 8) | avg(s[0]);
            }
        }
        std::fill(sums_.begin(), sums_.end(), 0);
    }
    finish_output_row(line);
}

void RowSink::finish_output_row(const std::uint32_t* line) {
    // Enlarging: the next output rows that take the same source row are copies.
    const int lo = row_lo_[next_out_];
    ++next_out_;
    while (next_out_ < target_.height && row_lo_[next_out_] == lo) {
        std::copy(line, line + target_.width, out_ + std::ptrdiff_t(next_out_) * stride_);
        ++next_out_;
    }
}

void RowSink::scatter(int y, int x, int step, int n, const std::uint32_t* pixels) {
    if (++calls_ >= 16 && out_of_time()) return;
    if (y < y0_ || y >= y1_) return;
    if (visit_) {
        const int r = y - y0_ - band_first_;
        if (r < 0 || r >= band_rows_) return;
        std::uint32_t* line = &gathered_[std::size_t(r) * std::size_t(x1_ - x0_)];
        for (int i = 0; i < n; ++i) {
            const int c = x + i * step;
            if (c >= x0_ && c < x1_) line[c - x0_] = pixels[i];
        }
        return;
    }
    // The first of the pixels this call brings that lie in the region, and how many.
    int i0 = 0;
    if (x < x0_) i0 = (x0_ - x + step - 1) / step;
    int count = 0;
    if (i0 < n && x + i0 * step < x1_) count = std::min(n - i0, (x1_ - 1 - (x + i0 * step)) / step + 1);
    if (count <= 0) return;
    delivered_ += std::uint64_t(count);
    // The output rows this grid row feeds (several when enlarging): ranges are ordered, so a
    // binary search finds the first.
    const int first = int(std::upper_bound(row_hi_.begin(), row_hi_.end(), y) - row_hi_.begin());
    for (int oy = first; oy < target_.height && row_lo_[oy] <= y; ++oy) {
        if (oy != pending_row_) {
            add_pending();
            pending_row_ = oy;
        }
        std::uint64_t* sums = pending_.data();
        for (int i = i0, c = x + i0 * step; i < i0 + count; ++i, c += step) {
            const std::uint32_t v = pixels[i];
            const std::size_t k = std::size_t(c - x0_);
            for (int ox = out_col_first_[k], last = out_col_last_[k]; ox <= last; ++ox) {
                std::uint64_t* s = sums + std::size_t(ox) * 4;
                s[0] += v & 0xff;
                s[1] += (v >> 8) & 0xff;
                s[2] += (v >> 16) & 0xff;
                s[3] += v >> 24;
            }
        }
    }
}

void RowSink::add_pending() {
    if (pending_row_ < 0) return;
    const int oy = pending_row_;
    pending_row_ = -1;
    const double rows = double(row_hi_[oy] - row_lo_[oy]);
    std::uint32_t* whole = out_ + std::ptrdiff_t(oy) * stride_;
    std::uint16_t* low = &low_[std::size_t(oy) * std::size_t(target_.width)];
    std::uint64_t* s = pending_.data();
    for (int ox = 0; ox < target_.width; ++ox, s += 4) {
        if ((s[0] | s[1] | s[2] | s[3]) == 0) continue;
        const double share = column_share_[ox] / rows;
        std::uint32_t w = whole[ox], l = low[ox];
        for (int c = 0; c < 4; ++c) {
            const int shift = 8 * c, fraction = 4 * c;
            std::uint32_t v = (((w >> shift) & 0xff) << 4) | ((l >> fraction) & 0xf);
            v = std::min<std::uint32_t>(0xfff, v + std::uint32_t(double(s[c]) * share + 0.5));
            w = (w & ~(0xffu << shift)) | ((v >> 4) << shift);
            l = (l & ~(0xfu << fraction)) | ((v & 0xf) << fraction);
            s[c] = 0;
        }
        whole[ox] = w;
        low[ox] = std::uint16_t(l);
    }
}

bool RowSink::finish() {
    if (stopped_) return false;
    if (!scattered_) return done();
    if (visit_) {
        const std::size_t w = std::size_t(x1_ - x0_);
        for (int r = 0; r < band_rows_; ++r) visit(band_first_ + r, &gathered_[std::size_t(r) * w]);
        std::vector<std::uint32_t>().swap(gathered_);
        next_band_ = band_first_ + band_rows_;
        return true;
    }
    add_pending();
    // Every pixel of the region comes once; fewer means the file ended before its last pass.
    if (delivered_ != std::uint64_t(x1_ - x0_) * std::uint64_t(y1_ - y0_)) return false;
    for (int oy = 0; oy < target_.height; ++oy) {
        std::uint32_t* line = out_ + std::ptrdiff_t(oy) * stride_;
        const std::uint16_t* low = &low_[std::size_t(oy) * std::size_t(target_.width)];
        for (int ox = 0; ox < target_.width; ++ox) {
            std::uint32_t channel[4];
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t v = (((line[ox] >> (8 * c)) & 0xff) << 4) | ((low[ox] >> (4 * c)) & 0xf);
                channel[c] = std::min<std::uint32_t>(255, (v + 8) >> 4);
            }
            // The colour of a premultiplied pixel never exceeds its alpha, whatever the rounding.
            for (int c = 0; c < 3; ++c) channel[c] = std::min(channel[c], channel[3]);
            line[ox] = (channel[3] << 24) | (channel[2] << 16) | (channel[1] << 8) | channel[0];
        }
    }
    std::vector<std::uint16_t>().swap(low_);
    return true;
}

}  // namespace kurvex::decode
