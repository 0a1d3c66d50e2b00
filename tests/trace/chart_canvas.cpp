/*
 * Draws synthetic charts for the trace tests into a flat 0xRRGGBB buffer. Functions and corner
 * lists first become dense polylines sorted by x. `stroke` then turns those into pixels by
 * sampling how much of each pixel lies within half the line width, and blends that share of the
 * colour in. Markers, grid lines, noise and a JPEG round trip add the defects of real pictures.
 * `DrawnCurve::distance` later measures how far a found point lies from the drawn curve.
 */
#include "trace/chart_canvas.h"

#include <algorithm>
#include <cstdio>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace kurvex::testing {

DrawnCurve sample_curve(const std::function<double(double)>& f, double x0, double x1) {
    DrawnCurve c;
    c.x0 = x0;
    c.x1 = x1;
    double x = x0;
    c.points.push_back({x, f(x)});
    while (x < x1) {
        // Starting at 0.05, the step halves until the chord is at most 0.05 long, at most 40
        // times. For slope 2: hypot(0.05, 0.1) = 0.11, then hypot(0.025, 0.05) = 0.056, then
        // hypot(0.0125, 0.025) = 0.028, which is accepted.
        double step = 0.05;
        // Smaller steps where the curve is steep, so that points stay 0.05 pixels apart.
        for (int i = 0; i < 40; ++i) {
            const double dy = f(std::min(x + step, x1)) - c.points.back().y;
            if (std::hypot(step, dy) <= 0.05 || step < 1e-6) break;
            step /= 2;
        }
        // Clamping to x1 makes the last sample fall exactly on x1 and ends the loop.
        x = std::min(x + step, x1);
        c.points.push_back({x, f(x)});
    }
    return c;
}

DrawnCurve polyline(const std::vector<PixelPoint>& corners) {
    DrawnCurve c;
    c.x0 = corners.front().x;
    c.x1 = corners.back().x;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        const PixelPoint p = corners[i], q = corners[i + 1];
        // Each edge gets enough pieces to keep them at most 0.05 apart, so an edge of length 1
        // gives 20. There is at least one piece, so coincident corners still add a point.
        const int n = std::max(1, int(std::ceil(std::hypot(q.x - p.x, q.y - p.y) / 0.05)));
        // Only each edge's start is pushed, so shared corners are not doubled. The final corner is
        // added after the loop.
        for (int k = 0; k < n; ++k) c.points.push_back({p.x + (q.x - p.x) * k / n, p.y + (q.y - p.y) * k / n});
    }
    c.points.push_back(corners.back());
    return c;
}

double DrawnCurve::distance(const PixelPoint& p) const {
    double best = 1e300;
    // The points are ordered by x: only those within the best distance found so far in x count.
    const auto first = std::lower_bound(points.begin(), points.end(), p.x - 50,
                                        [](const PixelPoint& a, double x) { return a.x < x; });
    for (auto it = first; it != points.end() && it->x <= p.x + 50; ++it) {
        const double d = std::hypot(it->x - p.x, it->y - p.y);
        best = std::min(best, d);
    }
    return best;
}

Canvas::Canvas(int width, int height, std::uint32_t background)
    : width_(width), height_(height), pixels_(std::size_t(width) * std::size_t(height), background) {}

// Pixels off the canvas and zero cover are ignored, and cover is capped at 1.
void Canvas::blend(int x, int y, std::uint32_t color, double cover) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || cover <= 0) return;
    cover = std::min(cover, 1.0);
    std::uint32_t& p = at(x, y);
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double a = (p >> shift) & 255, b = (color >> shift) & 255;
        // Each channel moves linearly toward the colour. White under kBlue's red value 31 at cover
        // 0.5 gives 255 + 0.5 × (31 − 255) = 143. The top byte is cleared.
        out |= std::uint32_t(std::lround(a + cover * (b - a))) << shift;
    }
    p = out;
}

void Canvas::stroke(const DrawnCurve& curve, double width, std::uint32_t color, bool antialias, double dash,
                    double gap) {
    // A 2 pixel line has r = 1.
    const double r = width / 2;
    // The points that are drawn (dashes leave some out), by arc length.
    std::vector<PixelPoint> ink;
    double s = 0;
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
        if (i > 0)
            s += std::hypot(curve.points[i].x - curve.points[i - 1].x,
                            curve.points[i].y - curve.points[i - 1].y);
        // `s` is the arc length up to point i. With dash 6 and gap 4, s = 7 gives 7 mod 10 = 7 and
        // is left out, while s = 12 gives 2 and is drawn.
        if (dash <= 0 || std::fmod(s, dash + gap) < dash) ink.push_back(curve.points[i]);
    }
    // Every pixel near the ink, covered by the share of its 4 x 4 samples within r of the ink
    // (or, hard edged, when its centre is).
    std::vector<char> seen(pixels_.size(), 0);
    std::vector<std::pair<int, int>> todo;
    for (const auto& p : ink)
        for (int y = int(std::floor(p.y - r - 1)); y <= int(std::floor(p.y + r + 1)); ++y)
            for (int x = int(std::floor(p.x - r - 1)); x <= int(std::floor(p.x + r + 1)); ++x) {
                if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
                char& flag = seen[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
                if (!flag) flag = 1, todo.push_back({x, y});
            }
    // The sort comes after the pixels are gathered, so that `near` can search ink by x.
    std::sort(ink.begin(), ink.end(), [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x; });
    auto near = [&](double sx, double sy) {
        const auto first = std::lower_bound(ink.begin(), ink.end(), sx - r,
                                            [](const PixelPoint& a, double x) { return a.x < x; });
        for (auto it = first; it != ink.end() && it->x <= sx + r; ++it)
            if ((it->x - sx) * (it->x - sx) + (it->y - sy) * (it->y - sy) <= r * r) return true;
        return false;
    };
    for (auto [x, y] : todo) {
        double cover = 0;
        if (antialias) {
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    cover += near(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1.0 / 16 : 0;
        } else {
            // A hard-edged line tests only the pixel's centre, so cover is 0 or 1.
            cover = near(x + 0.5, y + 0.5) ? 1 : 0;
        }
        blend(x, y, color, cover);
    }
}

void Canvas::hline(int y0, int width, std::uint32_t color) {
    for (int y = y0; y < y0 + width; ++y)
        for (int x = 0; x < width_; ++x) blend(x, y, color, 1);
}

void Canvas::vline(int x0, int width, std::uint32_t color) {
    for (int x = x0; x < x0 + width; ++x)
        for (int y = 0; y < height_; ++y) blend(x, y, color, 1);
}

// The bounds reach one pixel past the radius, and `blend` drops whatever falls off the canvas.
void Canvas::disc(PixelPoint c, double radius, std::uint32_t color) {
    for (int y = int(c.y - radius - 1); y <= int(c.y + radius + 1); ++y)
        for (int x = int(c.x - radius - 1); x <= int(c.x + radius + 1); ++x) {
            double cover = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    cover +=
                        std::hypot(x + (i + 0.5) / 4 - c.x, y + (j + 0.5) / 4 - c.y) <= radius ? 1.0 / 16 : 0;
            blend(x, y, color, cover);
        }
}

void Canvas::ring(PixelPoint c, double radius, double width, std::uint32_t color, std::uint32_t fill) {
    // The fill disc is painted over the outer one. With radius 5 and width 1.5, the fill covers
    // radius 3.5 and the ring's inner edge is blended twice.
    disc(c, radius, color);
    disc(c, radius - width, fill);
}

void Canvas::noise(double spread, unsigned seed) {
    // A fixed seed gives the same noise every run. Values are drawn per channel in R, G, B order,
    // then rounded and clamped to 0..255.
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0, spread);
    for (auto& p : pixels_) {
        std::uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= std::uint32_t(std::clamp<long>(std::lround(((p >> shift) & 255) + n(gen)), 0, 255))
                   << shift;
        p = out;
    }
}

void Canvas::jpeg_round_trip(int quality) {
    std::vector<unsigned char> rgb(pixels_.size() * 3);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        rgb[i * 3] = (pixels_[i] >> 16) & 255;
        rgb[i * 3 + 1] = (pixels_[i] >> 8) & 255;
        rgb[i * 3 + 2] = pixels_[i] & 255;
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // One error manager serves both passes; the compressor is destroyed before the decompressor
    // uses it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // libjpeg allocates the output buffer and sets `buffer` and `size`, and it is released with
    // `free` once decoding is done.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width_), c.image_height = JDIMENSION(height_), c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // `jpeg_set_defaults` reads `in_color_space`, so the colour space is set before it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[std::size_t(c.next_scanline) * std::size_t(width_) * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);

    jpeg_decompress_struct d;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, buffer, size);
    jpeg_read_header(&d, TRUE);
    // RGB output keeps three bytes per pixel, so the decoder can write back into the same `rgb`
    // rows.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &rgb[std::size_t(d.output_scanline) * std::size_t(width_) * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::free(buffer);
    // The decoded rows overwrite the canvas, with the top byte left at zero.
    for (std::size_t i = 0; i < pixels_.size(); ++i)
        pixels_[i] =
            (std::uint32_t(rgb[i * 3]) << 16) | (std::uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
}

}  // namespace kurvex::testing
