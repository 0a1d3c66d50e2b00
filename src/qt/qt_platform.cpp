/*
 * Implements the Dialogs and Pictures ports with Qt. Each dialog first defers to its intercept
 * hook when one is set; otherwise it runs a modal Qt dialog parented to parent_ and turns a cancel
 * into an empty optional. load_picture decodes at fitted_size and hands the image to the picture
 * area. It also keeps a RegionReader, the path, the file identity and whether only Qt reads the
 * format. stream_picture_rows and read_picture_planes depend on that state, so they report an
 * error until a load has succeeded, and clear_picture drops the reader again.
 */
#include "qt/qt_platform.h"

#include "decode/planes_source.h"

#include <cmath>
#include <limits>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QMessageBox>
#include <QStringList>

#include "qt/convert.h"
#include "qt/picture_area.h"
#include "qt/picture_decoder.h"

namespace kurvex::qt {

void QtPlatform::message_box(const std::string& text, const std::string& title) {
    // The hook replaces the box entirely, and nothing is shown.
    if (intercept_message) {
        intercept_message(text, title);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, qs(title), qs(text), QMessageBox::Ok, parent_);
    box.exec();
}

SaveAnswer QtPlatform::ask_save_changes(const std::string& text, const std::string& title) {
    if (intercept_save_question) return intercept_save_question(text);
    QMessageBox box(QMessageBox::Question, qs(title), qs(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_);
    // Enter saves and Escape cancels. Any result other than Save or Discard, including closing the
    // box, counts as Cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save: return SaveAnswer::Save;
        case QMessageBox::Discard: return SaveAnswer::Discard;
        default: return SaveAnswer::Cancel;
    }
}

// For example, description Pictures with patterns *.jpg and *.png gives "Pictures (*.jpg *.png)".
// The filters keep their order, which file_dialog's index relies on.
QStringList name_filters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const std::string& p : f.patterns) patterns << qs(p);
        out << qs(f.description) + " (" + patterns.join(' ') + ")";
    }
    return out;
}

std::optional<std::string> QtPlatform::file_dialog(const FileDialogRequest& request, bool save) {
    if (intercept_file_dialog) return intercept_file_dialog(request, save);
    QFileDialog dialog(parent_, qs(request.title));
    const QStringList filters = name_filters(request.filters);
    dialog.setNameFilters(filters);
    // filter_index counts from 1, so 2 selects filters[1]. Zero or an index past the end leaves
    // Qt's default filter.
    if (request.filter_index >= 1 && request.filter_index <= filters.size())
        dialog.selectNameFilter(filters[request.filter_index - 1]);
    QString ext = qs(request.default_ext);
    // setDefaultSuffix takes the suffix without its dot, so ".png" becomes "png".
    if (ext.startsWith('.')) ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts a new name; opening accepts only an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.file_name.empty()) {
        const QFileInfo info(qs(request.file_name));
        // A directory that does not exist is skipped, but its file name is still preselected.
        if (info.dir().exists()) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    // A cancel or an empty selection gives nullopt; otherwise only the first selected file is
    // returned.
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
    // QColorDialog::getColor returns an invalid colour when the dialog is cancelled.
    if (!c.isValid()) return std::nullopt;
    return from_qcolor(c);
}

std::optional<std::string> QtPlatform::ask_text(const std::string& title, const std::string& label,
                                                const std::string& start) {
    // The hook gets only the title; label and start text are not passed to it.
    if (intercept_text_question) return intercept_text_question(title);
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, qs(title), qs(label), QLineEdit::Normal, qs(start), &ok);
    if (!ok) return std::nullopt;
    return ss(text);
}

std::optional<int> QtPlatform::ask_choice(const std::string& title, const std::string& text,
                                          const std::vector<std::string>& choices) {
    if (intercept_choice_question) return intercept_choice_question(title);
    QMessageBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::NoButton, parent_);
    std::vector<QAbstractButton*> buttons;
    // Choices get buttons in order, so a button's position is the answer. Cancel or closing the
    // box matches none of them and yields nullopt.
    for (const std::string& c : choices) buttons.push_back(box.addButton(qs(c), QMessageBox::AcceptRole));
    box.addButton(QMessageBox::Cancel);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return int(i);
    return std::nullopt;
}

PictureInfo QtPlatform::load_picture(const std::string& path) {
    const QString file = QString::fromUtf8(path.c_str());
    const DecodedPicture decoded = decode_picture(file, fitted_size);
    // On failure nothing loaded earlier is touched: the reader, the Qt-only flag, the path and the
    // identity all stay as they were.
    if (decoded.image.isNull()) return {false, 0, 0, ss(decoded.error)};
    if (picture_) picture_->set_picture(decoded.image, file, decoded.own_size, decoded.identity);
    // The reader gets the path in the file system's encoding through QFile::encodeName.
    regions_ = std::make_unique<decode::RegionReader>(QFile::encodeName(file).toStdString());
    read_by_qt_ = read_only_by_qt(file);
    loaded_path_ = file;
    loaded_identity_ = decoded.identity;
    // The size comes from the picture's own size, not the decoded and possibly smaller image,
    // converted to twips.
    return {true, to_twips(decoded.own_size.width()), to_twips(decoded.own_size.height()), {}};
}

std::string QtPlatform::stream_picture_rows(const PictureRegionRequest& request,
                                            const std::function<void(int y, const std::uint32_t* row)>& row) {
    if (!regions_) return "no picture is loaded";
    // An empty or negative part is refused before any read.
    if (request.width <= 0 || request.height <= 0) return "the part asked for is empty";
    if (read_by_qt_) {
        // Read whole at its own size, as the window read it: Qt's reader has no rows to stream.
        if (request.x < 0 || request.y < 0 || request.width > std::numeric_limits<int>::max() ||
            request.height > std::numeric_limits<int>::max())
            return "the part asked for lies outside the picture";
        QString error;
        const QImage part = read_part_with_qt(
            loaded_path_, loaded_identity_,
            QRect(int(request.x), int(request.y), int(request.width), int(request.height)),
            QSize(int(request.width), int(request.height)), error);
        if (part.isNull()) return ss(error);
        // Rows go to the callback top to bottom, with y counting from 0 inside the part.
        for (int y = 0; y < part.height(); ++y) row(y, reinterpret_cast<const std::uint32_t*>(part.constScanLine(y)));
        return {};
    }
    // All other formats stream the part from the RegionReader.
    return regions_->stream({request.x, request.y, request.width, request.height}, row);
}

std::unique_ptr<PixelSource> QtPlatform::read_picture_planes(std::string& error) {
    error.clear();
    if (!regions_) {
        error = "no picture is loaded";
        return nullptr;
    }
    // The loupe's, when it holds them.
    if (picture_ && picture_->planes()) return std::make_unique<decode::PlanesSource>(picture_->planes());
    std::unique_ptr<decode::PicturePlanes> planes;
    // The reader fills planes and returns an error text; when planes stays null, that text is left
    // in error for the caller.
    error = regions_->planes(planes);
    if (!planes) return nullptr;
    return std::make_unique<decode::PlanesSource>(std::move(planes));
}

void QtPlatform::clear_picture() {
    // Dropping the reader makes every later part or planes request report that no picture is
    // loaded until the next successful load.
    regions_.reset();
    read_by_qt_ = false;
    if (picture_) picture_->clear_picture();
}

std::optional<Color> QtPlatform::color_at(float x, float y) {
    if (!picture_) return std::nullopt;
    // The pixel that holds the position; anything outside the int range is off the picture anyway.
    const auto pixel = [](float t) {
        // x and y are in twips, and floor makes a position just left of 0 fall on pixel -1 rather
        // than truncating to 0.
        const double px = std::floor(t / kTwipsPerPixel);
        // NaN fails both comparisons and also becomes -1.
        return px > -1e9 && px < 1e9 ? static_cast<int>(px) : -1;
    };
    const auto c = picture_->color_at_px(pixel(x), pixel(y));
    if (!c) return std::nullopt;
    return from_qcolor(*c);
}

void QtPlatform::end_program() { QApplication::quit(); }

}  // namespace kurvex::qt
