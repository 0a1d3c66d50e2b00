// PNG through libpng, a row at a time: 16-bit samples are scaled to 8, palettes and grey expanded,
// transparency turned into alpha. Interlaced files deliver each pass's pixels scattered into the
// sink, so no full-size buffer is needed for them either.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode/decoders.h"

namespace kurvex::decode {

namespace {

struct PngErrors {
    char message[256] = {0};
};

void on_png_error(png_structp png, png_const_charp text) {
    auto* e = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", text);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// BGRA bytes with straight alpha to premultiplied 0xAARRGGBB words, in place.
void premultiply_row(std::uint32_t* px, int n) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = px[i];
        const std::uint32_t a = v >> 24;
        if (a != 255) px[i] = premultiply((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff, a);
    }
}

}  // namespace

std::string decode_png(std::FILE* file, RowSink& sink, bool header_only) {
    std::vector<std::uint32_t> row;
    std::string refusal;
    PngErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, on_png_error, on_png_warning);
    if (!png) return "not enough memory to read the picture";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "not enough memory to read the picture";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return refusal.empty() ? std::string(errors.message) + " (the file is damaged)" : refusal;
    }
    png_init_io(png, file);
    // The sink checks the size against its own limit; libpng's own default stops at a million
    // pixels a side.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // Every chunk's CRC is checked, so damaged data is still refused; zlib's own checksum of
    // the same bytes would only cost a fifth of the decoding time.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
    refusal = sink.check_header(width, height);
    if (!refusal.empty() || header_only) {
        png_destroy_read_struct(&png, &info, nullptr);
        return refusal;
    }
    // Without an alpha channel or a transparent colour every pixel is opaque.
    const bool alpha = (color & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_scale_16(png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    const int passes = interlace == PNG_INTERLACE_NONE ? 1 : PNG_INTERLACE_ADAM7_PASSES;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row layout");
    row.resize(width);
    auto* bytes = reinterpret_cast<png_bytep>(row.data());
    if (passes == 1) {
        sink.begin(int(width), int(height));
        for (png_uint_32 y = 0; y < height && !sink.done(); ++y) {
            png_read_row(png, bytes, nullptr);
            if (alpha) premultiply_row(row.data(), int(width));
            sink.row(int(y), row.data());
        }
        // The whole file is read when the picture is, so damage after the last row shows too.
        if (sink.done() && !sink.stopped() && sink.last_row() == int(height) - 1) png_read_end(png, nullptr);
    } else {
        // Without libpng's interlace handling each pass comes as its own reduced picture.
        sink.begin(int(width), int(height), true);
        for (int pass = 0; pass < passes && !sink.stopped(); ++pass) {
            const png_uint_32 pw = PNG_PASS_COLS(width, pass), ph = PNG_PASS_ROWS(height, pass);
            if (pw == 0) continue;
            for (png_uint_32 i = 0; i < ph && !sink.stopped(); ++i) {
                png_read_row(png, bytes, nullptr);
                if (alpha) premultiply_row(row.data(), int(pw));
                sink.scatter(int(PNG_PASS_START_ROW(pass) + i * (1u << PNG_PASS_ROW_SHIFT(pass))),
                             int(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass), int(pw),
                             row.data());
            }
        }
        if (!sink.stopped()) png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!sink.finish()) return "the picture's rows end early";
    return {};
}

}  // namespace kurvex::decode
