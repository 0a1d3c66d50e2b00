#pragma once
// A fast PNG encoder for the pictures the program writes itself (pasted pictures, PDF pages):
// a fixed row filter and light compression, about twice as fast as the general writer on a
// 300 dpi page, for files a little larger.
#include <QByteArray>
#include <QImage>

namespace kurvex::qt {

// The picture as PNG bytes (RGB, or RGBA when it has an alpha channel); empty on failure.
QByteArray encode_png_fast(const QImage& image);

}  // namespace kurvex::qt
