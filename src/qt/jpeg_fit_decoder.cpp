/*
 * Decodes a JPEG file to a given size in one pass. The file is opened with C stdio, and libjpeg's
 * own scaling shrinks the picture by the largest factor of 2, 4 or 8 that keeps both sides at or
 * above the target. The decoded rows are then box-averaged into an RGB32 image of the target size,
 * capped at the scaled picture's size. Decoder errors reach on_error, which jumps back to the
 * setjmp in decode_jpeg_fitted. Damaged-data warnings, kept by on_message, make a decode that
 * finished count as failed.
 */
#include "qt/jpeg_fit_decoder.h"

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace kurvex::qt {

namespace {

// pub must stay the first member: cinfo->err points at pub, and both callbacks cast that pointer
// back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char first_warning[JMSG_LENGTH_MAX] = {0};
    char error[JMSG_LENGTH_MAX] = {0};
};

// Formats the message into error, then jumps to the setjmp in decode_jpeg_fitted instead of
// returning to the decoder.
void on_error(j_common_ptr cinfo) {
    auto* m = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, m->error);
    std::longjmp(m->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    // Level -1 is damaged data (a truncated or corrupt file), which the decoder papers over with
    // grey; such a picture is refused rather than shown half grey.
    auto* m = reinterpret_cast<ErrorManager*>(cinfo->err);
    // Only the first damaged-data message is kept; later ones and every other level are dropped.
    if (level == -1 && m->first_warning[0] == 0) (*cinfo->err->format_message)(cinfo, m->first_warning);
}

}  // namespace

FittedDecode decode_jpeg_fitted(const QString& path, QSize target) {
    FittedDecode result;
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file) {
        result.error = QStringLiteral("the file cannot be opened");
        return result;
    }
    // Everything with a destructor lives outside the part that a decoder error jumps out of.
    std::vector<unsigned char> row;
    std::vector<int> column_of;
    std::vector<std::uint32_t> per_column;
    std::vector<std::uint64_t> sums;
    QImage out;

    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = on_error;
    errors.pub.emit_message = on_message;
    // Reached a second time, with a nonzero value, after on_error or the out-of-memory branch
    // jumps here; it frees the decoder and the file and returns a fresh result carrying only the
    // message.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        FittedDecode failed;
        failed.error = QString::fromLocal8Bit(errors.error);
        return failed;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // The caller learns through unsupported to decode these another way; error stays empty.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        result.unsupported = true;
        return result;
    }
    // The largest power-of-two reduction that still leaves at least the target size.
    unsigned denom = 1;
    // Example: for a 4000 x 3000 picture and a 900 x 600 target, denom goes to 2 (2000 x 1500),
    // then 4 (1000 x 750); 8 would give 500 < 900, so it stops at 4.
    while (denom < 8 && cinfo.image_width / (denom * 2) >= unsigned(target.width()) &&
           cinfo.image_height / (denom * 2) >= unsigned(target.height()))
        denom *= 2;
    cinfo.scale_num = 1;
    cinfo.scale_denom = denom;
    cinfo.out_color_space = JCS_EXT_BGRX;  // the byte order of QImage::Format_RGB32
    jpeg_start_decompress(&cinfo);

    const int iw = int(cinfo.output_width), ih = int(cinfo.output_height);
    // With the example above this gives 900 x 600 out of 1000 x 750 input pixels; the min keeps ow
    // <= iw and oh <= ih, so no output column or row is left without input.
    const int ow = std::min(target.width(), iw), oh = std::min(target.height(), ih);
    out = QImage(ow, oh, QImage::Format_RGB32);
    if (out.isNull()) {
        std::snprintf(errors.error, sizeof errors.error, "not enough memory for %d x %d pixels", ow, oh);
        std::longjmp(errors.jump, 1);
    }
    row.resize(std::size_t(iw) * 4);
    column_of.resize(std::size_t(iw));
    per_column.assign(std::size_t(ow), 0);
    sums.assign(std::size_t(ow) * 3, 0);
    for (int x = 0; x < iw; ++x) {
        // Input column x goes to output column x * ow / iw; for 1000 to 900, columns 0..999 land
        // on 0..899 and some output columns take two inputs, which per_column counts.
        column_of[x] = int(std::int64_t(x) * ow / iw);
        ++per_column[column_of[x]];
    }

    int current = 0, rows_summed = 0;
    auto flush = [&](int oy) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int x = 0; x < ow; ++x) {
            // n is the number of input pixels in this box, never zero because every column and
            // every flushed row has at least one; adding n / 2 rounds to nearest.
            const std::uint64_t n = std::uint64_t(per_column[x]) * rows_summed;
            const std::uint64_t* s = &sums[std::size_t(x) * 3];
            // sums hold blue, green, red in that order
            line[x] = qRgb(int((s[2] + n / 2) / n), int((s[1] + n / 2) / n), int((s[0] + n / 2) / n));
        }
        std::fill(sums.begin(), sums.end(), 0);
        rows_summed = 0;
    };
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        // output_scanline has already moved past the row just read, hence the minus one; output
        // rows only grow, so each is flushed once, when the first input row of the next one
        // arrives.
        const int oy = int(std::int64_t(cinfo.output_scanline - 1) * oh / ih);
        if (oy != current) {
            flush(current);
            current = oy;
        }
        const unsigned char* p = row.data();
        for (int x = 0; x < iw; ++x, p += 4) {
            std::uint64_t* s = &sums[std::size_t(column_of[x]) * 3];
            s[0] += p[0];
            s[1] += p[1];
            s[2] += p[2];
        }
        ++rows_summed;
    }
    // The last output row has no following row to trigger its flush.
    flush(current);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    // A damaged file still decodes to the end, but the finished image is discarded and the first
    // warning is returned as the error.
    if (errors.first_warning[0] != 0) {
        result.error = QString::fromLocal8Bit(errors.first_warning);
        return result;
    }
    result.image = std::move(out);
    return result;
}

}  // namespace kurvex::qt
