#include "qt/picture_decoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <cstdlib>

#include "qt/jpeg_fit_decoder.h"

namespace kurvex::qt {

namespace {

// Decoders report damaged data (a truncated or corrupt JPEG) as warnings and still hand back a
// picture with grey where the data ran out; while a picture loads, those warnings count as failure.
QString g_decode_warning;
QtMessageHandler g_previous_handler = nullptr;

void catch_decode_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    if (type == QtWarningMsg && category.startsWith(QStringLiteral("qt.gui.imageio"))) {
        if (g_decode_warning.isEmpty()) g_decode_warning = message;
        return;
    }
    if (g_previous_handler) g_previous_handler(type, context, message);
}

struct DecodeWarningCatcher {
    DecodeWarningCatcher() {
        g_decode_warning.clear();
        g_previous_handler = qInstallMessageHandler(catch_decode_warnings);
    }
    ~DecodeWarningCatcher() { qInstallMessageHandler(g_previous_handler); }
};

// The bitmap reader fills a file that ends early with whatever it has; an uncompressed bitmap
// whose pixel rows do not all fit in the file is refused instead.
bool bitmap_cut_short(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = f.read(34);
    if (h.size() < 34 || h[0] != 'B' || h[1] != 'M') return false;
    const quint32 offset = qFromLittleEndian<quint32>(h.constData() + 10);
    const quint32 header = qFromLittleEndian<quint32>(h.constData() + 14);
    if (header < 40) return false;  // the old core header: leave it to the reader
    const qint64 width = qFromLittleEndian<qint32>(h.constData() + 18);
    const qint64 height = std::abs(qint64(qFromLittleEndian<qint32>(h.constData() + 22)));
    const quint16 bits = qFromLittleEndian<quint16>(h.constData() + 28);
    const quint32 compression = qFromLittleEndian<quint32>(h.constData() + 30);
    if (compression != 0 && compression != 3) return false;  // run-length data has no fixed size
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    return f.size() < qint64(offset) + stride * height;
}

}  // namespace

DecodedPicture decode_picture(const QString& path, const std::function<QSize(QSize own)>& fit) {
    DecodedPicture out;
    if (!QFileInfo(path).isFile()) {
        out.error = QStringLiteral("the file does not exist");
        return out;
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // The picture's own size, which the caption and the box need, comes without decoding.
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty()) {
        out.error = reader.errorString();
        return out;
    }
    out.own_size = own;
    QSize target = fit ? fit(own).boundedTo(own) : own;
    if (target.isEmpty()) target = own;

    const QByteArray format = reader.format();
    if (format == "jpeg") {
        FittedDecode jpeg = decode_jpeg_fitted(path, target);
        if (!jpeg.unsupported) {
            out.image = std::move(jpeg.image);
            out.error = jpeg.error;
            return out;
        }
    }
    if (format == "bmp" && bitmap_cut_short(path)) {
        out.error = QStringLiteral("the bitmap's pixel data ends before the picture does");
        return out;
    }
    // Other formats decode in full (within Qt's allocation limit) and are scaled to the target.
    if (target != own) reader.setScaledSize(target);
    DecodeWarningCatcher catcher;
    QImage image = reader.read();
    if (image.isNull()) {
        out.error = reader.errorString();
        return out;
    }
    if (!g_decode_warning.isEmpty()) {
        out.error = g_decode_warning;
        return out;
    }
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    out.image = std::move(image);
    return out;
}

}  // namespace kurvex::qt
