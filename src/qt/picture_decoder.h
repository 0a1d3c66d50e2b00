#pragma once
// Picture files into the picture area: the picture's own size from its header, then a decode
// streamed straight to the size the box shows (never larger than the picture itself). Formats
// the streaming decoders do not read go through Qt's reader.
#include <QImage>
#include <QRect>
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

// Whether the picture file is one only Qt's reader reads (an XPM, say): its parts are read the
// same way, through read_part_with_qt.
bool read_only_by_qt(const QString& path);

// The part `part` (in the picture's own pixels) of a picture only Qt's reader reads, at `target`,
// in premultiplied 32-bit pixels; a null image and the reason when it cannot be read. The file
// must still be the one `identity` describes.
QImage read_part_with_qt(const QString& path, const decode::FileIdentity& identity, const QRect& part,
                         const QSize& target, QString& error);

}  // namespace kurvex::qt
