#include "qt/qt_platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstdlib>
#include <QImageReader>
#include <QMessageBox>
#include <QStringList>

#include "qt/convert.h"
#include "qt/picture_area.h"

namespace kurvex::qt {

void QtPlatform::message_box(const std::string& text, const std::string& title) {
    if (intercept_message) {
        intercept_message(text, title);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, qs(title), qs(text), QMessageBox::Ok, parent_);
    box.exec();
}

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

// "JPEG (*.jpg)|*.jpg|All file (*.*)|*.*|" -> "JPEG (*.jpg);;All file (*.*)", keeping the
// description shown to the user and the pattern it lists.
QStringList qt_filters(const std::string& filter) {
    QStringList parts = qs(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i];
        const QString pattern = parts[i + 1];
        if (desc.isEmpty()) continue;
        out << (desc.contains('(') ? desc.left(desc.indexOf('(')).trimmed() : desc) + " (" + QString(pattern).replace(';', ' ') + ")";
    }
    return out;
}

}  // namespace

std::optional<std::string> QtPlatform::file_dialog(const FileDialogRequest& request, bool save) {
    if (intercept_file_dialog) return intercept_file_dialog(request, save);
    QFileDialog dialog(parent_, qs(request.title));
    const QStringList filters = qt_filters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filter_index >= 1 && request.filter_index <= filters.size())
        dialog.selectNameFilter(filters[request.filter_index - 1]);
    QString ext = qs(request.default_ext);
    if (ext.startsWith('.')) ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.file_name.empty()) {
        const QFileInfo info(qs(request.file_name));
        if (info.dir().exists()) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ss(dialog.selectedFiles().first());
}

std::optional<std::string> QtPlatform::open_file_dialog(const FileDialogRequest& request) {
    return file_dialog(request, false);
}

std::optional<std::string> QtPlatform::save_file_dialog(const FileDialogRequest& request) {
    return file_dialog(request, true);
}

std::optional<Color> QtPlatform::choose_color(Color start) {
    if (intercept_color_dialog) return intercept_color_dialog(start);
    const QColor c = QColorDialog::getColor(to_qcolor(start), parent_);
    if (!c.isValid()) return std::nullopt;
    return from_qcolor(c);
}

PictureInfo QtPlatform::load_picture(const std::string& path) {
    const QString file = QString::fromUtf8(path.c_str());
    if (!QFileInfo(file).isFile()) return {false, 0, 0, "the file does not exist"};
    QImageReader reader(file);
    reader.setAutoTransform(false);
    // The picture's own size, which the caption and the box need, comes without decoding.
    const QSize own = reader.size();
    if (!own.isValid() || own.isEmpty()) return {false, 0, 0, ss(reader.errorString())};
    QSize target = fitted_size ? fitted_size(own).boundedTo(own) : own;
    if (target.isEmpty()) target = own;
    // JPEG skips the work it would throw away; other formats decode in full and are scaled.
    if (target != own) reader.setScaledSize(target);
    if (reader.format() == "bmp" && bitmap_cut_short(file))
        return {false, 0, 0, "the bitmap's pixel data ends before the picture does"};
    DecodeWarningCatcher catcher;
    QImage image = reader.read();
    if (image.isNull()) return {false, 0, 0, ss(reader.errorString())};
    if (!g_decode_warning.isEmpty()) return {false, 0, 0, ss(g_decode_warning)};
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    if (picture_) picture_->set_picture(image, file, own);
    return {true, to_twips(own.width()), to_twips(own.height()), {}};
}

void QtPlatform::clear_picture() {
    if (picture_) picture_->clear_picture();
}

std::optional<Color> QtPlatform::color_at(float x, float y) {
    if (!picture_) return std::nullopt;
    const auto c = picture_->color_at_px(static_cast<int>(x / kTwipsPerPixel), static_cast<int>(y / kTwipsPerPixel));
    if (!c) return std::nullopt;
    return from_qcolor(*c);
}

void QtPlatform::end_program() { QApplication::quit(); }

}  // namespace kurvex::qt
