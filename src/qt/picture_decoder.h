#pragma once
// Picture files into the picture area: the picture's own size without decoding it, then a decode
// at the size the box shows (never larger than the picture itself).
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace kurvex::qt {

struct DecodedPicture {
    QImage image;    // null on failure
    QSize own_size;  // the picture's own size in pixels
    QString error;   // why it failed
};

// fit gives the size to decode at from the picture's own size; without it the picture is decoded
// whole.
DecodedPicture decode_picture(const QString& path, const std::function<QSize(QSize own)>& fit);

}  // namespace kurvex::qt
