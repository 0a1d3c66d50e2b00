#pragma once
// The two ports implemented with Qt: dialogs and message boxes, and the picture.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "decode/picture.h"

#include "model/dialogs.h"
#include "model/pictures.h"

namespace kurvex::qt {

class PictureArea;

// The filters as a file dialog lists them: "Pictures (*.jpg *.png)", one for each.
QStringList name_filters(const std::vector<FileFilter>& filters);

class QtPlatform : public Dialogs, public Pictures {
public:
    QtPlatform() = default;
    void attach(QWidget* dialog_parent, PictureArea* picture) {
        parent_ = dialog_parent;
        picture_ = picture;
    }

    // When set, message boxes go here instead of a modal window (the offscreen tests answer them).
    std::function<void(const std::string& text, const std::string& title)> intercept_message;
    // When set, the save question is answered here.
    std::function<SaveAnswer(const std::string& text)> intercept_save_question;
    // When set, file and colour dialogs ask these instead of showing a window.
    std::function<std::optional<std::string>(const FileDialogRequest&, bool save)> intercept_file_dialog;
    std::function<std::optional<Color>(Color)> intercept_color_dialog;
    // Tests answer the text and choice questions here, by their titles, instead of a dialog.
    std::function<std::optional<std::string>(const std::string& title)> intercept_text_question;
    std::function<std::optional<int>(const std::string& title)> intercept_choice_question;

    // The size the picture area will have for a picture of a given size (the fit into the image
    // window), so that a large scan is decoded only at the resolution the box shows.
    std::function<QSize(QSize own)> fitted_size;

    void message_box(const std::string& text, const std::string& title) override;
    SaveAnswer ask_save_changes(const std::string& text, const std::string& title) override;
    std::optional<std::string> open_file_dialog(const FileDialogRequest& request) override;
    std::optional<std::string> save_file_dialog(const FileDialogRequest& request) override;
    std::optional<Color> choose_color(Color start) override;
    std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                        const std::string& start) override;
    std::optional<int> ask_choice(const std::string& title, const std::string& text,
                                  const std::vector<std::string>& choices) override;
    PictureInfo load_picture(const std::string& path) override;
    std::unique_ptr<PixelSource> read_picture_planes(std::string& error) override;
    std::string stream_picture_rows(const PictureRegionRequest& request,
                                    const std::function<void(int y, const std::uint32_t* row)>& row) override;
    void clear_picture() override;
    std::optional<Color> color_at(float x, float y) override;
    void end_program() override;

private:
    std::optional<std::string> file_dialog(const FileDialogRequest& request, bool save);

    QWidget* parent_ = nullptr;
    PictureArea* picture_ = nullptr;
    std::unique_ptr<decode::RegionReader> regions_;  // the loaded picture's file
    // A picture only Qt's reader reads: its parts come from that reader, from the file as loaded.
    bool read_by_qt_ = false;
    QString loaded_path_;
    decode::FileIdentity loaded_identity_;
};

}  // namespace kurvex::qt
