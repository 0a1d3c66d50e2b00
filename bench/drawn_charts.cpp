/*
 * Draws synthetic charts with cairo and records where their major ticks land. chart_set builds a
 * reproducible list of chart descriptions from a seed, with a clean PNG variant and a scanned JPEG
 * variant for each index. draw_chart lays out margins from the label widths, then draws the grid,
 * two curves, the axes, the ticks and the labels. It returns each major tick's value with its
 * device-pixel position, which includes any scan rotation. Finally it copies the surface into
 * float planes, blurs and speckles them, and writes them through the testing writers.
 */
#include "drawn_charts.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "decode/writers.h"

namespace kurvex::bench {

namespace {

// The fraction of the axis at v: 0 at lo and 1 at hi, taken in log10 space for log scales. On a
// log scale from 1 to 10000, 100 sits at 0.5.
double frac(const DrawnScale& s, double v) {
    return s.log ? (std::log10(v) - std::log10(s.lo)) / (std::log10(s.hi) - std::log10(s.lo)) : (v - s.lo) / (s.hi - s.lo);
}

void show(cairo_t* cr, const std::string& s, double x, double y) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, s.c_str());
}

// A label's width, and its drawing with its left end at x on the baseline; "10|3" raises the 3.
double label_width(cairo_t* cr, const std::string& l, double size) {
    // Text before '|' is the base and text after it the raised part; without a bar, substr(0,
    // npos) measures the whole string.
    const std::size_t bar = l.find('|');
    cairo_text_extents_t b{}, p{};
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, l.substr(0, bar).c_str(), &b);
    if (bar == std::string::npos) return b.x_advance;
    // The raised part is measured at 0.7 of the size, and the size is restored afterwards so
    // callers keep their font size.
    cairo_set_font_size(cr, size * 0.7);
    cairo_text_extents(cr, l.substr(bar + 1).c_str(), &p);
    cairo_set_font_size(cr, size);
    // Advances rather than ink widths, so the sum matches where draw_label starts the raised part.
    return b.x_advance + p.x_advance;
}
void draw_label(cairo_t* cr, const std::string& l, double x, double baseline, double size) {
    const std::size_t bar = l.find('|');
    cairo_text_extents_t b{};
    cairo_set_font_size(cr, size);
    cairo_text_extents(cr, l.substr(0, bar).c_str(), &b);
    show(cr, l.substr(0, bar), x, baseline);
    if (bar == std::string::npos) return;
    cairo_set_font_size(cr, size * 0.7);
    // The raised part starts at the base's advance, 0.45 of the size above the baseline.
    show(cr, l.substr(bar + 1), x + b.x_advance, baseline - size * 0.45);
    cairo_set_font_size(cr, size);
}

// A separable Gaussian blur of one plane of floats.
void blur(std::vector<float>& plane, int w, int h, double sigma) {
    // Kernel radius is 3 sigma rounded up, at least 1: sigma 0.4 gives 2 and sigma 1.1 gives 4.
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> k(std::size_t(2 * r + 1));
    float sum = 0;
    // Gaussian weights, then normalised to sum 1 so that flat areas keep their brightness.
    for (int i = -r; i <= r; ++i) sum += k[std::size_t(i + r)] = float(std::exp(-i * i / (2 * sigma * sigma)));
    for (float& v : k) v /= sum;
    std::vector<float> tmp(plane.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = 0;
            // Horizontal pass into tmp; indices are clamped, so the edge pixel repeats past the
            // border.
            for (int i = -r; i <= r; ++i) a += k[std::size_t(i + r)] * plane[std::size_t(y) * w + std::clamp(x + i, 0, w - 1)];
            tmp[std::size_t(y) * w + x] = a;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = 0;
            // Vertical pass over tmp, written back into the plane.
            for (int i = -r; i <= r; ++i) a += k[std::size_t(i + r)] * tmp[std::size_t(std::clamp(y + i, 0, h - 1)) * w + x];
            plane[std::size_t(y) * w + x] = a;
        }
}

}  // namespace

DrawnTruth draw_chart(const DrawnChart& c, const std::string& path) {
    const int w = c.width, h = c.height;
    const DrawnStyle& st = c.style;
    // RGB24 stores each pixel in 32 bits with the top byte unused.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    // paper is a 0..255 grey level, for example 235 for tinted paper.
    const double paper = c.scan.paper / 255.0;
    cairo_set_source_rgb(cr, paper, paper, paper);
    cairo_paint(cr);
    // Rotates the whole drawing about the centre; the ticks' device positions are read through
    // this transform later.
    if (c.scan.angle != 0) {
        cairo_translate(cr, w / 2.0, h / 2.0);
        cairo_rotate(cr, -c.scan.angle * M_PI / 180);
        cairo_translate(cr, -w / 2.0, -h / 2.0);
    }
    cairo_select_font_face(cr, st.font.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, st.font_px);
    const double fs = st.font_px;
    double widest = 0;
    // The left margin must fit the widest y label.
    for (const std::string& l : c.y.labels) widest = std::max(widest, label_width(cr, l, fs));
    // Outward tick length counts only when ticks reach outside the plot.
    const double out = st.side == TickSide::In ? 0 : st.tick;
    // Example with titles: widest 30, tick 5 out and fs 12 gives 30 + 5 + 7.2 + 14 + 21.6 = 77.8,
    // rounded to 78.
    const double left = std::round(widest + out + 0.6 * fs + 14 + (st.titles ? 1.8 * fs : 0));
    const double bottom = std::round(out + 1.6 * fs + 12 + (st.titles ? 1.8 * fs : 0));
    const double top = std::round(16 + (st.titles ? 2 * fs : 0)), right = std::round(20 + fs);
    // Lines one pixel wide (or any odd width) sit on pixel centres, as plotting programs snap them.
    const double snap = std::fmod(std::round(st.line), 2.0) == 1 ? 0.5 : 0;
    const double x0 = left + snap, x1 = w - right + snap, y0 = top + snap, y1 = h - bottom + snap;
    const auto px = [&](double v) { return x0 + (x1 - x0) * frac(c.x, v); };
    // Rows grow downward, so the y axis is flipped: lo sits at y1.
    const auto py = [&](double v) { return y1 - (y1 - y0) * frac(c.y, v); };
    // Ticks and grid lines on the same pixels, as plotting programs put them.
    const auto snapped = [&](double v) { return std::round(v - snap) + snap; };

    // Grid lines under the curves.
    if (st.grid != Grid::None) {
        cairo_save(cr);
        if (st.grid == Grid::Light) {
            cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
            cairo_set_line_width(cr, 1);
        } else {
            cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
            cairo_set_line_width(cr, 0.8);
            const double dash[] = {4, 3};
            cairo_set_dash(cr, dash, 2, 0);
        }
        // snapped rounds to a whole pixel and adds the offset back: with snap 0.5, 100.3 becomes
        // 100.5. All grid lines go into one path and a single stroke.
        for (double v : c.x.ticks) cairo_move_to(cr, snapped(px(v)), y0), cairo_line_to(cr, snapped(px(v)), y1);
        for (double v : c.y.ticks) cairo_move_to(cr, x0, snapped(py(v))), cairo_line_to(cr, x1, snapped(py(v)));
        cairo_stroke(cr);
        cairo_restore(cr);
    }
    // Two curves, one with round markers, clipped to the plot.
    cairo_save(cr);
    // The clip keeps curves and markers inside the plot after pad or scale changes.
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1.5 * st.line);
    for (int k = 0; k < 2; ++k) {
        // Curve 0 is blue and curve 1 is red, with 0.6 of the amplitude and a phase shift of 2.
        cairo_set_source_rgb(cr, k ? 0.85 : 0.1, k ? 0.2 : 0.3, k ? 0.1 : 0.8);
        for (int i = 0; i <= 60; ++i) {
            const double f = i / 60.0;
            // 61 samples spanning 3% to 97% of the plot width.
            const double gx = x0 + (x1 - x0) * (0.03 + 0.94 * f);
            const double gy = y1 - (y1 - y0) * (0.5 + 0.35 * std::sin(5 * f + 2 * k) * (k ? 0.6 : 1));
            if (i == 0) cairo_move_to(cr, gx, gy);
            else cairo_line_to(cr, gx, gy);
        }
        cairo_stroke(cr);
    }
    for (int i = 0; i <= 60; i += 6) {
        const double f = i / 60.0;
        // Amplitude 0.21 is 0.35 x 0.6 with phase 2, so every sixth sample of the red curve gets a
        // marker, 11 in all.
        cairo_arc(cr, x0 + (x1 - x0) * (0.03 + 0.94 * f), y1 - (y1 - y0) * (0.5 + 0.21 * std::sin(5 * f + 2)),
                  2.5 * st.line + 1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_restore(cr);

    // The axes, the frame, the ticks and their labels.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, st.line);
    // Square caps close the axis corners; ticks then switch to butt caps so their lengths stay
    // exact.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    // Either a full box, or only the left and bottom axes.
    if (st.frame) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    } else {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x0, y1);
        cairo_line_to(cr, x1, y1);
    }
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // Out ticks go outside only, In ticks inside only, and any other side draws both.
    const double t_out = st.side == TickSide::In ? 0 : st.tick, t_in = st.side == TickSide::Out ? 0 : st.tick;
    const auto x_tick = [&](double at, double len_scale) {
        cairo_move_to(cr, at, y1 + t_out * len_scale);
        cairo_line_to(cr, at, y1 - t_in * len_scale);
        // Mirrored ticks on the top and right exist only when a frame is drawn.
        if (st.frame && st.mirror) {
            cairo_move_to(cr, at, y0 - t_out * len_scale);
            cairo_line_to(cr, at, y0 + t_in * len_scale);
        }
    };
    const auto y_tick = [&](double at, double len_scale) {
        cairo_move_to(cr, x0 - t_out * len_scale, at);
        cairo_line_to(cr, x0 + t_in * len_scale, at);
        if (st.frame && st.mirror) {
            cairo_move_to(cr, x1 + t_out * len_scale, at);
            cairo_line_to(cr, x1 - t_in * len_scale, at);
        }
    };
    for (double v : c.x.ticks) x_tick(snapped(px(v)), 1);
    for (double v : c.y.ticks) y_tick(snapped(py(v)), 1);
    // Minor ticks are 0.55 of the major length.
    for (double v : c.x.minor) x_tick(snapped(px(v)), 0.55);
    for (double v : c.y.minor) y_tick(snapped(py(v)), 0.55);
    // All ticks share one path and a single stroke.
    cairo_stroke(cr);
    cairo_font_extents_t fe{};
    cairo_set_font_size(cr, fs);
    cairo_font_extents(cr, &fe);
    DrawnTruth truth;
    // Maps through the current transform, rotation included, so the positions match the final
    // pixels.
    const auto device = [&](double x, double y) {
        cairo_user_to_device(cr, &x, &y);
        return std::pair{x, y};
    };
    for (std::size_t i = 0; i < c.x.ticks.size(); ++i) {
        const double at = snapped(px(c.x.ticks[i]));
        const double lw = label_width(cr, c.x.labels[i], fs);
        // Centred under the tick; the baseline sits below the outward tick by 0.35 fs plus three
        // quarters of the ascent.
        draw_label(cr, c.x.labels[i], at - lw / 2, y1 + t_out + 0.35 * fs + fe.ascent * 0.75, fs);
        const auto [dx, dy] = device(at, y1);
        // The recorded point is where the tick meets the axis line, not the label.
        truth.x.push_back({c.x.ticks[i], dx, dy});
    }
    for (std::size_t i = 0; i < c.y.ticks.size(); ++i) {
        const double at = snapped(py(c.y.ticks[i]));
        const double lw = label_width(cr, c.y.labels[i], fs);
        // Right-aligned 0.4 fs left of the outward tick; lowering by 0.36 ascent centres the text
        // on the tick.
        draw_label(cr, c.y.labels[i], x0 - t_out - 0.4 * fs - lw, at + fe.ascent * 0.36, fs);
        const auto [dx, dy] = device(x0, at);
        truth.y.push_back({c.y.ticks[i], dx, dy});
    }
    if (st.titles) {
        cairo_text_extents_t e{};
        cairo_set_font_size(cr, fs * 1.1);
        cairo_text_extents(cr, "Time (s)", &e);
        show(cr, "Time (s)", (x0 + x1) / 2 - e.width / 2, h - 0.6 * fs);
        cairo_text_extents(cr, "Response of sample 3", &e);
        show(cr, "Response of sample 3", (x0 + x1) / 2 - e.width / 2, 10 + 1.2 * fs);
        cairo_save(cr);
        cairo_text_extents(cr, "Amplitude (mV)", &e);
        // The move comes before the rotation, so the text runs upward from a point half its width
        // below the plot's middle.
        cairo_move_to(cr, 0.4 * fs + fe.ascent, (y0 + y1) / 2 + e.width / 2);
        cairo_rotate(cr, -M_PI / 2);
        cairo_show_text(cr, "Amplitude (mV)");
        cairo_restore(cr);
    }
    // The context is destroyed and the surface flushed before its bytes are read.
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    // The scan: blur, speckle, JPEG.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<float> planes[3];
    for (auto& p : planes) p.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Read as a native 32-bit word, so byte order does not matter: red is bits 16-23,
            // green 8-15 and blue 0-7.
            const std::uint32_t v = *reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride + 4 * x);
            for (int k = 0; k < 3; ++k) planes[k][std::size_t(y) * w + x] = float((v >> (16 - 8 * k)) & 255);
        }
    cairo_surface_destroy(surface);
    if (c.scan.blur > 0)
        for (auto& p : planes) blur(p, w, h, c.scan.blur);
    if (c.scan.noise > 0) {
        // The seed comes from size and noise, so equal charts get equal speckle: 640x480 with
        // noise 5 seeds 89320.
        std::mt19937 rng(unsigned(w * 131 + h + int(c.scan.noise * 1000)));
        std::normal_distribution<float> n(0, float(c.scan.noise));
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            // One draw per pixel is added to all three planes, so the speckle is grey.
            const float d = n(rng);
            for (auto& p : planes) p[i] += d;
        }
    }
    // Values are rounded and clamped to 0..255, since blur and noise can leave that range.
    const testing::RgbRows row = [&](int y, unsigned char* rgb) {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[3 * x + k] = static_cast<unsigned char>(std::clamp(std::lround(planes[k][std::size_t(y) * w + x]), 0L, 255L));
    };
    // Scans go out as JPEG at their quality, clean charts as PNG at level 6.
    if (c.scan.jpeg) testing::write_jpeg_rows(path, w, h, c.scan.quality, row);
    else testing::write_png_rows(path, w, h, 6, row);
    return truth;
}

namespace {

std::string number(double v, int decimals, const std::string& minus) {
    char buf[64];
    // Values within 1e-12 of zero print as 0, which avoids "-0.0".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v) < 1e-12 ? 0.0 : v);
    std::string s = buf;
    // The sign is swapped for the chosen minus string, for example U+2212.
    if (s[0] == '-') s = minus + s.substr(1);
    return s;
}

DrawnScale linear(double first, double last, double step, int decimals, const std::string& minus, int minor_per) {
    DrawnScale s;
    // The tick count comes from the rounded span, so float steps cannot drop the last tick: 0 to
    // 0.05 by 0.01 gives n=5 and six ticks.
    const int n = int(std::lround((last - first) / step));
    for (int i = 0; i <= n; ++i) {
        const double v = first + i * step;
        s.ticks.push_back(std::fabs(v) < 1e-12 ? 0 : v);
        s.labels.push_back(number(v, decimals, minus));
        // Minors fill each gap except after the last tick; minor_per 4 between 0 and 2 adds 0.5, 1
        // and 1.5, and 0 or 1 adds none.
        for (int m = 1; i < n && m < minor_per; ++m) s.minor.push_back(v + step * m / minor_per);
    }
    s.lo = first, s.hi = last;
    return s;
}

enum class Powers { Raised, Caret, E, Plain };
DrawnScale logarithmic(int first, int last, int every, Powers form, const std::string& minus, bool minor) {
    DrawnScale s;
    s.log = true;
    for (int e = first; e <= last; e += every) {
        const double v = std::pow(10.0, e);
        s.ticks.push_back(v);
        // Only the Raised form uses the chosen minus; Caret and E always use an ASCII hyphen.
        const std::string exp = e < 0 ? minus + std::to_string(-e) : std::to_string(e);
        switch (form) {
        case Powers::Raised: s.labels.push_back("10|" + exp); break;
        case Powers::Caret: s.labels.push_back("10^" + (e < 0 ? "-" + std::to_string(-e) : std::to_string(e))); break;
        case Powers::E: s.labels.push_back("1E" + (e < 0 ? "-" + std::to_string(-e) : std::to_string(e))); break;
        // Decimals cover negative powers: e=-1 prints "0.1" and e=3 prints "1000".
        case Powers::Plain: s.labels.push_back(number(v, std::max(0, -e), minus)); break;
        }
    }
    // Minors at 2 to 9 times each power in every decade from first up to last, skipping any value
    // equal to a major tick.
    if (minor)
        for (int e = first; e < last; ++e)
            for (int m = 2; m <= 9; ++m) {
                const double v = m * std::pow(10.0, e);
                if (std::find(s.ticks.begin(), s.ticks.end(), v) == s.ticks.end()) s.minor.push_back(v);
            }
    s.lo = std::pow(10.0, first), s.hi = std::pow(10.0, last);
    return s;
}

DrawnScale scale(int which, const std::string& minus, std::mt19937& rng) {
    // minor is drawn before the switch, so every call advances rng once, even for presets that
    // ignore it.
    const bool minor = rng() % 3 == 0;
    switch (which % 18) {
    case 0: return linear(0, 10, 2, 0, minus, minor ? 4 : 0);
    case 1: return linear(0, 100, 20, 0, minus, minor ? 2 : 0);
    case 2: return linear(-1, 1, 0.5, 1, minus, minor ? 5 : 0);
    case 3: return linear(0, 0.05, 0.01, 2, minus, 0);
    case 4: return linear(-50, 150, 50, 0, minus, minor ? 5 : 0);
    case 5: return linear(1000, 5000, 1000, 0, minus, 0);
    case 6: return linear(0, 2.5, 0.5, 1, minus, minor ? 5 : 0);
    case 7: return linear(-20, 0, 5, 0, minus, 0);
    case 8: return linear(0, 1, 0.2, 1, minus, minor ? 2 : 0);
    case 9: return linear(200, 800, 100, 0, minus, 0);
    case 10: return linear(-3, 3, 1, 0, minus, minor ? 2 : 0);
    case 11: return linear(0, 35, 5, 0, minus, 0);
    case 12: return logarithmic(0, 4, 1, Powers::Raised, minus, minor);
    case 13: return logarithmic(-3, 3, 1, Powers::E, minus, minor);
    case 14: return logarithmic(-1, 3, 1, Powers::Plain, minus, minor);
    case 15: return logarithmic(0, 5, 1, Powers::Caret, minus, minor);
    case 16: return logarithmic(-2, 2, 1, Powers::Raised, minus, minor);
    default: return linear(-0.4, 0.8, 0.2, 1, minus, 0);
    }
}

// The axis runs a little past its outer ticks, as most programs draw it.
void pad(DrawnScale& s, double by) {
    // Extends each end by a fraction of the span, in decades for log scales: 0..10 by 0.05 becomes
    // -0.5..10.5.
    if (s.log) {
        const double a = std::log10(s.lo), b = std::log10(s.hi), d = (b - a) * by;
        s.lo = std::pow(10.0, a - d), s.hi = std::pow(10.0, b + d);
    } else {
        const double d = (s.hi - s.lo) * by;
        s.lo -= d, s.hi += d;
    }
}

}  // namespace

std::vector<DrawnChart> chart_set(unsigned seed, int count) {
    // Every chart consumes rng in a fixed order, so a seed always gives the same list and any new
    // call shifts all later charts.
    std::mt19937 rng(seed);
    const auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    static const char* fonts[] = {"DejaVu Sans", "Liberation Serif", "Liberation Sans", "Nimbus Mono PS", "DejaVu Serif",
                                  "Nimbus Sans Narrow"};
    static const std::pair<int, int> sizes[] = {{640, 480}, {800, 600}, {1000, 750}, {1280, 960}, {1600, 1200}};
    static const double font_px[] = {10, 11, 12, 13, 14, 16};
    std::vector<DrawnChart> out;
    for (int i = 0; i < count; ++i) {
        DrawnChart c;
        const auto [w, h] = sizes[rng() % 5];
        c.width = w, c.height = h;
        // k is the size against 640 pixels wide; fonts, lines and ticks only grow with it, never
        // shrink.
        const double k = w / 640.0;
        c.style.font = fonts[rng() % 6];
        // A 12-pixel font on a 1280-wide chart becomes 24.
        c.style.font_px = std::round(font_px[rng() % 6] * std::max(1.0, k));
        // At 1000 wide k is 1.5625, which rounds to 2; one chart in three gets 1.5 times that.
        c.style.line = std::max(1.0, std::round(k)) * (rng() % 3 == 0 ? 1.5 : 1);
        c.style.tick = std::round((4 + rng() % 5) * std::max(1.0, k));
        // Two charts in three get side 0, the rest any of the three.
        c.style.side = TickSide(rng() % 3 == 0 ? rng() % 3 : 0);
        c.style.frame = rng() % 2 == 0;
        c.style.mirror = c.style.frame && rng() % 2 == 0;
        c.style.grid = Grid(rng() % 3);
        c.style.titles = rng() % 4 != 0;
        // rng is called here only for fonts without "Mono", so the font choice changes how many
        // draws the rest of the chart sees.
        const std::string minus = c.style.font.find("Mono") == std::string::npos && rng() % 2 ? "\u2212" : "-";
        c.x = scale(int(rng() % 18), minus, rng);
        c.y = scale(int(rng() % 18), minus, rng);
        if (rng() % 2) pad(c.x, 0.05);
        if (rng() % 2) pad(c.y, 0.05);
        char name[160];
        // The name records index, size, font and style, so a failing chart can be told apart from
        // the others.
        std::snprintf(name, sizeof name, "%02d %dx%d %s %gpx %s%s%s%s", i, w, h, c.style.font.c_str(), c.style.font_px,
                      c.style.side == TickSide::Out ? "out" : c.style.side == TickSide::In ? "in" : "across",
                      c.style.frame ? (c.style.mirror ? " box+mirror" : " box") : "",
                      c.style.grid == Grid::None ? "" : c.style.grid == Grid::Light ? " grid" : " dashed-grid",
                      c.x.minor.empty() && c.y.minor.empty() ? "" : " minor");
        c.name = std::string(name) + " png";
        out.push_back(c);
        // The scan copies the style and scales unchanged; only the scan fields and the name
        // differ.
        DrawnChart scan = c;
        scan.scan.jpeg = true;
        // A quarter of the scans are straight; the rest tilt 0.5 to 3 degrees either way.
        scan.scan.angle = rng() % 4 == 0 ? 0 : (rng() % 2 ? 1 : -1) * uniform(0.5, 3);
        scan.scan.blur = uniform(0.4, 1.1);
        scan.scan.noise = uniform(3, 12);
        // Quality is 60, 70, 80 or 90, and paper is 255, 245 or 235.
        scan.scan.quality = 60 + int(rng() % 4) * 10;
        scan.scan.paper = 255 - int(rng() % 3) * 10;
        char extra[80];
        std::snprintf(extra, sizeof extra, " scan %.1fdeg q%d", scan.scan.angle, scan.scan.quality);
        scan.name = std::string(name) + extra;
        out.push_back(scan);
    }
    return out;
}

}  // namespace kurvex::bench
