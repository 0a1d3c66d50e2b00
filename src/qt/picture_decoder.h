#pragma once
// Picture files into the picture area: the picture's own size from its header, then a decode
// streamed straight to the size the box shows (never larger than the picture itself). Formats
// the streaming decoders do not read go through Qt's reader.
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

#include "decode/picture.h"

namespace kurvex::qt {

struct DecodedPicture {
    QImage image;                   // null on failure
    QSize own_size;                 // the picture's own size in pixels
    QString error;                  // why it failed
    decode::FileIdentity identity;  // the file as it was read
};

// fit gives the size to decode at from the picture's own size; without it the picture is decoded
// whole.
DecodedPicture decode_picture(const QString& path, const std::function<QSize(QSize own)>& fit);

}  // namespace kurvex::qt
