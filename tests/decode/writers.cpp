/*
 * Writes test pictures as PNG, TIFF, BMP, GIF, WebP, JPEG and PNM, using libpng, libtiff, giflib,
 * libwebp and libjpeg or building the bytes by hand. Each writer returns the pixels a correct
 * decoder should produce. pattern builds the source gradient. grey and posterized reduce it to fit
 * a format's colour model, and palette_index and palette_colour map posterized colours to and from
 * a palette of levels cubed entries. Most writers copy the source, convert it, write it and return
 * the converted copy, while write_lossy_webp and write_jpeg decode their own output so the
 * expected pixels match the codec. Further helpers write pictures from row callbacks, files that
 * declare a huge size, and raw bytes.
 */
#include "decode/writers.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace kurvex::testing {

namespace {
// Packs four channels into one 0xAARRGGBB word; nothing is masked, so a channel above 255 would
// spill into the next field.
std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
std::uint32_t A(std::uint32_t v) {
    return v >> 24;
}
std::uint32_t R(std::uint32_t v) {
    return (v >> 16) & 0xff;
}
std::uint32_t G(std::uint32_t v) {
    return (v >> 8) & 0xff;
}
std::uint32_t B(std::uint32_t v) {
    return v & 0xff;
}
// Integer luma with weights 77, 150 and 29, which sum to 256, rounded by adding 128 before the
// shift; pure red 255 gives (19635 + 128) >> 8 = 77, and white gives 255.
std::uint32_t luma(std::uint32_t v) {
    return (R(v) * 77 + G(v) * 150 + B(v) * 29 + 128) >> 8;
}
}  // namespace

// Builds a width-by-height gradient row by row: red rises left to right from 0 to 255, green rises
// top to bottom, blue alternates between 200 and 30 in 7-by-5 cells, and alpha is (x + 2y) mod 256
// when asked for, else opaque.
Picture pattern(int width, int height, bool alpha) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // max(1, width - 1) keeps a one-pixel-wide picture from dividing by zero; for width
            // 120, x = 119 gives 119 * 255 / 119 = 255.
            const std::uint32_t r = std::uint32_t(x * 255 / std::max(1, width - 1));
            const std::uint32_t g = std::uint32_t(y * 255 / std::max(1, height - 1));
            const std::uint32_t b = ((x / 7 + y / 5) % 2) ? 200 : 30;
            const std::uint32_t a = alpha ? std::uint32_t((x + 2 * y) % 256) : 255;
            p.argb.push_back(argb(a, r, g, b));
        }
    return p;
}

// Returns a copy in which each pixel's red, green and blue become its luma while alpha is kept, so
// grey writers can store R as the one sample.
Picture grey(const Picture& p) {
    Picture g = p;
    for (auto& v : g.argb) {
        const std::uint32_t l = luma(v);
        v = argb(A(v), l, l, l);
    }
    return g;
}

// Rounds each channel to one of levels evenly spaced values and makes the pixel opaque; with 6
// levels, 100 gives (500 + 127) / 255 = 2, then 2 * 255 / 5 = 102. levels must be at least 2 or
// the divisor is zero.
Picture posterized(const Picture& p, int levels) {
    Picture q = p;
    auto level = [levels](std::uint32_t c) {
        return (c * std::uint32_t(levels - 1) + 127) / 255 * 255 / std::uint32_t(levels - 1);
    };
    for (auto& v : q.argb) v = argb(255, level(R(v)), level(G(v)), level(B(v)));
    return q;
}

namespace {
// Maps a colour to its index in a palette of levels cubed entries, red most significant;
// truncation is exact on posterized values, so with 6 levels (102, 255, 51) gives (2 * 6 + 5) * 6
// + 1 = 103.
int palette_index(std::uint32_t v, int levels) {
    auto i = [levels](std::uint32_t c) { return int(c * std::uint32_t(levels - 1) / 255); };
    return (i(R(v)) * levels + i(G(v))) * levels + i(B(v));
}
// Inverse of palette_index: splits index into its blue, green and red digits in base levels and
// scales each back to 0..255, so palette_colour(103, 6) is (102, 255, 51).
std::uint32_t palette_colour(int index, int levels) {
    const int b = index % levels, g = index / levels % levels, r = index / levels / levels;
    auto c = [levels](int i) { return std::uint32_t(i * 255 / (levels - 1)); };
    return argb(255, c(r), c(g), c(b));
}
}  // namespace

// Writes src as the PNG variant kind through libpng and returns the pixels a decoder should
// produce, after any grey conversion, posterizing or forced opacity.
Picture write_png(const std::string& path, const Picture& src, PngKind kind) {
    Picture p = src;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    int colour = PNG_COLOR_TYPE_RGB, depth = 8, interlace = PNG_INTERLACE_NONE;
    // Palette4 uses 2 levels per channel, giving the 8 colours that fit in 4-bit indices.
    const int levels = 2;
    switch (kind) {
        case PngKind::Grey8:
            colour = PNG_COLOR_TYPE_GRAY, p = grey(src);
            break;
        case PngKind::Grey16:
            colour = PNG_COLOR_TYPE_GRAY, depth = 16, p = grey(src);
            break;
        case PngKind::Rgb8:
            break;
        case PngKind::Rgb16:
            depth = 16;
            break;
        case PngKind::Palette4:
            colour = PNG_COLOR_TYPE_PALETTE, depth = 4, p = posterized(src, levels);
            break;
        case PngKind::Rgba8:
            colour = PNG_COLOR_TYPE_RGB_ALPHA;
            break;
        case PngKind::GreyAlpha8:
            colour = PNG_COLOR_TYPE_GRAY_ALPHA, p = grey(src);
            break;
        case PngKind::Rgb8Interlaced:
            interlace = PNG_INTERLACE_ADAM7;
            break;
    }
    png_set_IHDR(png, info, p.width, p.height, depth, colour, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette entries follow palette_index order, so index i written below shows as
    // palette_colour(i, 2).
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[8];
        for (int i = 0; i < 8; ++i) {
            const std::uint32_t c = palette_colour(i, levels);
            pal[i] = {png_byte(R(c)), png_byte(G(c)), png_byte(B(c))};
        }
        png_set_PLTE(png, info, pal, 8);
    }
    // Kinds without an alpha channel store no alpha, so the returned picture is made opaque to
    // match what a decoder yields.
    if (colour != PNG_COLOR_TYPE_RGB_ALPHA && colour != PNG_COLOR_TYPE_GRAY_ALPHA)
        for (auto& v : p.argb) v |= 0xff000000u;
    png_write_info(png, info);
    // Returns 7 for Adam7 and 1 otherwise; libpng takes every full row on each pass and keeps only
    // the pixels that pass needs.
    const int passes = png_set_interlace_handling(png);
    // Eight bytes per pixel covers the widest case, four 16-bit samples.
    std::vector<png_byte> row(std::size_t(p.width) * 8);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < p.height; ++y) {
            std::size_t n = 0;
            auto put = [&](std::uint32_t v) {
                // A decoder that scales such a 16-bit sample back to 8 bits gets v again.
                if (depth == 16) {
                    row[n++] = png_byte(v);  // v * 257: both bytes alike
                    row[n++] = png_byte(v);
                } else {
                    row[n++] = png_byte(v);
                }
            };
            // Clearing is needed because palette pixels are ORed into their nibbles rather than
            // assigned.
            std::memset(row.data(), 0, row.size());
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t v = p.at(x, y);
                switch (colour) {
                    case PNG_COLOR_TYPE_GRAY:
                        put(R(v));
                        break;
                    case PNG_COLOR_TYPE_GRAY_ALPHA:
                        put(R(v)), put(A(v));
                        break;
                    case PNG_COLOR_TYPE_RGB:
                        put(R(v)), put(G(v)), put(B(v));
                        break;
                    case PNG_COLOR_TYPE_RGB_ALPHA:
                        put(R(v)), put(G(v)), put(B(v)), put(A(v));
                        break;
                    default:
                        // Palette pixels go two to a byte, even x in the high nibble; x = 5 lands
                        // in the low nibble of byte 2.
                        row[std::size_t(x / 2)] |= png_byte(palette_index(v, levels) << (x % 2 ? 0 : 4));
                }
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return p;
}

// Writes src as the TIFF variant kind through libtiff, strip by strip or tile by tile, and returns
// the expected decoded pixels.
Picture write_tiff(const std::string& path, const Picture& src, TiffKind kind) {
    Picture p = src;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    std::uint16_t photometric = PHOTOMETRIC_RGB, samples = 3, bits = 8;
    const bool tiled = kind == TiffKind::TiledRgb8 || kind == TiffKind::TiledRgb16;
    switch (kind) {
        case TiffKind::Grey8:
            photometric = PHOTOMETRIC_MINISBLACK, samples = 1, p = grey(src);
            break;
        case TiffKind::Rgb16:
        case TiffKind::TiledRgb16:
            bits = 16;
            break;
        case TiffKind::Palette8:
            // Palette8 uses the 6-level cube, which fills 216 of the 256 colour-map entries.
            photometric = PHOTOMETRIC_PALETTE, samples = 1, p = posterized(src, 6);
            break;
        case TiffKind::Cmyk8:
            photometric = PHOTOMETRIC_SEPARATED, samples = 4;
            break;
        case TiffKind::Rgba8:
            samples = 4;
            break;
        case TiffKind::TiledRgb8:
        case TiffKind::LzwOneStrip:
            break;
        case TiffKind::Bilevel:
            // Bilevel thresholds luma at 128 into pure black or white and stores 1 bit per sample
            // with MinIsWhite, so a set bit is black.
            photometric = PHOTOMETRIC_MINISWHITE, samples = 1, bits = 1;
            p = grey(src);
            for (auto& v : p.argb) v = R(v) < 128 ? 0xff000000u : 0xffffffffu;
            break;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Only Rgba8 declares an unassociated alpha sample; every other kind drops alpha, so its
    // returned picture is made opaque.
    if (kind == TiffKind::Rgba8) {
        std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    } else {
        for (auto& v : p.argb) v |= 0xff000000u;
    }
    if (kind == TiffKind::Cmyk8) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    // The colour map holds 16-bit tables of 256 entries each, red first, then green, then blue;
    // scaling by 257 turns 255 into 65535, and unused entries stay 0.
    std::vector<std::uint16_t> map(256 * 3, 0);
    if (kind == TiffKind::Palette8) {
        for (int i = 0; i < 216; ++i) {
            const std::uint32_t c = palette_colour(i, 6);
            map[i] = std::uint16_t(R(c) * 257), map[256 + i] = std::uint16_t(G(c) * 257),
            map[512 + i] = std::uint16_t(B(c) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
    }
    TIFFSetField(tif, TIFFTAG_COMPRESSION,
                 kind == TiffKind::LzwOneStrip ? COMPRESSION_LZW : COMPRESSION_NONE);
    const int tile = 16;
    if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
    } else {
        // Strips of 7 rows leave a short last strip (90 rows give 12 full strips and one of 6),
        // while LzwOneStrip puts every row into one compressed strip.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kind == TiffKind::LzwOneStrip ? p.height : 7);
    }
    // The samples of one pixel as the file stores them.
    auto samples_of = [&](std::uint32_t v, std::vector<std::uint16_t>& out) {
        switch (kind) {
            case TiffKind::Grey8:
            case TiffKind::Bilevel:
                out = {std::uint16_t(R(v))};
                break;
            case TiffKind::Palette8:
                out = {std::uint16_t(palette_index(v, 6))};
                break;
            case TiffKind::Cmyk8: {
                // Inks with some black: red = (255 - c) * (255 - k) / 255.
                const std::uint32_t k = 51;
                // The inks are the complements of the channels; the constant black is applied to
                // the returned picture once the file is closed.
                out = {std::uint16_t(255 - R(v)), std::uint16_t(255 - G(v)), std::uint16_t(255 - B(v)),
                       std::uint16_t(k)};
                break;
            }
            case TiffKind::Rgba8:
                out = {std::uint16_t(R(v)), std::uint16_t(G(v)), std::uint16_t(B(v)), std::uint16_t(A(v))};
                break;
            default:
                out = {std::uint16_t(R(v)), std::uint16_t(G(v)), std::uint16_t(B(v))};
        }
    };
    // Packs n pixels of row y, starting at column x0, as consecutive samples of bits each. Pixels
    // past the right or bottom edge, which fill partial tiles, are written as the samples of 0.
    // The buffer allows 2 bytes per sample plus 8 spare and starts zeroed, which the 1-bit case
    // relies on because it only ever sets bits.
    auto pack_row = [&](int y, int x0, int n, std::vector<unsigned char>& bytes) {
        std::vector<std::uint16_t> s;
        bytes.assign(std::size_t(n) * samples * 2 + 8, 0);
        std::size_t bit = 0;
        for (int x = x0; x < x0 + n; ++x) {
            samples_of(x < p.width && y < p.height ? p.at(x, y) : 0, s);
            for (std::uint16_t v : s) {
                if (bits == 16) {
                    // 16-bit samples are v * 257, stored in the host's byte order by memcpy.
                    const std::uint16_t w = std::uint16_t(v * 257);
                    std::memcpy(&bytes[bit / 8], &w, 2);
                } else if (bits == 8) {
                    bytes[bit / 8] = std::uint8_t(v);
                } else if (v == 0) {  // bilevel, white is 0
                    bytes[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
                }
                bit += bits;
            }
        }
    };
    std::vector<unsigned char> bytes;
    if (tiled) {
        // 16-by-16 tiles cover the picture, with padding at the right and bottom edges; a width of
        // 120 needs 8 tile columns, and the last holds 8 real columns.
        for (int ty = 0; ty < p.height; ty += tile)
            for (int tx = 0; tx < p.width; tx += tile) {
                std::vector<unsigned char> buf;
                for (int r = 0; r < tile; ++r) {
                    pack_row(ty + r, tx, tile, bytes);
                    // Each tile row takes exactly tile * samples * bits / 8 bytes, e.g. 16 * 3 *
                    // 16 / 8 = 96 for TiledRgb16, dropping pack_row's spare bytes.
                    buf.insert(buf.end(), bytes.begin(),
                               bytes.begin() + std::ptrdiff_t(tile * samples * bits / 8));
                }
                TIFFWriteTile(tif, buf.data(), std::uint32_t(tx), std::uint32_t(ty), 0, 0);
            }
    } else {
        for (int y = 0; y < p.height; ++y) {
            pack_row(y, 0, p.width, bytes);
            TIFFWriteScanline(tif, bytes.data(), std::uint32_t(y), 0);
        }
    }
    TIFFClose(tif);
    // Same black as the stored ink: each channel is scaled by (255 - 51) / 255, so a channel of
    // 255 reads back as 204.
    if (kind == TiffKind::Cmyk8)
        for (auto& v : p.argb) v = argb(255, R(v) * 204 / 255, G(v) * 204 / 255, B(v) * 204 / 255);
    return p;
}

namespace {
// Little-endian stores, as the BMP headers and the 16- and 32-bit pixels use.
void put16(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
}  // namespace

// Builds a BMP file in memory byte by byte and returns the expected decoded pixels; no kind stores
// alpha, so every pixel is made opaque first.
Picture write_bmp(const std::string& path, const Picture& src, BmpKind kind) {
    Picture p = src;
    for (auto& v : p.argb) v |= 0xff000000u;
    int bits = 24, levels = 0;
    std::uint32_t compression = 0;
    bool top_down = false;
    switch (kind) {
        case BmpKind::Rgb24:
            break;
        case BmpKind::Rgb24TopDown:
            top_down = true;
            break;
        case BmpKind::Bitfields32:
            bits = 32, compression = 3;
            break;
        case BmpKind::Palette8:
            bits = 8, levels = 6;
            break;
        case BmpKind::Palette4:
            bits = 4, levels = 2;
            break;
        case BmpKind::Bilevel:
            bits = 1;
            break;
        case BmpKind::Rle8:
            bits = 8, levels = 6, compression = 1;
            break;
        case BmpKind::Rgb16:
            bits = 16;
            break;
    }
    if (levels) p = posterized(p, levels);
    if (kind == BmpKind::Bilevel) {
        p = grey(p);
        for (auto& v : p.argb) v = R(v) < 128 ? 0xff000000u : 0xffffffffu;
    }
    // Rgb16 keeps 5 bits per channel and expands them back with rounding: 200 >> 3 is 25, and (25
    // * 255 + 15) / 31 = 206.
    if (kind == BmpKind::Rgb16)
        for (auto& v : p.argb) {
            auto five = [](std::uint32_t c) { return ((c >> 3) * 255 + 15) / 31; };
            v = argb(255, five(R(v)), five(G(v)), five(B(v)));
        }
    // Palettes have levels cubed entries for posterized kinds (216 or 8) and 2 for bilevel; the
    // 16-, 24- and 32-bit kinds have none.
    const int colours = bits <= 8 ? (levels ? levels * levels * levels : 2) : 0;
    const std::size_t masks = compression == 3 ? 12 : 0;
    // Pixel data starts after the 14-byte file header, the 40-byte info header, the three 4-byte
    // bitfield masks when used, and 4 bytes per palette entry.
    const std::size_t offset = 14 + 40 + masks + std::size_t(colours) * 4;
    // Rows are padded to a multiple of 4 bytes: 120 pixels at 24 bits are 2880 bits, (2880 + 31) /
    // 32 = 90 words, so 360 bytes.
    const std::size_t stride = std::size_t((p.width * bits + 31) / 32) * 4;
    std::vector<unsigned char> data;
    for (int i = 0; i < p.height; ++i) {
        // Rows go bottom-up unless top_down, which the header marks with a negative height.
        const int y = top_down ? i : p.height - 1 - i;
        // RLE8 in encoded mode: each pair is a count and a palette index, 0 0 ends a line, and the
        // final 0 1 appended after the loop ends the bitmap.
        if (compression == 1) {
            // Runs of one index, at most 255 long, then the end of the line.
            for (int x = 0; x < p.width;) {
                const int index = palette_index(p.at(x, y), levels);
                int n = 1;
                while (x + n < p.width && n < 255 && palette_index(p.at(x + n, y), levels) == index) ++n;
                data.push_back(std::uint8_t(n));
                data.push_back(std::uint8_t(index));
                x += n;
            }
            data.push_back(0), data.push_back(0);
            continue;
        }
        std::vector<unsigned char> row(stride, 0);
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.at(x, y);
            switch (bits) {
                case 1:
                    // A set bit selects palette entry 1, white; dark pixels leave the bit clear
                    // for entry 0, black.
                    if (R(v)) row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
                    break;
                case 4:
                    row[std::size_t(x / 2)] |= std::uint8_t(palette_index(v, levels) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[std::size_t(x)] = std::uint8_t(palette_index(v, levels));
                    break;
                case 16:
                    put16(row, std::size_t(x) * 2, ((R(v) >> 3) << 10) | ((G(v) >> 3) << 5) | (B(v) >> 3));
                    break;
                case 24:
                    row[std::size_t(x) * 3] = std::uint8_t(B(v)),
                                         row[std::size_t(x) * 3 + 1] = std::uint8_t(G(v)),
                                         row[std::size_t(x) * 3 + 2] = std::uint8_t(R(v));
                    break;
                // Bitfields32 puts blue, green and red in the top three bytes of the little-endian
                // word, matching the masks written at offsets 54, 58 and 62; the low byte stays 0.
                default:
                    put32(row, std::size_t(x) * 4, (B(v) << 24) | (G(v) << 16) | (R(v) << 8));  // masks below
            }
        }
        data.insert(data.end(), row.begin(), row.end());
    }
    if (compression == 1) data.push_back(0), data.push_back(1);
    std::vector<unsigned char> b(offset, 0);
    b[0] = 'B', b[1] = 'M';
    // File size goes at offset 2 and the pixel offset at 10; the info header follows at 14 with
    // its size 40, then width, height, one plane, bit count, compression, data size and, at 46,
    // the palette count.
    put32(b, 2, std::uint32_t(offset + data.size()));
    put32(b, 10, std::uint32_t(offset));
    put32(b, 14, 40);
    put32(b, 18, std::uint32_t(p.width));
    put32(b, 22, std::uint32_t(top_down ? -p.height : p.height));
    put16(b, 26, 1);
    put16(b, 28, std::uint32_t(bits));
    put32(b, 30, compression);
    put32(b, 34, std::uint32_t(data.size()));
    put32(b, 46, std::uint32_t(colours));
    // Red, green and blue masks in that order, matching the layout of the 32-bit words above.
    if (compression == 3) put32(b, 54, 0x0000ff00), put32(b, 58, 0x00ff0000), put32(b, 62, 0xff000000);
    for (int i = 0; i < colours; ++i) {
        // Palette entries are stored as B, G, R and a zero byte, which the low 24 bits of an ARGB
        // word give directly in little-endian order.
        const std::uint32_t c = levels ? palette_colour(i, levels) : (i ? 0xffffffffu : 0xff000000u);
        put32(b, 14 + 40 + masks + std::size_t(i) * 4, c & 0xffffff);
    }
    b.insert(b.end(), data.begin(), data.end());
    write_bytes(path, b);
    return p;
}

// Writes a GIF of src posterized to the 6-level cube, optionally interlaced and with black as the
// transparent colour, and returns the expected pixels.
Picture write_gif(const std::string& path, const Picture& src, bool interlaced, bool transparent) {
    Picture p = posterized(src, 6);
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[256] = {};
    for (int i = 0; i < 216; ++i) {
        const std::uint32_t c = palette_colour(i, 6);
        colours[i] = {GifByteType(R(c)), GifByteType(G(c)), GifByteType(B(c))};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // Requests the GIF89 version, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    // Colour resolution 8 and background index 0; the 216-colour cube is padded to 256 entries
    // with black.
    EGifPutScreenDesc(gif, p.width, p.height, 8, 0, map);
    if (transparent) {
        // Index 0 (black) is transparent.
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = 0;
        GifByteType ext[4];
        const std::size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
        // Pixels that map to index 0 read back as transparent, so they become 0 in the returned
        // picture, alpha included.
        for (auto& v : p.argb)
            if ((v & 0xffffff) == 0) v = 0;
    }
    EGifPutImageDesc(gif, 0, 0, p.width, p.height, interlaced, nullptr);
    std::vector<int> order;
    if (interlaced) {
        // GIF interlacing stores rows in four passes: every 8th from 0, every 8th from 4, every
        // 4th from 2, every 2nd from 1; for 10 rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < p.height; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < p.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(std::size_t(p.width));
    // Indices come from an unmodified posterized copy, since p now holds transparent zeros.
    const Picture opaque = posterized(src, 6);
    for (int y : order) {
        for (int x = 0; x < p.width; ++x)
            line[std::size_t(x)] = GifPixelType(palette_index(opaque.at(x, y), 6));
        EGifPutLine(gif, line.data(), p.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return p;
}

// Encodes losslessly, passing the ARGB words as BGRA bytes, the order they have in memory on a
// little-endian host; the picture is returned unchanged.
Picture write_webp(const std::string& path, const Picture& p) {
    std::uint8_t* out = nullptr;
    const std::size_t n = WebPEncodeLosslessBGRA(reinterpret_cast<const std::uint8_t*>(p.argb.data()),
                                                 p.width, p.height, p.width * 4, &out);
    write_bytes(path, std::vector<unsigned char>(out, out + n));
    WebPFree(out);
    return p;
}

// Encodes lossily at quality 90, then decodes the result into a copy so the expected pixels are
// the codec's own output rather than the source.
Picture write_lossy_webp(const std::string& path, const Picture& p) {
    std::uint8_t* out = nullptr;
    const std::size_t n = WebPEncodeBGRA(reinterpret_cast<const std::uint8_t*>(p.argb.data()), p.width,
                                         p.height, p.width * 4, 90, &out);
    write_bytes(path, std::vector<unsigned char>(out, out + n));
    Picture stored = p;
    WebPDecodeBGRAInto(out, n, reinterpret_cast<std::uint8_t*>(stored.argb.data()), stored.argb.size() * 4,
                       p.width * 4);
    WebPFree(out);
    return stored;
}

// Rewraps a lossless WebP in the extended format. A 10-byte VP8X chunk carries the colour-profile
// and alpha flags and the canvas size minus one in 24 bits each. An ICCP chunk of profile_bytes
// filler bytes follows, then the image chunk taken from the simple file.
Picture write_webp_with_profile(const std::string& path, const Picture& p, std::size_t profile_bytes) {
    write_webp(path, p);
    // The simple file begins with the 12-byte RIFF and WEBP header, which is skipped when its
    // chunk is copied below.
    const std::vector<unsigned char> simple = read_bytes(path);
    auto le = [](std::vector<unsigned char>& b, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    std::vector<unsigned char> chunks = {'V', 'P', '8', 'X'};
    le(chunks, 10, 4);
    le(chunks, 0x20 | 0x10, 4);  // a colour profile, alpha
    le(chunks, std::uint32_t(p.width - 1), 3);
    le(chunks, std::uint32_t(p.height - 1), 3);
    chunks.insert(chunks.end(), {'I', 'C', 'C', 'P'});
    le(chunks, std::uint32_t(profile_bytes), 4);
    // Chunk data is padded to an even length, so 3 profile bytes take 4.
    chunks.resize(chunks.size() + profile_bytes + profile_bytes % 2, 0x5a);
    chunks.insert(chunks.end(), simple.begin() + 12, simple.end());  // the picture's own chunk
    std::vector<unsigned char> file = {'R', 'I', 'F', 'F'};
    // The RIFF size counts the WEBP tag plus every chunk.
    le(file, std::uint32_t(chunks.size() + 4), 4);
    file.insert(file.end(), {'W', 'E', 'B', 'P'});
    file.insert(file.end(), chunks.begin(), chunks.end());
    write_bytes(path, file);
    return p;
}

// Writes a baseline or progressive JPEG at quality 95 as grey, RGB or CMYK, then decodes it with
// libjpeg and returns that decode as the expected picture.
Picture write_jpeg(const std::string& path, const Picture& src, bool grey_picture, bool progressive,
                   bool cmyk, std::pair<int, int> luma_sampling) {
    const Picture p = grey_picture ? grey(src) : src;
    {
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        jpeg_stdio_dest(&c, f);
        c.image_width = JDIMENSION(p.width);
        c.image_height = JDIMENSION(p.height);
        c.input_components = grey_picture ? 1 : cmyk ? 4 : 3;
        c.in_color_space = grey_picture ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 95, TRUE);
        if (!grey_picture && !cmyk) {
            // Only the first component's sampling factors change, setting luma subsampling
            // relative to the chroma components; grey and CMYK keep the defaults.
            c.comp_info[0].h_samp_factor = luma_sampling.first;
            c.comp_info[0].v_samp_factor = luma_sampling.second;
        }
        if (progressive) jpeg_simple_progression(&c);
        jpeg_start_compress(&c, TRUE);
        // Room for four components per pixel covers the CMYK case.
        std::vector<JSAMPLE> row(std::size_t(p.width) * 4);
        while (c.next_scanline < c.image_height) {
            const int y = int(c.next_scanline);
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t v = p.at(x, y);
                JSAMPLE* s = &row[std::size_t(x) * std::size_t(c.input_components)];
                // CMYK as Adobe writes it: inverted inks, here with no black (stored 255).
                if (grey_picture)
                    s[0] = JSAMPLE(R(v));
                else
                    s[0] = JSAMPLE(R(v)), s[1] = JSAMPLE(G(v)), s[2] = JSAMPLE(B(v));
                if (cmyk) s[3] = 255;
            }
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
    }
    // The reference: libjpeg's own decode at full size.
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    // A CMYK file is read back as CMYK and flattened below; every other file is requested as RGB,
    // which also expands a grey one to three equal channels.
    d.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&d);
    Picture out{p.width, p.height, {}};
    std::vector<JSAMPLE> row(std::size_t(p.width) * 4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
        for (int x = 0; x < p.width; ++x) {
            const JSAMPLE* s = &row[std::size_t(x) * std::size_t(d.output_components)];
            // Multiplies each stored channel by K / 255; with K stored as 255 the channels pass
            // through unchanged, and for RGB k is fixed at 255.
            const std::uint32_t k = cmyk ? s[3] : 255;
            out.argb.push_back(argb(255, s[0] * k / 255, s[1] * k / 255, s[2] * k / 255));
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return out;
}

// Writes a progressive JPEG whose scan script gives every AC coefficient of each component its own
// scans. One DC scan covers all three components. Each coefficient then gets a first scan at
// successive-approximation bit 5 and five refinement scans down to bit 0, 1 + 3 * 63 * 6 = 1135
// scans in all.
void write_many_scan_jpeg(const std::string& path, const Picture& p) {
    std::vector<jpeg_scan_info> scans;
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});  // DC of all three components
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= 63; ++k) {
            scans.push_back({1, {c, 0, 0, 0}, k, k, 0, 5});
            for (int al = 4; al >= 0; --al) scans.push_back({1, {c, 0, 0, 0}, k, k, al + 1, al});
        }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(p.width);
    c.image_height = JDIMENSION(p.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    // scan_info must stay valid until compression finishes; scans lives to the end of the
    // function, so it does.
    c.scan_info = scans.data();
    c.num_scans = int(scans.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(p.width) * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t v = p.at(x, int(c.next_scanline));
            row[std::size_t(x) * 3] = JSAMPLE(R(v)), row[std::size_t(x) * 3 + 1] = JSAMPLE(G(v)),
                                 row[std::size_t(x) * 3 + 2] = JSAMPLE(B(v));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Writes an RGB JPEG at the given quality, asking row for each line's width * 3 bytes from top to
// bottom, so no whole picture is held in memory.
void write_jpeg_rows(const std::string& path, int width, int height, int quality, const RgbRows& row) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(width), c.image_height = JDIMENSION(height), c.input_components = 3,
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> rgb(std::size_t(width) * 3);
    while (c.next_scanline < c.image_height) {
        row(int(c.next_scanline), rgb.data());
        JSAMPROW r = rgb.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Writes an 8-bit RGB PNG at the given zlib level from the row callback. Interlaced files run 7
// passes and call row again for every line in each pass, so the callback must return the same
// bytes each time.
void write_png_rows(const std::string& path, int width, int height, int level, const RgbRows& row,
                    bool interlaced) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    std::vector<unsigned char> rgb(std::size_t(width) * 3);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            row(y, rgb.data());
            png_write_row(png, rgb.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Reads the whole file; a file that cannot be opened yields an empty vector.
std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Creates or truncates the file and writes the bytes as they are.
void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes a 1-bit all-black grey PNG of the given size at compression level 9, so a huge declared
// size fits in a small file. Raising libpng's user limits lets it accept widths and heights above
// its defaults.
void write_png_bomb(const std::string& path, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // One bit per pixel, rounded up to whole bytes per row.
    std::vector<unsigned char> row(std::size_t(width + 7) / 8, 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Declares a width-by-height logical screen but stores only one 1-by-1 white image, so the file
// stays tiny whatever size it claims.
void write_gif_bomb(const std::string& path, int width, int height) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) throw std::runtime_error("cannot write " + path);
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, width, height, 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, 1, 1, false, nullptr);
    GifPixelType pixel = 1;
    EGifPutLine(gif, &pixel, 1);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

// Writes PNM kinds 1 to 6 with a comment line: 1 to 3 are text and 4 to 6 binary; 1 and 4 are
// bitmaps, 2 and 5 grey, 3 and 6 colour. Returns the picture as a decoder scaling back to 8 bits
// would see it.
Picture write_pnm(const std::string& path, const Picture& src, int kind, int maxval) {
    const bool bitmap = kind == 1 || kind == 4, text = kind <= 3, colour = kind == 3 || kind == 6;
    Picture p = colour ? src : grey(src);
    std::string out = "P" + std::to_string(kind) + "\n# written by the tests\n" + std::to_string(p.width) + " " +
                      std::to_string(p.height) + "\n";
    if (!bitmap) out += std::to_string(maxval) + "\n";
    // Scales 0..255 to 0..maxval with rounding; for maxval 1023, 200 gives (204600 + 127) / 255 =
    // 802.
    const auto sample = [maxval](std::uint32_t v) { return (v * std::uint32_t(maxval) + 127) / 255; };
    // Each text sample is followed by a space; binary samples take two bytes, high byte first,
    // when maxval exceeds 255.
    const auto put = [&](std::uint32_t s) {
        if (text) {
            out += std::to_string(s) + " ";
        } else if (maxval > 255) {
            out += char(s >> 8), out += char(s & 0xff);
        } else {
            out += char(s);
        }
    };
    for (int y = 0; y < p.height; ++y) {
        unsigned char bits = 0;
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t& v = p.argb[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
            if (bitmap) {
                // The picture is grey here, so green equals luma; dark pixels are 1 in PNM
                // bitmaps.
                const bool dark = G(v) < 128;
                v = dark ? 0xff000000u : 0xffffffffu;
                if (kind == 1) out += dark ? "1" : "0";  // no blanks between them, as allowed
                bits = std::uint8_t(bits | (dark ? 0x80 >> (x % 8) : 0));
                // P4 packs 8 pixels per byte, first pixel in the top bit, and flushes at each
                // row's end so every row starts on a byte boundary.
                if (kind == 4 && (x % 8 == 7 || x + 1 == p.width)) out += char(bits), bits = 0;
                continue;
            }
            const std::uint32_t r = sample(R(v)), g = sample(G(v)), b = sample(B(v));
            if (colour)
                put(r), put(g), put(b);
            else
                put(g);
            // Maps a sample back to 0..255 with rounding; 802 of 1023 gives (204510 + 511) / 1023
            // = 200.
            const auto back = [maxval](std::uint32_t s) { return (s * 255 + std::uint32_t(maxval) / 2) / std::uint32_t(maxval); };
            v = colour ? argb(255, back(r), back(g), back(b)) : argb(255, back(g), back(g), back(g));
        }
        if (text) out += "\n";
    }
    write_bytes(path, std::vector<unsigned char>(out.begin(), out.end()));
    return p;
}

}  // namespace kurvex::testing
