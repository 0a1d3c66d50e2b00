#pragma once
// Small pictures written by the tests with each format's own encoder (BMP by hand), from one
// pixel pattern, with the pixels each file holds as the decoders should see them.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kurvex::testing {

// 0xAARRGGBB, straight (not premultiplied) alpha.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t at(int x, int y) const {
        return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// A pattern with smooth gradients, sharp edges and (when alpha is set) varying transparency.
Picture pattern(int width, int height, bool alpha = false);
// The same pattern reduced to grey (the luma the writers store), or to n palette levels.
Picture grey(const Picture& p);
Picture posterized(const Picture& p, int levels);

// Each writer returns the pixels as stored in the file (e.g. after reduction to grey).
enum class PngKind { Grey8, Grey16, Rgb8, Rgb16, Palette4, Rgba8, GreyAlpha8, Rgb8Interlaced };
Picture write_png(const std::string& path, const Picture& p, PngKind kind);

enum class TiffKind { Grey8, Rgb16, Palette8, Cmyk8, Rgba8, TiledRgb8, Bilevel, LzwOneStrip, TiledRgb16 };
Picture write_tiff(const std::string& path, const Picture& p, TiffKind kind);

enum class BmpKind { Rgb24, Rgb24TopDown, Bitfields32, Palette8, Palette4, Bilevel, Rle8, Rgb16 };
Picture write_bmp(const std::string& path, const Picture& p, BmpKind kind);

Picture write_gif(const std::string& path, const Picture& p, bool interlaced, bool transparent);
// Netpbm by hand: P1 and P4 bitmaps (dark pixels black), P2 and P5 grey maps, P3 and P6 pixel
// maps; maxval other than 255 scales the samples (P5 and P6 of more than 255 take two bytes).
Picture write_pnm(const std::string& path, const Picture& p, int kind, int maxval = 255);
Picture write_webp(const std::string& path, const Picture& p);  // lossless
// Small files that declare large pictures: a 1-bit PNG of zeros; a GIF whose screen is the size
// given around a frame of one pixel.
void write_png_bomb(const std::string& path, int width, int height);
void write_gif_bomb(const std::string& path, int width, int height);
// Lossy, alpha kept: the stored pixels are what libwebp decodes at full size.
Picture write_lossy_webp(const std::string& path, const Picture& p);
// Lossless, with a colour profile of the given size between the header and the picture.
Picture write_webp_with_profile(const std::string& path, const Picture& p, std::size_t profile_bytes);
// JPEG is lossy: the stored pixels are what libjpeg decodes at full size.
// luma_sampling: the luma's sampling factors across and down (chroma has 1 and 1), so {2, 2} is
// 4:2:0, {2, 1} 4:2:2 and {1, 1} 4:4:4.
Picture write_jpeg(const std::string& path, const Picture& p, bool grey, bool progressive, bool cmyk = false,
                   std::pair<int, int> luma_sampling = {2, 2});

// Pictures of any size, written row by row and never whole in memory: row(y, rgb) fills row y
// with `width` RGB byte triplets. A JPEG at `quality`; a PNG at zlib `level`, with interlaced an
// Adam7 one, for which every row is asked for once in each of the seven passes.
using RgbRows = std::function<void(int y, unsigned char* rgb)>;
void write_jpeg_rows(const std::string& path, int width, int height, int quality, const RgbRows& row);
void write_png_rows(const std::string& path, int width, int height, int level, const RgbRows& row,
                    bool interlaced = false);

// A valid progressive JPEG of 1135 scans: each of the 63 AC bands of each of three components sent
// one bit-plane group at a time.
void write_many_scan_jpeg(const std::string& path, const Picture& p);

std::vector<unsigned char> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace kurvex::testing
