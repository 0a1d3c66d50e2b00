/*
 * Writes the bench's chart pictures in several formats, each fed by chart_row, which computes any
 * row from its coordinates alone, so every writer can ask for rows in whatever order its format
 * stores them. make_pictures builds a file stem from the folder and size, tests each format token
 * against the comma-separated list and calls the matching writer. The testing writers handle PNG,
 * JPEG and the bomb files, and local helpers handle TIFF, BMP, GIF and WebP. Only the WebP helper
 * holds the whole picture at once.
 */
#include "chart_pictures.h"

#include <gif_lib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "decode/writers.h"

namespace kurvex::bench {

void chart_row(int width, int y, unsigned char* rgb, bool grid) {
    for (int x = 0; x < width; ++x) {
        // A noise term in 0..60 that depends only on x and y, so a regenerated row always comes
        // out the same; the 64-bit products keep large coordinates from overflowing int. Example:
        // x=1, y=0 gives 7919 % 61 = 50.
        const int n = int((std::int64_t(x) * 7919 + std::int64_t(y) * 104729) % 61);
        // Red steps once every 24 columns and green once every 18 rows, both wrapping at 256; for
        // x=48, y=36 both are 2.
        unsigned char r = std::uint8_t((x / 24) % 256), g = std::uint8_t((y / 18) % 256),
                      b = std::uint8_t((x + y + n) % 256);
        // The grid covers the columns and rows whose remainder by 300 is 0, 1 or 2; callers that
        // draw their own lines pass false.
        if (grid && (x % 300 < 3 || y % 300 < 3)) r = g = b = 0;
        rgb[x * 3] = r, rgb[x * 3 + 1] = g, rgb[x * 3 + 2] = b;
    }
}

namespace {

void tiff(const std::string& path, int w, int h) {
    // Above 3 GiB of raw RGB the file is opened as BigTIFF ("w8"), whose offsets are 64-bit; the
    // size is multiplied in 64 bits so it cannot overflow.
    TIFF* t = TIFFOpen(path.c_str(), w * std::int64_t(h) * 3 > (3LL << 30) ? "w8" : "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        chart_row(w, y, row.data());
        TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(t);
}

void put32(unsigned char* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
}

void bmp(const std::string& path, int w, int h) {
    // BMP rows are padded to a multiple of 4 bytes: w=5 needs 15 bytes and gets a stride of 16.
    const std::uint64_t stride = (std::uint64_t(w) * 3 + 3) / 4 * 4;
    unsigned char head[54] = {'B', 'M'};
    put32(head + 2, std::uint32_t(54 + stride * std::uint64_t(h)));
    put32(head + 10, 54);
    put32(head + 14, 40);
    put32(head + 18, std::uint32_t(w));
    put32(head + 22, std::uint32_t(h));
    head[26] = 1, head[28] = 24;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(head, 1, 54, f);
    std::vector<unsigned char> rgb(std::size_t(w) * 3), row(stride, 0);
    for (int i = 0; i < h; ++i) {  // bottom-up
        // A positive height in the header means rows are stored bottom first, so stored row i is
        // chart row h-1-i.
        chart_row(w, h - 1 - i, rgb.data());
        for (int x = 0; x < w; ++x)
            row[std::size_t(x) * 3] = rgb[std::size_t(x) * 3 + 2],
                                 row[std::size_t(x) * 3 + 1] = rgb[std::size_t(x) * 3 + 1],
                                 row[std::size_t(x) * 3 + 2] = rgb[std::size_t(x) * 3];
        std::fwrite(row.data(), 1, stride, f);
    }
    std::fclose(f);
}

// With interlaced set, the rows go in the four passes of an interlaced GIF.
void gif(const std::string& path, int w, int h, bool interlaced) {
    int error = 0;
    GifFileType* g = EGifOpenFileName(path.c_str(), false, &error);
    GifColorType colours[256] = {};
    for (int i = 0; i < 216; ++i)
        colours[i] = {GifByteType(i / 36 * 51), GifByteType(i / 6 % 6 * 51), GifByteType(i % 6 * 51)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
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
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < h; y += step[pass]) put(y);
    }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
}

void webp(const std::string& path, int w, int h) {
    std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) chart_row(w, y, &rgb[std::size_t(y) * std::size_t(w) * 3]);
    std::uint8_t* out = nullptr;
    const std::size_t n = WebPEncodeRGB(rgb.data(), w, h, w * 3, 90, &out);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(out, 1, n, f);
    std::fclose(f);
    WebPFree(out);
}

}  // namespace

void make_pictures(const std::string& dir, int w, int h, const std::string& wanted) {
    const std::string stem = dir + "/chart-" + std::to_string(w) + "x" + std::to_string(h);
    // Commas on both sides make only whole tokens match, so "png" is not found inside "ipng".
    auto want = [&](const char* ext) { return ("," + wanted + ",").find("," + std::string(ext) + ",") != std::string::npos; };
    const auto row = [w](int y, unsigned char* rgb) { chart_row(w, y, rgb); };
    if (want("ipng")) testing::write_png_rows(stem + "-interlaced.png", w, h, 6, row, true);
    if (want("igif")) gif(stem + "-interlaced.gif", w, h, true);
    if (want("jpg")) testing::write_jpeg_rows(stem + ".jpg", w, h, 90, row);
    if (want("png")) testing::write_png_rows(stem + ".png", w, h, 6, row);
    if (want("tif")) tiff(stem + ".tif", w, h);
    if (want("bmp")) bmp(stem + ".bmp", w, h);
    if (want("gif")) gif(stem + ".gif", w, h, false);
    // libwebp refuses sides over 16383 pixels, so larger pictures get no WebP file.
    if (want("webp") && w <= 16383 && h <= 16383) webp(stem + ".webp", w, h);
    const std::string bomb = dir + "/bomb-" + std::to_string(w) + "x" + std::to_string(h);
    if (want("bomb")) testing::write_png_bomb(bomb + ".png", w, h), testing::write_gif_bomb(bomb + ".gif", w, h);
}

}  // namespace kurvex::bench
