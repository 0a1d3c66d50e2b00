/*
 * Header-only picture writers for the bench. chart_row yields any row of the chart from its
 * coordinates, always with grid lines, and each format writer pulls rows from it in the order its
 * format stores them, so only one row is held at a time except for WebP. jpeg_rows and png_rows
 * accept any row callback, and jpeg wraps chart_row in one. The two bomb writers make small files
 * whose headers declare w x h pixels. make_pictures picks writers by comma-separated tokens and
 * names the files from the folder and size.
 */
#pragma once
// The bench's pictures, written row by row (never the whole picture in memory, except WebP, whose
// encoder needs it): a chart-like scan with gradients, grid lines and noise, as JPEG, PNG, TIFF
// (LZW strips), BMP (24 bits), GIF (216 colours) and WebP (lossy).
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace kurvex::bench {

// Row y as RGB bytes.
inline void chart_row(int width, int y, unsigned char* rgb) {
    for (int x = 0; x < width; ++x) {
        // Noise in 0..60 from position alone, so any row can be rebuilt identically in any order;
        // the 64-bit products stop large y from overflowing int.
        const int n = int((std::int64_t(x) * 7919 + std::int64_t(y) * 104729) % 61);
        // Red rises one step per 24 columns and green one per 18 rows, both wrapping at 256; blue
        // follows x+y plus the noise.
        unsigned char r = std::uint8_t((x / 24) % 256), g = std::uint8_t((y / 18) % 256),
                      b = std::uint8_t((x + y + n) % 256);
        // Unlike the grid flag in chart_row's other form, this one always blacks out three pixels
        // at each multiple of 300, e.g. rows 300, 301 and 302.
        if (x % 300 < 3 || y % 300 < 3) r = g = b = 0;  // grid lines
        rgb[x * 3] = r, rgb[x * 3 + 1] = g, rgb[x * 3 + 2] = b;
    }
}

// A JPEG at quality 90 whose row y comes from row(y, rgb): w RGB byte triplets.
template <typename Row>
void jpeg_rows(const std::string& path, int w, int h, Row row) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // libjpeg's standard error manager ends the process on a fatal error, so no call here returns
    // a failure code to check.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_stdio_dest(&c, f);
    // Size and colour space must be set before jpeg_set_defaults, which chooses its defaults from
    // in_color_space.
    c.image_width = JDIMENSION(w), c.image_height = JDIMENSION(h), c.input_components = 3,
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> rgb(std::size_t(w) * 3);
    // next_scanline counts the rows already accepted, so it also serves as the y passed to the
    // callback, and rows reach the callback strictly top to bottom.
    while (c.next_scanline < c.image_height) {
        row(int(c.next_scanline), rgb.data());
        JSAMPROW r = rgb.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Finishing flushes the last compressed data to f, so the file is closed only after the
    // compressor is destroyed.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// A PNG (RGB, zlib level `level`) whose row y comes from row(y, rgb): w RGB byte triplets.
template <typename Row>
void png_rows(const std::string& path, int w, int h, int level, Row row) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    png_set_compression_level(p, level);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The header chunks must be written before the first row.
    png_write_info(p, info);
    std::vector<unsigned char> rgb(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        row(y, rgb.data());
        png_write_row(p, rgb.data());
    }
    // With nullptr no extra chunks follow the image data; the call still writes the closing chunk.
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
}

inline void jpeg(const std::string& path, int w, int h) {
    jpeg_rows(path, w, h, [w](int y, unsigned char* rgb) { chart_row(w, y, rgb); });
}

// With interlaced set, an Adam7 file: libpng takes every row once for each of the seven passes.
inline void png(const std::string& path, int w, int h, bool interlaced = false) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    png_set_compression_level(p, 6);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    // png_set_interlace_handling returns the pass count, 7 for Adam7, and makes libpng pick out of
    // each full row the pixels of the current pass, so every pass is fed all h rows again: 7h
    // calls in all.
    const int passes = interlaced ? png_set_interlace_handling(p) : 1;
    std::vector<unsigned char> row(std::size_t(w) * 3);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            // Each pass regenerates its rows rather than keeping the picture, trading time for
            // memory.
            chart_row(w, y, row.data());
            png_write_row(p, row.data());
        }
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
}

inline void tiff(const std::string& path, int w, int h) {
    TIFF* t = TIFFOpen(path.c_str(), w * std::int64_t(h) * 3 > (3LL << 30) ? "w8" : "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Each strip of 16 rows is compressed on its own; for h=100 that gives 7 strips, the last
    // holding 4 rows.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        chart_row(w, y, row.data());
        // Sample 0 because the planar configuration is contiguous: all three channels travel in
        // one scanline.
        TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(t);
}

inline void put32(unsigned char* b, std::uint32_t v) {
    // Little-endian, the byte order of every BMP header field.
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
}

inline void bmp(const std::string& path, int w, int h) {
    const std::uint64_t stride = (std::uint64_t(w) * 3 + 3) / 4 * 4;
    unsigned char head[54] = {'B', 'M'};
    // File size is the header plus h padded rows: w=5, h=2 gives 54 + 2 x 16 = 86.
    put32(head + 2, std::uint32_t(54 + stride * std::uint64_t(h)));
    // Pixel data starts at byte 54, right after the 14-byte file header and the 40-byte info
    // header whose size is the next field.
    put32(head + 10, 54);
    put32(head + 14, 40);
    put32(head + 18, std::uint32_t(w));
    put32(head + 22, std::uint32_t(h));
    // One plane and 24 bits per pixel; compression and the remaining fields stay zero from the
    // initialiser, which means uncompressed.
    head[26] = 1, head[28] = 24;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(head, 1, 54, f);
    std::vector<unsigned char> rgb(std::size_t(w) * 3), row(stride, 0);
    for (int i = 0; i < h; ++i) {  // bottom-up
        chart_row(w, h - 1 - i, rgb.data());
        // BMP stores blue, green, red, so the outer bytes swap; the padding bytes at the end of
        // row stay zero throughout.
        for (int x = 0; x < w; ++x)
            row[std::size_t(x) * 3] = rgb[std::size_t(x) * 3 + 2],
                                 row[std::size_t(x) * 3 + 1] = rgb[std::size_t(x) * 3 + 1],
                                 row[std::size_t(x) * 3 + 2] = rgb[std::size_t(x) * 3];
        std::fwrite(row.data(), 1, stride, f);
    }
    std::fclose(f);
}

// With interlaced set, the rows go in the four passes of an interlaced GIF.
inline void gif(const std::string& path, int w, int h, bool interlaced = false) {
    int error = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[256] = {};
    for (int i = 0; i < 216; ++i)
        colours[i] = {GifByteType(i / 36 * 51), GifByteType(i / 6 % 6 * 51), GifByteType(i % 6 * 51)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // A w x h screen with 8 bits of colour resolution, background index 0, and the 256-entry map
    // as the global table.
    EGifPutScreenDesc(g, w, h, 8, 0, map);
    EGifPutImageDesc(g, 0, 0, w, h, interlaced, nullptr);
    std::vector<unsigned char> rgb(std::size_t(w) * 3);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    const auto put = [&](int y) {
        chart_row(w, y, rgb.data());
        for (int x = 0; x < w; ++x)
            line[std::size_t(x)] = GifPixelType((rgb[x * 3] + 25) / 51 * 36 + (rgb[x * 3 + 1] + 25) / 51 * 6 +
                                                (rgb[x * 3 + 2] + 25) / 51);
        EGifPutLine(g, line.data(), w);
    };
    if (!interlaced) {
        for (int y = 0; y < h; ++y) put(y);
    } else {
        // GIF interlace order; for h=10 pass 0 writes rows 0 and 8, pass 1 row 4, pass 2 rows 2
        // and 6, pass 3 the odd rows, each row once.
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass]) put(y);
    }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
}

inline void webp(const std::string& path, int w, int h) {
    std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3);
    // The encoder needs the whole picture: 16383 x 16383 takes about 805 MB.
    for (int y = 0; y < h; ++y) chart_row(w, y, &rgb[std::size_t(y) * std::size_t(w) * 3]);
    std::uint8_t* out = nullptr;
    // The row stride is w*3 bytes and 90 is the lossy quality; libwebp allocates out, returns its
    // size, and WebPFree releases it.
    const std::size_t n = WebPEncodeRGB(rgb.data(), w, h, w * 3, 90, &out);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out, 1, n, f);
    std::fclose(f);
    WebPFree(out);
}

// Hostile pictures: small files that declare w x h pixels. A 1-bit PNG of zeros (some 120 bytes
// a megapixel), and a GIF whose screen is w x h around a frame of one pixel (35 bytes).
inline void png_bomb(const std::string& path, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_init_io(p, f);
    // Raises libpng's width and height limits to the PNG maximum of 2^31-1, so the header may
    // declare a huge size.
    png_set_user_limits(p, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 9, so the all-zero rows shrink to almost nothing.
    png_set_compression_level(p, 9);
    png_write_info(p, info);
    // One bit per pixel rounded up to whole bytes: w=10 gives 2 bytes per row.
    std::vector<unsigned char> row(std::size_t(w + 7) / 8, 0);
    // Every row is still fed and compressed, so writing takes time in proportion to w x h while
    // the file stays small.
    for (int y = 0; y < h; ++y) png_write_row(p, row.data());
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    std::fclose(f);
}

inline void gif_bomb(const std::string& path, int w, int h) {
    int error = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    if (!g) return;
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    // Colour resolution 1 and a two-entry map; the screen declares w x h, but the only image
    // inside covers one pixel at the corner.
    EGifPutScreenDesc(g, w, h, 1, 0, map);
    EGifPutImageDesc(g, 0, 0, 1, 1, false, nullptr);
    // Index 1 is white in the map above.
    GifPixelType pixel = 1;
    EGifPutLine(g, &pixel, 1);
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
}

// Writes the chosen formats ("jpg,png,tif,bmp,gif,webp") as <folder>/chart-WxH.<ext>, with
// "ipng" and "igif" interlaced ones as chart-WxH-interlaced.png and .gif, and with "bomb" the
// hostile PNG and GIF as <folder>/bomb-WxH.png and .gif.
inline void make_pictures(const std::string& dir, int w, int h, const std::string& wanted) {
    const std::string stem = dir + "/chart-" + std::to_string(w) + "x" + std::to_string(h);
    // Commas on both sides match whole tokens only, so "gif" does not match inside "igif".
    auto want = [&](const char* ext) { return ("," + wanted + ",").find("," + std::string(ext) + ",") != std::string::npos; };
    if (want("ipng")) png(stem + "-interlaced.png", w, h, true);
    if (want("igif")) gif(stem + "-interlaced.gif", w, h, true);
    if (want("jpg")) jpeg(stem + ".jpg", w, h);
    if (want("png")) png(stem + ".png", w, h);
    if (want("tif")) tiff(stem + ".tif", w, h);
    if (want("bmp")) bmp(stem + ".bmp", w, h);
    if (want("gif")) gif(stem + ".gif", w, h);
    // libwebp refuses sides over 16383 pixels, so larger sizes get no WebP file.
    if (want("webp") && w <= 16383 && h <= 16383) webp(stem + ".webp", w, h);
    const std::string bomb = dir + "/bomb-" + std::to_string(w) + "x" + std::to_string(h);
    // Bombs use their own stem, so their names never clash with the chart files.
    if (want("bomb")) png_bomb(bomb + ".png", w, h), gif_bomb(bomb + ".gif", w, h);
}

}  // namespace kurvex::bench
