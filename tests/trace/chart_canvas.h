#pragma once
// Charts drawn by the tests: curves of known functions with anti-aliased edges (coverage by 4 x 4
// samples, blended in sRGB as common renderers do), dashes, grid lines and markers, noise, and a
// JPEG round trip through libjpeg.
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "workspace/trace.h"

namespace kurvex::testing {

constexpr std::uint32_t kWhite = 0xffffff, kBlack = 0x000000, kBlue = 0x1f77b4, kRed = 0xd62728,
                        kGreen = 0x2ca02c, kOrange = 0xff7f0e, kGrey = 0xb0b0b0;

// A curve y = f(x) in picture pixels, as a dense polyline (steps of at most 0.05 pixels).
struct DrawnCurve {
    std::vector<PixelPoint> points;
    double x0 = 0, x1 = 0;
    // The distance from p to the curve, in pixels.
    double distance(const PixelPoint& p) const;
};

DrawnCurve sample_curve(const std::function<double(double)>& f, double x0, double x1);
// A polyline through the corners, which grow in x (two corners at one x make a riser).
DrawnCurve polyline(const std::vector<PixelPoint>& corners);

class Canvas : public PixelSource {
public:
    Canvas(int width, int height, std::uint32_t background = kWhite);
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::uint32_t rgb(int x, int y) const override {
        return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }
    std::uint32_t& at(int x, int y) { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

    // A line of `width` pixels along the curve, anti-aliased or hard edged; with dash > 0, drawn
    // in dashes of that length along the curve with gaps of `gap`.
    void stroke(const DrawnCurve& curve, double width, std::uint32_t color, bool antialias = true,
                double dash = 0, double gap = 0);
    // A hard horizontal or vertical line across the picture, `width` pixels from `at`.
    void hline(int at, int width, std::uint32_t color);
    void vline(int at, int width, std::uint32_t color);
    // A filled disc (a data marker).
    void disc(PixelPoint centre, double radius, std::uint32_t color);
    // A hollow marker: a ring `width` pixels wide of outer radius `radius`, filled with `fill`.
    void ring(PixelPoint centre, double radius, double width, std::uint32_t color, std::uint32_t fill);
    // Gaussian noise of the given spread on every channel.
    void noise(double spread, unsigned seed = 7);
    // The picture as a JPEG of this quality would give it back (4:2:0 chroma, as libjpeg's default).
    void jpeg_round_trip(int quality);

    const std::vector<std::uint32_t>& pixels() const { return pixels_; }

private:
    void blend(int x, int y, std::uint32_t color, double cover);
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace kurvex::testing
