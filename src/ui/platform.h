#pragma once
// What the logic needs of a windowing toolkit, and nothing more.
#include <optional>
#include <string>

#include "ui/color.h"

namespace kurvex {

struct FileDialogRequest {
    std::string title;
    std::string filter;  // "Text (*.x)|*.x|All file (*.*)|*.*|": description and pattern pairs
    int filter_index = 1;
    std::string default_ext;  // ".dig": added to a name typed without an extension
    std::string file_name;    // proposed name
};

enum class SaveAnswer { Save, Discard, Cancel };

struct PictureInfo {
    bool ok = false;
    float width = 0, height = 0;  // twips, the picture's own size
    std::string error;            // why it failed, for the message box
};

class Platform {
public:
    virtual ~Platform() = default;
    virtual void message_box(const std::string& text, const std::string& title) = 0;
    // A question with the buttons Save, Discard and Cancel; closing the box is Cancel.
    virtual SaveAnswer ask_save_changes(const std::string& text, const std::string& title) = 0;
    // The chosen file name, or nothing when the user cancelled.
    virtual std::optional<std::string> open_file_dialog(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> save_file_dialog(const FileDialogRequest& request) = 0;
    // The chosen colour, or nothing when the user cancelled.
    virtual std::optional<Color> choose_color(Color start) = 0;
    // Loads a picture into the picture area; on failure the picture shown before stays.
    virtual PictureInfo load_picture(const std::string& path) = 0;
    // Removes the picture from the picture area.
    virtual void clear_picture() = 0;
    // The colour of the picture area as drawn at a twip position, or nothing outside it.
    virtual std::optional<Color> color_at(float x, float y) = 0;
    virtual void end_program() = 0;
};

}  // namespace kurvex
