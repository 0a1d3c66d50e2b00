/*
 * Turns a picture file into a QImage for display. decode_picture reads the header: formats the
 * streaming decoders know are decoded into a heap image at the size `fit` asks for, and any other
 * format goes to Qt's reader through decode_with_qt. read_part_with_qt reads a clipped, scaled
 * part through Qt for bands. While Qt reads, a temporary message handler turns image-IO warnings
 * into failures, and a global flag refuses a second decode started from the event processing of a
 * first.
 */
#include "qt/picture_decoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include "qt/pixel_memory.h"

namespace kurvex::qt {

namespace {

// Qt's decoders report damaged data (a truncated file) as warnings and still hand back a picture
// with holes; while a picture loads, those warnings count as failure.
QString g_decode_warning;
// The handler that was installed before the catcher; messages it does not swallow go on to it, and
// the catcher puts it back when destroyed.
QtMessageHandler g_previous_handler = nullptr;

// Only warnings in the qt.gui.imageio categories are swallowed; the first one is kept and later
// ones are dropped.
void catch_decode_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    if (type == QtWarningMsg && category.startsWith(QStringLiteral("qt.gui.imageio"))) {
        if (g_decode_warning.isEmpty()) g_decode_warning = message;
        return;
    }
    if (g_previous_handler) g_previous_handler(type, context, message);
}

// Scoped: the warning is cleared and the handler installed for its lifetime, so it must be made
// just before reader.read() and g_decode_warning checked before it goes out of scope.
struct DecodeWarningCatcher {
    DecodeWarningCatcher() {
        g_decode_warning.clear();
        g_previous_handler = qInstallMessageHandler(catch_decode_warnings);
    }
    ~DecodeWarningCatcher() { qInstallMessageHandler(g_previous_handler); }
};

// Maps the reader's error to a message for the user, with Qt's own text as the fallback.
QString reader_error(const QImageReader& reader) {
    // Qt says "Unknown error" when no plugin recognised the file.
    if (reader.error() == QImageReader::UnsupportedFormatError ||
        reader.error() == QImageReader::UnknownError)
        return QStringLiteral(
            "the file is not a picture this program can read (JPEG, PNG, TIFF, BMP, GIF, WebP)");
    if (reader.error() == QImageReader::InvalidDataError)
        return QStringLiteral("the picture's data is damaged");
    return reader.errorString();
}

// Formats none of the streaming decoders reads: Qt's reader, at the target size.
DecodedPicture decode_with_qt(const QString& path, const std::function<QSize(QSize own)>& fit) {
    DecodedPicture out;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty()) {
        out.error = reader_error(reader);
        return out;
    }
    out.own_size = own;
    // `fit` may ask for more than the picture has: boundedTo clamps it, so for an own size of 4000
    // x 3000 a fit of 8000 x 6000 reads 4000 x 3000, and an empty answer also falls back to the
    // own size.
    QSize target = fit ? fit(own).boundedTo(own) : own;
    if (target.isEmpty()) target = own;
    if (target != own) reader.setScaledSize(target);
    DecodeWarningCatcher catcher;
    QImage image = reader.read();
    if (image.isNull()) {
        out.error = reader_error(reader);
        return out;
    }
    // A non-null image read with a warning has holes, so it is dropped and reported as damaged.
    if (!g_decode_warning.isEmpty()) {
        out.error = QStringLiteral("the picture's data is damaged (%1)").arg(g_decode_warning);
        return out;
    }
    // Formats other than RGB32 and premultiplied ARGB32 are converted to one of the two, depending
    // on whether the image has an alpha channel.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    out.image = std::move(image);
    return out;
}

// Set while a picture decodes. A large picture keeps the window repainting while it decodes
// (user input waits until it is done); a repaint that would decode the picture again at a larger
// size meanwhile keeps the smaller one for now.
bool g_decoding = false;

// Cleared by the destructor, so the flag goes down on every return of decode_picture.
struct DecodingFlag {
    DecodingFlag() { g_decoding = true; }
    ~DecodingFlag() { g_decoding = false; }
};

}  // namespace

DecodedPicture decode_picture(const QString& path, const std::function<QSize(QSize own)>& fit) {
    // The progress callback processes events, and a repaint there may call back in here; that call
    // fails at once instead of nesting a decode.
    if (g_decoding) {
        DecodedPicture out;
        out.error = QStringLiteral("another picture is being read");
        return out;
    }
    const DecodingFlag decoding;
    const std::string file = QFile::encodeName(path).toStdString();
    // Taken before the header is read, so that band reads can later tell whether the file was
    // replaced.
    const decode::FileIdentity identity = decode::identity_of(file);
    const decode::Header header = decode::read_header(file);
    if (!header.error.empty()) {
        DecodedPicture out;
        out.error = QString::fromStdString(header.error);
        return out;
    }
    if (header.format == decode::Format::Unknown) {
        DecodedPicture out = decode_with_qt(path, fit);
        out.identity = identity;
        return out;
    }
    DecodedPicture out;
    out.identity = identity;
    const QSize own(int(header.width), int(header.height));
    out.own_size = own;
    QSize target = fit ? fit(own).boundedTo(own) : own;
    if (target.isEmpty()) target = own;
    QImage image = image_from_heap(target);
    if (image.isNull()) {
        out.error = QStringLiteral("there is not enough memory to show the picture at %1 x %2 pixels")
                        .arg(target.width())
                        .arg(target.height());
        return out;
    }
    decode::Limits limits;
    // Keeps repaints running during a long decode while user input waits; this is what makes the
    // g_decoding guard needed.
    limits.progress = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    const std::string error =
        decode::decode(file, {}, {target.width(), target.height()},
                       reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4, limits);
    if (!error.empty()) {
        out.error = QString::fromStdString(error);
        return out;
    }
    drop_alpha_when_opaque(image);
    out.image = std::move(image);
    return out;
}

bool read_only_by_qt(const QString& path) {
    const decode::Header header = decode::read_header(QFile::encodeName(path).toStdString());
    return header.error.empty() && header.format == decode::Format::Unknown;
}

QImage read_part_with_qt(const QString& path, const decode::FileIdentity& identity, const QRect& part,
                         const QSize& target, QString& error) {
    error.clear();
    // A replaced file must not show under what was made from the old one.
    if (decode::identity_of(QFile::encodeName(path).toStdString()) != identity) {
        error = QStringLiteral("the picture file has changed since it was loaded");
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize own = reader.size();
    // The part must lie inside the picture; the message says so when the size was readable,
    // otherwise it is the reader's error.
    if (!own.isValid() || !QRect(QPoint(0, 0), own).contains(part) || part.isEmpty() || target.isEmpty()) {
        error = own.isValid() ? QStringLiteral("the part asked for lies outside the picture") : reader_error(reader);
        return {};
    }
    if (part != QRect(QPoint(0, 0), own)) reader.setClipRect(part);
    if (target != part.size()) reader.setScaledSize(target);
    DecodeWarningCatcher catcher;
    QImage image = reader.read();
    if (image.isNull()) {
        error = reader_error(reader);
        return {};
    }
    if (!g_decode_warning.isEmpty()) {
        error = QStringLiteral("the picture's data is damaged (%1)").arg(g_decode_warning);
        return {};
    }
    // If the reader hands back a size other than the target, the image is scaled to it.
    if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Unlike decode_with_qt, this always yields premultiplied ARGB32; a null result after
    // conversion is reported as a lack of memory.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) error = QStringLiteral("there is not enough memory to read the picture");
    return image;
}

}  // namespace kurvex::qt
