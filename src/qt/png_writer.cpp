#include "qt/png_writer.h"

#include <png.h>

#include <csetjmp>

namespace kurvex::qt {

namespace {

struct Sink {
    QByteArray* bytes = nullptr;
    QIODevice* device = nullptr;
    bool failed = false;
};

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    const char* d = reinterpret_cast<const char*>(data);
    if (sink->bytes) {
        sink->bytes->append(d, qsizetype(length));
    } else if (!sink->failed && sink->device->write(d, qint64(length)) != qint64(length)) {
        sink->failed = true;
    }
}

void no_flush(png_structp) {}

bool encode(const QImage& picture, Sink& sink) {
    if (picture.isNull()) return false;
    const bool alpha = picture.hasAlphaChannel();
    // 8-bit RGB(A) rows in memory order R, G, B, A.
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    // A row alone cannot carry a colour table: such pictures (small ones) are converted whole.
    const QImage source = picture.colorCount() > 0 ? picture.convertToFormat(format) : picture;
    if (source.isNull()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &sink, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(source.width()), png_uint_32(source.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // One cheap filter instead of trying all five on every row, and the fastest deflate level.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < source.height() && !sink.failed; ++y) {
        if (source.format() == format) {
            png_write_row(png, const_cast<png_bytep>(source.constScanLine(y)));
            continue;
        }
        // A view of the one row, converted on its own.
        const QImage row = QImage(source.constScanLine(y), source.width(), 1, source.bytesPerLine(), source.format())
                               .convertToFormat(format);
        if (row.isNull()) {
            sink.failed = true;
            break;
        }
        png_write_row(png, const_cast<png_bytep>(row.constScanLine(0)));
    }
    if (!sink.failed) png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !sink.failed;
}

}  // namespace

QByteArray encode_png_fast(const QImage& image) {
    QByteArray out;
    Sink sink{&out, nullptr};
    if (!encode(image, sink)) return {};
    return out;
}

bool write_png_fast(const QImage& image, QIODevice& out) {
    Sink sink{nullptr, &out};
    return encode(image, sink);
}

}  // namespace kurvex::qt
