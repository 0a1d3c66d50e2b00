#pragma once
// A fast PNG encoder for the pictures the program writes itself (pasted pictures, PDF pages):
// a fixed row filter and light compression, about twice as fast as the general writer on a
// 300 dpi page, for files a little larger.
#include <QByteArray>
#include <QIODevice>
#include <QImage>

namespace kurvex::qt {

// The picture as PNG bytes (RGB, or RGBA when it has an alpha channel); empty on failure.
QByteArray encode_png_fast(const QImage& image);

// The same bytes written to `out` as they are made, converting a row at a time, so a large page
// costs no second copy of itself. False when the picture is empty or a write failed.
bool write_png_fast(const QImage& image, QIODevice& out);

}  // namespace kurvex::qt
