#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <tuple>

#include "decode/file_blocks.h"
#include "decode/picture.h"
#include "decode/png_encoder.h"
#include "decode/writers.h"

namespace kurvex::testing {
namespace {

using decode::Rect;
using decode::Size;

std::uint32_t premultiplied(std::uint32_t v) {
    const std::uint32_t a = v >> 24;
    auto m = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (m((v >> 16) & 0xff) << 16) | (m((v >> 8) & 0xff) << 8) | m(v & 0xff);
}

// The reference reduction: each target pixel is the plain average of the source pixels of its
// cell (cells split the region evenly; when enlarging, each takes its nearest source pixel).
std::vector<std::uint32_t> box(const Picture& p, Rect r, Size t) {
    if (r.width == 0) r = {0, 0, p.width, p.height};
    std::vector<std::uint32_t> out;
    auto lo = [](std::int64_t o, std::int64_t m, std::int64_t n) { return o * m / n; };
    for (int oy = 0; oy < t.height; ++oy) {
        const std::int64_t y0 = lo(oy, r.height, t.height),
                           y1 = std::max(lo(oy + 1, r.height, t.height), y0 + 1);
        for (int ox = 0; ox < t.width; ++ox) {
            const std::int64_t x0 = lo(ox, r.width, t.width),
                               x1 = std::max(lo(ox + 1, r.width, t.width), x0 + 1);
            double sum[4] = {0, 0, 0, 0};
            for (std::int64_t y = y0; y < y1; ++y)
                for (std::int64_t x = x0; x < x1; ++x) {
                    const std::uint32_t v = premultiplied(p.at(int(r.x + x), int(r.y + y)));
                    for (int c = 0; c < 4; ++c) sum[c] += (v >> (8 * c)) & 0xff;
                }
            std::uint32_t v = 0;
            for (int c = 0; c < 4; ++c)
                v |= std::uint32_t(sum[c] / double((y1 - y0) * (x1 - x0)) + 0.5) << (8 * c);
            out.push_back(v);
        }
    }
    return out;
}

// The largest difference of any channel of any pixel, or with mean set, the mean difference.
double difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                  bool mean = false) {
    if (a.size() != b.size()) return 1000;
    int worst = 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(int((a[i] >> (8 * c)) & 0xff) - int((b[i] >> (8 * c)) & 0xff));
            worst = std::max(worst, d);
            sum += d;
        }
    return mean ? sum / double(a.size() * 4) : worst;
}

class DecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kurvex-decode-XXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string file(const std::string& name) const { return dir + "/" + name; }

    struct Decoded {
        std::string error;
        std::vector<std::uint32_t> pixels;
    };
    static Decoded run(const std::string& path, Rect region, Size target, const decode::Limits& limits = {}) {
        Decoded d;
        d.pixels.assign(std::size_t(target.width) * std::size_t(target.height), 0);
        d.error = decode::decode(path, region, target, d.pixels.data(), target.width, limits);
        return d;
    }

    std::string dir;
};

struct Case {
    std::string name;
    std::function<Picture(const std::string& path, const Picture& p)> write;
    // JPEG reduces by 2, 4 or 8 in its DCT and WebP with its own area-averaging scaler: their
    // reductions are close to the reference on average, not pixel for pixel (the pattern's
    // seven-pixel stripes of strong colour are their worst case: 4 to 10 levels on average).
    bool own_scaler = false;
};

std::vector<Case> every_kind() {
    std::vector<Case> cases;
    const std::pair<const char*, PngKind> pngs[] = {{"grey8.png", PngKind::Grey8},
                                                    {"grey16.png", PngKind::Grey16},
                                                    {"rgb8.png", PngKind::Rgb8},
                                                    {"rgb16.png", PngKind::Rgb16},
                                                    {"palette4.png", PngKind::Palette4},
                                                    {"rgba8.png", PngKind::Rgba8},
                                                    {"greyalpha.png", PngKind::GreyAlpha8},
                                                    {"interlaced.png", PngKind::Rgb8Interlaced}};
    for (auto [name, kind] : pngs)
        cases.push_back({name, [kind](auto& f, auto& p) { return write_png(f, p, kind); }});
    const std::pair<const char*, TiffKind> tiffs[] = {
        {"grey8.tif", TiffKind::Grey8},       {"rgb16.tif", TiffKind::Rgb16},
        {"palette8.tif", TiffKind::Palette8}, {"cmyk8.tif", TiffKind::Cmyk8},
        {"rgba8.tif", TiffKind::Rgba8},       {"tiled.tif", TiffKind::TiledRgb8},
        {"bilevel.tif", TiffKind::Bilevel},   {"lzw.tif", TiffKind::LzwOneStrip},
        {"tiled16.tif", TiffKind::TiledRgb16}};
    for (auto [name, kind] : tiffs)
        cases.push_back({name, [kind](auto& f, auto& p) { return write_tiff(f, p, kind); }});
    const std::pair<const char*, BmpKind> bmps[] = {{"rgb24.bmp", BmpKind::Rgb24},
                                                    {"topdown.bmp", BmpKind::Rgb24TopDown},
                                                    {"fields32.bmp", BmpKind::Bitfields32},
                                                    {"palette8.bmp", BmpKind::Palette8},
                                                    {"palette4.bmp", BmpKind::Palette4},
                                                    {"bilevel.bmp", BmpKind::Bilevel},
                                                    {"rle8.bmp", BmpKind::Rle8},
                                                    {"rgb16.bmp", BmpKind::Rgb16}};
    for (auto [name, kind] : bmps)
        cases.push_back({name, [kind](auto& f, auto& p) { return write_bmp(f, p, kind); }});
    cases.push_back({"plain.gif", [](auto& f, auto& p) { return write_gif(f, p, false, false); }});
    cases.push_back({"interlaced.gif", [](auto& f, auto& p) { return write_gif(f, p, true, true); }});
    const std::tuple<const char*, int, int> pnms[] = {{"bitmap-text.pbm", 1, 1},  {"grey-text.pgm", 2, 255},
                                                      {"rgb-text.ppm", 3, 1000},  {"bitmap.pbm", 4, 1},
                                                      {"grey16.pgm", 5, 65535},   {"rgb.ppm", 6, 255},
                                                      {"rgb-maxval.ppm", 6, 31}};
    for (auto [name, kind, maxval] : pnms)
        cases.push_back({name, [kind, maxval](auto& f, auto& p) { return write_pnm(f, p, kind, maxval); }});
    cases.push_back({"lossless.webp", [](auto& f, auto& p) { return write_webp(f, p); }, true});
    cases.push_back({"lossy.webp", [](auto& f, auto& p) { return write_lossy_webp(f, p); }, true});
    cases.push_back(
        {"profile.webp", [](auto& f, auto& p) { return write_webp_with_profile(f, p, 20000); }, true});
    cases.push_back({"rgb.jpg", [](auto& f, auto& p) { return write_jpeg(f, p, false, false); }, true});
    cases.push_back({"grey.jpg", [](auto& f, auto& p) { return write_jpeg(f, p, true, false); }, true});
    cases.push_back(
        {"progressive.jpg", [](auto& f, auto& p) { return write_jpeg(f, p, false, true); }, true});
    cases.push_back(
        {"cmyk.jpg", [](auto& f, auto& p) { return write_jpeg(f, p, false, false, true); }, true});
    return cases;
}

TEST_F(DecodeTest, EveryKindMatchesItsFullSizePixelsReducedEnlargedAndInPart) {
    const Picture source = pattern(173, 131, true);
    const struct {
        Rect region;
        Size target;
    } asks[] = {
        {{}, {173, 131}},              // own size
        {{}, {61, 47}},                // fitted, a little over 1/2 (no DCT scaling)
        {{}, {40, 30}},                // past 1/4: a JPEG decodes at 1/4 first
        {{}, {9, 7}},                  // cells of more than 256 pixels
        {{37, 21, 90, 70}, {30, 23}},  // a part reduced
        {{50, 60, 9, 7}, {27, 21}},    // a part enlarged, as a magnifier asks
    };
    for (const Case& c : every_kind()) {
        const std::string path = file(c.name);
        const Picture stored = c.write(path, source);
        const decode::Header h = decode::read_header(path);
        ASSERT_EQ(h.error, "") << c.name;
        EXPECT_EQ(h.width, 173) << c.name;
        EXPECT_EQ(h.height, 131) << c.name;
        for (const auto& ask : asks) {
            const Decoded d = run(path, ask.region, ask.target);
            ASSERT_EQ(d.error, "") << c.name;
            const auto want = box(stored, ask.region, ask.target);
            const std::int64_t area = ask.region.width ? ask.region.width * ask.region.height : 173 * 131;
            if (c.own_scaler && area >= 4 * std::int64_t(ask.target.width) * ask.target.height)
                EXPECT_LE(difference(d.pixels, want, true), 12.0)
                    << c.name << " at " << ask.target.width << "x" << ask.target.height;
            else
                EXPECT_LE(difference(d.pixels, want), 1)
                    << c.name << " at " << ask.target.width << "x" << ask.target.height;
        }
    }
}

// A lossy WebP part reduced past the memory allowed for it at its own size is scaled as it is
// decoded: it stays close to the reference and in its place (a part off by a pixel or two of
// the target differs by far more on the pattern's stripes), whatever the parity of its corner;
// the whole picture too.
TEST_F(DecodeTest, ALargeReducedWebPPartIsScaledInPlace) {
    const std::string path = file("lossy.webp");
    const Picture stored = write_lossy_webp(path, pattern(173, 131, true));
    decode::Limits small;
    small.max_webp_part_pixels = 2000;
    const struct {
        Rect region;
        Size target;
    } asks[] = {{{37, 21, 90, 70}, {30, 23}},
                {{40, 22, 120, 100}, {60, 50}},
                {{0, 0, 150, 131}, {50, 44}},
                {{}, {100, 76}}};  // the whole picture, not cropped
    for (const auto& ask : asks) {
        const Decoded d = run(path, ask.region, ask.target, small);
        ASSERT_EQ(d.error, "");
        const Decoded own = run(path, ask.region, ask.target);
        const auto want = box(stored, ask.region, ask.target);
        EXPECT_LE(difference(d.pixels, want, true), 12.0) << ask.region.x << "," << ask.region.y;
        EXPECT_LE(difference(d.pixels, own.pixels, true), 12.0) << ask.region.x << "," << ask.region.y;
    }
}

// Rows are read many at a time (bitmaps in blocks of about 1 MB, TIFF a strip at a time, strips
// above a region not at all): a picture of several such reads comes out whole and in order,
// stored either way up, in full and in a part that starts mid-way.
TEST_F(DecodeTest, PicturesOfManyReadsComeOutWholeAndInOrder) {
    const Picture source = pattern(700, 1300, false);
    const std::pair<const char*, std::function<Picture(const std::string&)>> kinds[] = {
        {"up.bmp", [&](const std::string& f) { return write_bmp(f, source, BmpKind::Rgb24); }},
        {"down.bmp", [&](const std::string& f) { return write_bmp(f, source, BmpKind::Rgb24TopDown); }},
        {"grey.tif", [&](const std::string& f) { return write_tiff(f, source, TiffKind::Grey8); }},
        {"rgb.tif", [&](const std::string& f) { return write_tiff(f, source, TiffKind::LzwOneStrip); }},
    };
    for (const auto& [name, write] : kinds) {
        const std::string path = file(name);
        const Picture stored = write(path);
        for (const Rect region : {Rect{0, 0, 700, 1300}, Rect{3, 611, 690, 520}}) {
            const Size own{int(region.width), int(region.height)};
            const Decoded d = run(path, region, own);
            ASSERT_EQ(d.error, "") << name;
            EXPECT_EQ(difference(d.pixels, box(stored, region, own)), 0) << name << " from row " << region.y;
        }
    }
}

// Opaque 8-bit colour (bitmaps, RGB TIFF) is averaged sample by sample: each cell's average is
// rounded exactly as the reference rounds it, half a level up, for cells up to the largest summed
// in 16-bit lanes (16 x 255 and 15 x 257 pixels), wider ones, and ones too tall for the lanes. In
// each cell one more or one fewer pixel one level up puts the sum just at or just under a half
// (levels where an average worked out in floating point without care lands a level low).
TEST_F(DecodeTest, OpaqueColourCellsRoundHalfUpAtEverySize) {
    const struct {
        int cell_w, cell_h;
    } cells[] = {{16, 255}, {15, 257}, {11, 5}, {5, 4}, {19, 3}, {3, 300}};
    for (const auto [cw, ch] : cells) {
        Picture p{cw * 2, ch * 2, {}};
        p.argb.resize(std::size_t(p.width) * std::size_t(p.height));
        const int n = cw * ch;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const int cell = (y / ch) * 2 + x / cw, at = (y % ch) * cw + x % cw;
                // Red, green and blue each a different level, each with a different count up.
                std::uint32_t v = 0xff000000u;
                for (int c = 0; c < 3; ++c) {
                    const int base = 60 * c + cell, up = (n + 1) / 2 - ((cell + c) % 2);
                    v |= std::uint32_t(base + (at < up)) << (8 * c);
                }
                p.argb[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] = v;
            }
        for (const auto& [name, write] :
             std::vector<std::pair<const char*, std::function<Picture(const std::string&)>>>{
                 {"cells.bmp", [&](const std::string& f) { return write_bmp(f, p, BmpKind::Rgb24); }},
                 {"cells-down.bmp", [&](const std::string& f) { return write_bmp(f, p, BmpKind::Rgb24TopDown); }},
                 {"cells.tif", [&](const std::string& f) { return write_tiff(f, p, TiffKind::LzwOneStrip); }}}) {
            const std::string path = file(name);
            const Picture stored = write(path);
            const Decoded d = run(path, {}, {2, 2});
            ASSERT_EQ(d.error, "") << name;
            EXPECT_EQ(d.pixels, box(stored, {}, {2, 2})) << name << " in cells of " << cw << " x " << ch;
        }
    }
}

// A file shortened by another program while its block is read: the pages past its new end fault,
// and the read ends as a failure the decoder reports, not as the end of the program. The next
// block of a whole file reads as before.
TEST_F(DecodeTest, AFileCutShortWhileItsBlockIsReadIsAFailedRead) {
    const std::string path = file("cut.bin");
    std::vector<unsigned char> bytes(256 << 10);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    write_bytes(path, bytes);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    decode::FileBlocks blocks(f);
    const unsigned char* block = blocks.get(100, bytes.size() - 100);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(blocks.mapping());
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    unsigned sum = 0;
    const auto read_all = [&](const unsigned char* b, std::size_t n) {
        for (std::size_t i = 0; i < n; i += 512) sum += b[i];
    };
    EXPECT_FALSE(blocks.read_safely([&] { read_all(block, bytes.size() - 100); }));
    write_bytes(path, bytes);
    block = blocks.get(4000, 100000);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(blocks.read_safely([&] { read_all(block, 100000); }));
    EXPECT_EQ(std::vector<unsigned char>(block, block + 100000),
              std::vector<unsigned char>(bytes.begin() + 4000, bytes.begin() + 104000));
    std::fclose(f);
}

// Rows streamed at the picture's own resolution, whole or in part, are the picture's own pixels,
// in order and once each; interlaced files too. JPEG rows for a trace come from the fast DCT
// with plain chroma upsampling: within a level or two of the careful decode on average in grey,
// a few levels in colour on this pattern of strong seven-pixel colour stripes.
TEST_F(DecodeTest, StreamedRowsAreThePicturesOwnPixels) {
    const Picture source = pattern(173, 131, true);
    for (const Case& c : every_kind()) {
        const std::string path = file(c.name);
        const Picture stored = c.write(path, source);
        for (const Rect region : {Rect{}, Rect{37, 21, 90, 70}}) {
            const Rect r = region.width ? region : Rect{0, 0, 173, 131};
            std::vector<std::uint32_t> got(std::size_t(r.width * r.height), 0);
            int next = 0;
            const std::string error = decode::stream_rows(path, region, [&](int y, const std::uint32_t* row) {
                EXPECT_EQ(y, next++) << c.name;
                if (y >= 0 && y < r.height) std::copy(row, row + r.width, &got[std::size_t(y * r.width)]);
            });
            ASSERT_EQ(error, "") << c.name;
            EXPECT_EQ(next, r.height) << c.name;
            const auto want = box(stored, region, {int(r.width), int(r.height)});
            if (c.name.ends_with(".jpg"))
                EXPECT_LE(difference(got, want, true), c.name == "grey.jpg" ? 2.0 : 8.0) << c.name;
            else
                EXPECT_LE(difference(got, want), 1) << c.name;
        }
    }
}

// An interlaced picture whose region is larger than the memory allowed for gathering its rows
// is read a band at a time, the file decoded once for each, and still hands on every row once,
// in order; one that would need too many bands is refused.
TEST_F(DecodeTest, InterlacedRowsAreGatheredInBandsWithinTheMemoryAllowed) {
    const Picture source = pattern(173, 131, true);
    for (const bool gif : {false, true}) {
        const char* name = gif ? "interlaced.gif" : "interlaced.png";
        const Picture stored = gif ? write_gif(file(name), source, true, true)
                                   : write_png(file(name), source, PngKind::Rgb8Interlaced);
        decode::Limits small;
        small.max_decoder_bytes = 16 << 10;  // 23 rows of 173 pixels: six bands
        std::vector<std::uint32_t> got(173 * 131, 0);
        int next = 0;
        const std::string error = decode::stream_rows(file(name), {}, [&](int y, const std::uint32_t* row) {
            EXPECT_EQ(y, next++) << name;
            if (y >= 0 && y < 131) std::copy(row, row + 173, &got[std::size_t(y) * 173]);
        }, small);
        ASSERT_EQ(error, "") << name;
        EXPECT_EQ(next, 131) << name;
        EXPECT_LE(difference(got, box(stored, {}, {173, 131})), 1) << name;
        small.max_decoder_bytes = 4 << 10;  // 33 bands
        EXPECT_NE(decode::stream_rows(file(name), {}, [](int, const std::uint32_t*) {}, small).find("too large"),
                  std::string::npos)
            << name;
    }
}

// A JPEG read whole into its planes gives every pixel the colour its rows give, whatever its
// chroma sampling; other pictures give no planes and no error (they are read in rows).
TEST_F(DecodeTest, JpegPlanesHoldTheColoursOfItsRows) {
    const Picture source = pattern(173, 131, true);
    struct Jpeg {
        const char* name;
        bool grey, progressive, cmyk;
        std::pair<int, int> sampling;
        bool planes;
    };
    const Jpeg cases[] = {{"420.jpg", false, false, false, {2, 2}, true},
                          {"422.jpg", false, false, false, {2, 1}, true},
                          {"444.jpg", false, false, false, {1, 1}, true},
                          {"progressive.jpg", false, true, false, {2, 2}, true},
                          {"grey.jpg", true, false, false, {1, 1}, true},
                          {"cmyk.jpg", false, false, true, {1, 1}, false}};
    for (const Jpeg& c : cases) {
        const std::string path = file(c.name);
        write_jpeg(path, source, c.grey, c.progressive, c.cmyk, c.sampling);
        std::unique_ptr<decode::PicturePlanes> planes;
        ASSERT_EQ(decode::read_planes(path, planes), "") << c.name;
        ASSERT_EQ(bool(planes), c.planes) << c.name;
        if (!planes) continue;
        ASSERT_EQ(planes->width(), 173);
        ASSERT_EQ(planes->height(), 131);
        int worst = 0;
        ASSERT_EQ(decode::stream_rows(path, {}, [&](int y, const std::uint32_t* row) {
            for (int x = 0; x < 173; ++x)
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((row[x] >> shift) & 255) -
                                                     int((planes->rgb(x, y) >> shift) & 255)));
        }), "") << c.name;
        EXPECT_EQ(worst, 0) << c.name;
        // Parts copied at once, the edges included, have the same pixels, opaque.
        for (const Rect r : {Rect{0, 0, 173, 131}, Rect{37, 21, 50, 40}, Rect{1, 2, 171, 1}}) {
            std::vector<std::uint32_t> part(std::size_t(r.width * r.height));
            planes->copy(int(r.x), int(r.y), int(r.width), int(r.height), part.data(), r.width);
            for (int y = 0; y < r.height; ++y)
                for (int x = 0; x < r.width; ++x)
                    ASSERT_EQ(part[std::size_t(y * r.width + x)], 0xff000000u | planes->rgb(int(r.x) + x, int(r.y) + y))
                        << c.name << " at " << r.x + x << "," << r.y + y;
        }
        // Planes larger than allowed are not kept.
        std::unique_ptr<decode::PicturePlanes> none;
        EXPECT_EQ(decode::read_planes(path, none, {}, planes->bytes() - 1), "") << c.name;
        EXPECT_FALSE(none) << c.name;
    }
    // A row wider than the copy takes in one go.
    write_jpeg(file("wide.jpg"), pattern(700, 9, true), false, false);
    std::unique_ptr<decode::PicturePlanes> wide;
    ASSERT_EQ(decode::read_planes(file("wide.jpg"), wide), "");
    ASSERT_TRUE(wide);
    std::vector<std::uint32_t> row(700);
    for (int y = 0; y < 9; ++y) {
        wide->copy(0, y, 700, 1, row.data(), 700);
        for (int x = 0; x < 700; ++x) ASSERT_EQ(row[std::size_t(x)], 0xff000000u | wide->rgb(x, y)) << x << "," << y;
    }
    write_png(file("p.png"), source, PngKind::Rgb8);
    std::unique_ptr<decode::PicturePlanes> planes;
    EXPECT_EQ(decode::read_planes(file("p.png"), planes), "");
    EXPECT_FALSE(planes);
    const std::vector<unsigned char> whole = read_bytes(file("420.jpg"));
    write_bytes(file("cut.jpg"), {whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)});
    EXPECT_NE(decode::read_planes(file("cut.jpg"), planes), "");
    EXPECT_FALSE(planes);
}

// The PNG the batch writes its overlays in reads back as the very pixels, opaque.
TEST_F(DecodeTest, WrittenPngReadsBackAsItsPixels) {
    const Picture source = pattern(37, 5, false);
    const std::string png = decode::encode_png_rgb(source.argb, 37, 5);
    ASSERT_FALSE(png.empty());
    write_bytes(file("written.png"), {png.begin(), png.end()});
    int rows = 0;
    ASSERT_EQ(decode::stream_rows(file("written.png"), {}, [&](int y, const std::uint32_t* row) {
        for (int x = 0; x < 37; ++x) ASSERT_EQ(row[x], 0xff000000u | source.at(x, y)) << x << "," << y;
        ++rows;
    }), "");
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(decode::encode_png_rgb(source.argb, 38, 5).empty()) << "fewer pixels than the size asks";
}

// Planes read one after another, some still held while the next is read, each hold their own
// picture's colours (the memory of planes let go is used again).
TEST_F(DecodeTest, PlanesReadWhileOthersAreHeldHoldTheirOwnColours) {
    const Picture first = pattern(173, 131, false), second = posterized(pattern(173, 131, false), 3);
    write_jpeg(file("first.jpg"), first, false, false);
    write_jpeg(file("second.jpg"), second, false, false, false, {1, 1});
    const auto same_as_rows = [&](const std::string& name, const decode::PicturePlanes& planes) {
        int worst = 0;
        EXPECT_EQ(decode::stream_rows(file(name), {}, [&](int y, const std::uint32_t* row) {
            for (int x = 0; x < 173; ++x) worst = std::max(worst, int((row[x] & 0xffffff) != planes.rgb(x, y)));
        }), "");
        return worst == 0;
    };
    std::unique_ptr<decode::PicturePlanes> a, b, c;
    ASSERT_EQ(decode::read_planes(file("first.jpg"), a), "");
    ASSERT_EQ(decode::read_planes(file("second.jpg"), b), "");
    ASSERT_TRUE(a && b);
    a.reset();  // its memory is kept, and large enough for the first picture again
    ASSERT_EQ(decode::read_planes(file("first.jpg"), c), "");
    ASSERT_TRUE(c);
    EXPECT_TRUE(same_as_rows("second.jpg", *b));
    EXPECT_TRUE(same_as_rows("first.jpg", *c));
    b.reset();  // the larger block (4:4:4) is kept now, and taken by a smaller one
    ASSERT_EQ(decode::read_planes(file("first.jpg"), a), "");
    ASSERT_TRUE(a);
    EXPECT_TRUE(same_as_rows("first.jpg", *a));
    EXPECT_TRUE(same_as_rows("first.jpg", *c));
}

// Colours kept in tiles are the planes' own, enlarged as asked, across tile edges and the
// picture's; the tiles held stay within their bound, and a part already made is not made again.
TEST_F(DecodeTest, PlaneColoursKeptInTilesAreThePlanesColoursEnlargedAsAsked) {
    write_jpeg(file("tiles.jpg"), pattern(173, 131, true), false, false);
    std::unique_ptr<decode::PicturePlanes> read;
    ASSERT_EQ(decode::read_planes(file("tiles.jpg"), read), "");
    ASSERT_TRUE(read);
    const std::shared_ptr<const decode::PicturePlanes> planes(std::move(read));
    decode::RgbTiles tiles(planes, 4);
    struct Case {
        Rect r;
        int repeat;
    };
    const Case cases[] = {{{37, 21, 41, 33}, 4}, {{60, 60, 10, 10}, 4},  {{130, 100, 43, 31}, 4},
                          {{0, 0, 173, 131}, 1}, {{1, 2, 171, 1}, 3},     {{64, 64, 1, 1}, 4}};
    for (const Case& c : cases) {
        const Rect r = c.r;
        const int stride = c.repeat * int(r.width) + 3;  // wider than the part: the rest stays
        std::vector<std::uint32_t> out(std::size_t(stride * c.repeat * r.height), 7u);
        tiles.copy(int(r.x), int(r.y), int(r.width), int(r.height), out.data(), stride, c.repeat);
        for (int y = 0; y < c.repeat * r.height; ++y)
            for (int x = 0; x < stride; ++x)
                ASSERT_EQ(out[std::size_t(y * stride + x)],
                          x < c.repeat * r.width ? 0xff000000u | planes->rgb(int(r.x) + x / c.repeat, int(r.y) + y / c.repeat) : 7u)
                    << r.x << "," << r.y << " x" << c.repeat << ": at " << x << "," << y;
        EXPECT_LE(tiles.tiles_held(), 4u);
    }
    std::vector<std::uint32_t> out(16 * 16);
    tiles.copy(10, 10, 16, 16, out.data(), 16);
    const std::size_t made = tiles.tiles_made();
    tiles.copy(12, 11, 16, 16, out.data(), 16);
    EXPECT_EQ(tiles.tiles_made(), made);
}

TEST_F(DecodeTest, CutAndDamagedFilesOfEveryKindAreRefused) {
    const Picture source = pattern(120, 90);
    for (const Case& c : every_kind()) {
        const std::string path = file(c.name);
        c.write(path, source);
        const std::vector<unsigned char> whole = read_bytes(path);
        const std::vector<std::vector<unsigned char>> damaged = {
            {whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)},  // cut in the data
            {whole.begin(), whole.begin() + 20},                                // cut in the header
        };
        for (const auto& bytes : damaged) {
            const std::string cut = file("cut-" + c.name);
            write_bytes(cut, bytes);
            const decode::Header h = decode::read_header(cut);
            const Decoded d = run(cut, {}, {60, 45});
            EXPECT_TRUE(!h.error.empty() || !d.error.empty()) << c.name << " cut at " << bytes.size();
        }
    }
}

TEST_F(DecodeTest, BrokenRunLengthBitmapsAreRefused) {
    const std::string path = file("rle.bmp");
    write_bmp(path, pattern(64, 40), BmpKind::Rle8);
    const std::vector<unsigned char> whole = read_bytes(path);
    std::vector<unsigned char> no_end(whole.begin(), whole.end() - 2);  // without its end-of-bitmap code
    std::vector<unsigned char> long_run = whole;
    long_run[std::size_t(whole[10] | whole[11] << 8)] = 200;  // the first run passes the row's end
    for (const auto& bytes : {no_end, long_run}) {
        write_bytes(file("broken.bmp"), bytes);
        EXPECT_NE(run(file("broken.bmp"), {}, {32, 20}).error, "");
    }
}

// A TIFF of JPEG strips (16 rows each) whose second strip has damaged entropy-coded data:
// libjpeg only warns of it and goes on, so the damage must still refuse the picture.
TEST_F(DecodeTest, ADamagedJpegInsideATiffIsRefused) {
    const Picture p = pattern(96, 64);
    const std::string path = file("jpeg.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<unsigned char> row(std::size_t(p.width) * 3);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.at(x, y);
            row[std::size_t(x) * 3] = std::uint8_t(v >> 16), row[std::size_t(x) * 3 + 1] = std::uint8_t(v >> 8),
                                 row[std::size_t(x) * 3 + 2] = std::uint8_t(v);
        }
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0), 1);
    }
    TIFFClose(tif);
    ASSERT_EQ(run(path, {}, {48, 32}).error, "");
    tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
    const std::uint64_t at = offsets[1], n = counts[1];
    TIFFClose(tif);
    std::vector<unsigned char> bytes = read_bytes(path);
    // Past the strip's own headers (about 150 bytes with its tables), into its coded data.
    for (std::uint64_t i = at + n / 2; i < at + n - 4; i += 3) bytes[i] = 0xff, bytes[i + 1] = 0xd9;
    write_bytes(path, bytes);
    const std::string error = run(path, {}, {48, 32}).error;
    EXPECT_NE(error, "");
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// A TIFF whose file is less than a thousandth of the samples it declares (an LZW bomb) is refused
// from its header, before any strip is decoded; a real picture of the same size is not.
TEST_F(DecodeTest, ATiffDeclaringAThousandTimesItsSizeIsRefusedFromItsHeader) {
    const std::string path = file("bomb.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 30000);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 20000);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 20000);
    std::vector<unsigned char> zeros(30000, 0);
    // A few rows of zeros: the strip's LZW data is a few hundred bytes for 600 MB declared.
    for (std::uint32_t y = 0; y < 64; ++y) ASSERT_EQ(TIFFWriteScanline(tif, zeros.data(), y, 0), 1);
    TIFFClose(tif);
    const decode::Header h = decode::read_header(path);
    EXPECT_NE(h.error.find("30000 x 20000 pixels, 572 MB of samples"), std::string::npos) << h.error;
    EXPECT_NE(run(path, {}, {300, 200}).error.find("made to exhaust"), std::string::npos);
    // An ordinary picture is read as before.
    write_tiff(file("plain.tif"), pattern(120, 90), TiffKind::LzwOneStrip);
    EXPECT_EQ(decode::read_header(file("plain.tif")).error, "");
}

// The pixels in a JPEG's frame header, patched to declare another size.
std::vector<unsigned char> jpeg_declaring(std::vector<unsigned char> b, int width, int height) {
    for (std::size_t i = 2; i + 8 < b.size(); ++i)
        if (b[i] == 0xff && (b[i + 1] == 0xc0 || b[i + 1] == 0xc2)) {
            b[i + 5] = std::uint8_t(height >> 8), b[i + 6] = std::uint8_t(height);
            b[i + 7] = std::uint8_t(width >> 8), b[i + 8] = std::uint8_t(width);
            break;
        }
    return b;
}

// Runs f in a child process whose address space is capped at `megabytes` (skipped under
// AddressSanitizer, which needs far more address space than it uses): a decode that allocated
// from a declared size would fail to allocate and the child would die.
bool within_memory(int megabytes, const std::function<bool()>& f) {
#if defined(__SANITIZE_ADDRESS__)
    (void)megabytes;
    return f();
#else
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{rlim_t(megabytes) << 20, rlim_t(megabytes) << 20};
        setrlimit(RLIMIT_AS, &limit);
        _exit(f() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// The address space this process has mapped now, in megabytes.
long mapped_megabytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    if (f) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * sysconf(_SC_PAGESIZE) / (1 << 20);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Runs f in a child whose address space may grow by `megabytes` only, and tells how the child
// ended: 0 when f held, 1 when it did not, -signal when the child was killed (an abort on a
// failed allocation).
int in_child_with_room(int megabytes, const std::function<bool()>& f) {
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t cap = rlim_t(mapped_megabytes() + megabytes) << 20;
        rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        _exit(f() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// An interlaced picture comes in passes, yet needs no more memory than a plain one: a few rows
// and two bytes a target pixel beside the output (it needed 36 bytes a target pixel).
TEST_F(DecodeTest, InterlacedPicturesAreDecodedWithinThePlainBound) {
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits do not hold under AddressSanitizer";
    const Picture source = pattern(1600, 1200, true);
    write_png(file("interlaced.png"), source, PngKind::Rgb8Interlaced);
    write_png(file("plain.png"), source, PngKind::Rgb8);
    write_gif(file("interlaced.gif"), source, true, true);
    write_gif(file("plain.gif"), source, false, true);
    for (const auto& [interlaced, plain] : {std::pair{"interlaced.png", "plain.png"}, {"interlaced.gif", "plain.gif"}})
        for (const Size target : {Size{1600, 1200}, Size{700, 500}}) {
            const Decoded want = run(file(plain), {}, target);
            ASSERT_EQ(want.error, "") << plain;
            std::vector<std::uint32_t> got(want.pixels.size(), 0);
            EXPECT_EQ(in_child_with_room(2 * 1600 * 1200 / 1000000 + 4, [&] {
                          const std::string error =
                              decode::decode(file(interlaced), {}, target, got.data(), target.width);
                          return error.empty() && difference(got, want.pixels) <= 1;
                      }),
                      0)
                << interlaced << " at " << target.width << "x" << target.height;
        }
}

// A failed allocation anywhere in a decode is a refusal with a message, never the end of the
// program: an enlargement of an interlaced picture needs more than the room left.
TEST_F(DecodeTest, AFailedAllocationIsARefusalNotAnAbort) {
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits do not hold under AddressSanitizer";
    const std::string path = file("interlaced.png");
    write_png(path, pattern(120, 90), PngKind::Rgb8Interlaced);
    const Size huge{6000, 4500};
    std::vector<std::uint32_t> out(std::size_t(huge.width) * std::size_t(huge.height));
    const auto says_no_memory = [](const std::string& error) {
        return error.find("not enough memory") != std::string::npos;
    };
    EXPECT_EQ(in_child_with_room(16, [&] {
                  return says_no_memory(decode::decode(path, {}, huge, out.data(), huge.width));
              }),
              0);
    // With room enough the same decode succeeds.
    EXPECT_EQ(run(path, {}, {600, 450}).error, "");
}

TEST_F(DecodeTest, DeclaredSizesPastTheLimitsAreRefusedBeforeAnyAllocation) {
    const std::string small = file("small.jpg");
    write_jpeg(small, pattern(64, 48), false, true);
    const std::vector<unsigned char> jpeg = read_bytes(small);
    // 65500 x 65500 is past the pixel limit; 30000 x 30000 progressive needs a coefficient
    // buffer of some 2.5 GB, past the decoder's budget.
    const struct {
        const char* name;
        int width, height;
        const char* says;
    } bombs[] = {{"huge.jpg", 65500, 65500, "65500 x 65500"},
                 {"progressive.jpg", 30000, 30000, "30000 x 30000"}};
    for (const auto& b : bombs) {
        const std::string path = file(b.name);
        write_bytes(path, jpeg_declaring(jpeg, b.width, b.height));
        EXPECT_TRUE(within_memory(300, [&] {
            const Decoded d = run(path, {}, {800, 600});
            return d.error.find(b.says) != std::string::npos;
        })) << b.name;
    }
    // A bitmap header promising 100000 x 50000 with no pixels behind it.
    const std::string bmp = file("huge.bmp");
    write_bmp(bmp, pattern(4, 4), BmpKind::Rgb24);
    std::vector<unsigned char> b = read_bytes(bmp);
    b[18] = 0xa0, b[19] = 0x86, b[20] = 0x01;  // 100000
    b[22] = 0x50, b[23] = 0xc3;                // 50000
    write_bytes(bmp, b);
    EXPECT_TRUE(within_memory(300, [&] { return !run(bmp, {}, {800, 400}).error.empty(); }));
    decode::Limits tight;
    tight.max_pixels = 1000;
    const decode::Header h = decode::read_header(small, tight);
    EXPECT_NE(h.error.find("64 x 48"), std::string::npos) << h.error;
}

TEST_F(DecodeTest, AJpegOfTooManyScansIsStoppedAtTheLimit) {
    const std::string path = file("scans.jpg");
    write_many_scan_jpeg(path, pattern(64, 48));  // 1135 scans
    EXPECT_NE(run(path, {}, {32, 24}).error.find("more than 1000 scans"), std::string::npos);
    decode::Limits generous;
    generous.max_jpeg_scans = 2000;
    EXPECT_EQ(run(path, {}, {32, 24}, generous).error, "");
}

TEST_F(DecodeTest, DecodesThatRunPastTheirTimeAreStoppedNamingTheDeclaredSize) {
    decode::Limits instant;
    instant.max_seconds = 1e-9;
    instant.seconds_per_file_megabyte = 0;
    for (const Case& c : every_kind()) {
        const std::string path = file(c.name);
        c.write(path, pattern(120, 90));
        EXPECT_NE(run(path, {}, {60, 45}, instant).error.find("120 x 90 pixels was still not decoded"),
                  std::string::npos)
            << c.name;
    }
    // Small files declaring pictures that take long to decode, stopped in their first rows.
    write_png_bomb(file("bomb.png"), 30000, 20000);
    write_gif_bomb(file("bomb.gif"), 30000, 20000);
    decode::Limits quick;
    quick.max_seconds = 0.05;
    for (const char* name : {"bomb.png", "bomb.gif"}) {
        EXPECT_NE(run(file(name), {}, {600, 400}, quick).error.find("30000 x 20000"), std::string::npos)
            << name;
        EXPECT_EQ(decode::read_header(file(name)).error, "") << name;
    }
}

// The time a visitor spends on the rows it is handed (a trace sorting their pixels) is not the
// decoding's: rows streamed to a slow visitor all arrive under a limit that stops a slow decode.
TEST_F(DecodeTest, AVisitorsOwnTimeDoesNotCountAgainstTheDecode) {
    const std::string path = file("rows.png");
    write_png(path, pattern(200, 120), PngKind::Rgb8);
    decode::Limits quick;
    quick.max_seconds = 0.05;
    int rows = 0;
    const auto busy = [&](int, const std::uint32_t*) {
        ++rows;
        timespec start{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        for (timespec now = start; (now.tv_sec - start.tv_sec) * 1e9 + (now.tv_nsec - start.tv_nsec) < 2e6;)
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);  // 2 ms of work a row, 0.24 s in all
    };
    EXPECT_EQ(decode::stream_rows(path, {}, busy, quick), "");
    EXPECT_EQ(rows, 120);
}

TEST_F(DecodeTest, FilesThatAreNoPictureFilesSayWhy) {
    const std::string fifo = file("pipe.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = file("locked.png");
    write_png(locked, pattern(8, 8), PngKind::Rgb8);
    chmod(locked.c_str(), 0);
    const bool root = geteuid() == 0;  // root reads any file
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {file("absent.jpg"), "does not exist"},
        {dir, "folder"},
        {fifo, "pipe"},
        {root ? file("absent.jpg") : locked, root ? "does not exist" : "permission"},
    };
    for (const auto& c : cases)
        EXPECT_NE(decode::read_header(c.path).error.find(c.says), std::string::npos)
            << c.path << ": " << decode::read_header(c.path).error;
}

TEST_F(DecodeTest, RegionsAreReadOnlyWhileTheFileIsTheOneLoaded) {
    const std::string path = file("picture.png");
    const Picture p = write_png(path, pattern(100, 80), PngKind::Rgb8);
    decode::RegionReader reader(path);
    const Rect part{10, 20, 30, 20};
    const auto read = [&](Rect region, std::vector<std::uint32_t>& got) {
        got.assign(std::size_t(region.width * region.height), 0);
        return reader.stream(region, [&](int y, const std::uint32_t* row) {
            if (y >= 0 && y < region.height) std::copy(row, row + region.width, &got[std::size_t(y * region.width)]);
        });
    };
    std::vector<std::uint32_t> got;
    ASSERT_EQ(read(part, got), "");
    EXPECT_LE(difference(got, box(p, part, {30, 20})), 1);
    // Another picture in its place is not read, gone or written anew.
    std::filesystem::remove(path);
    EXPECT_NE(read(part, got), "");
    write_png(path, pattern(60, 60), PngKind::Grey8);
    EXPECT_NE(read({0, 0, 5, 5}, got), "");
}

}  // namespace
}  // namespace kurvex::testing
