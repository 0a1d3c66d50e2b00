#pragma once
// Decodes a JPEG straight to the size it is shown at: the decoder's own 1/2, 1/4 and 1/8 scaling
// does most of the reduction, and the rest is averaged row by row as the scanlines arrive, so a
// large scan never needs its full size (nor a half-size copy) in memory.
#include <QImage>
#include <QSize>
#include <QString>

namespace kurvex::qt {

struct FittedDecode {
    QImage image;        // null on failure
    QString error;       // why it failed
    bool unsupported = false;  // a colour model this path does not convert (CMYK): use Qt's reader
};

// target is at most the picture's own size; the result has exactly that size.
FittedDecode decode_jpeg_fitted(const QString& path, QSize target);

}  // namespace kurvex::qt
