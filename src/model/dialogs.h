#pragma once
// What the logic asks of the user through a windowing toolkit: messages, the question before
// unsaved work is dropped, file and colour dialogs, and the end of the program.
#include <optional>
#include <string>
#include <vector>

#include "model/color.h"

namespace kurvex {

// One choice of a file dialog's list of types: what it is called ("Pictures") and the names it
// shows ("*.jpg", "*.png"; "*" for every file).
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;
    bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
    std::string title;
    std::vector<FileFilter> filters;
    int filter_index = 1;     // the filter chosen at first, counted from 1
    std::string default_ext;  // ".dig": added to a name typed without an extension
    std::string file_name;    // proposed name
};

enum class SaveAnswer { Save, Discard, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message_box(const std::string& text, const std::string& title) = 0;
    // A question with the buttons Save, Discard and Cancel; closing the box is Cancel.
    virtual SaveAnswer ask_save_changes(const std::string& text, const std::string& title) = 0;
    // The chosen file name, or nothing when the user cancelled.
    virtual std::optional<std::string> open_file_dialog(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> save_file_dialog(const FileDialogRequest& request) = 0;
    // The chosen colour, or nothing when the user cancelled.
    virtual std::optional<Color> choose_color(Color start) = 0;
    // A line of text typed into a box that starts with `start`, or nothing when the user cancelled.
    virtual std::optional<std::string> ask_text(const std::string& title, const std::string& label,
                                                const std::string& start) = 0;
    // One of `choices` (its index), or nothing when the user cancelled.
    virtual std::optional<int> ask_choice(const std::string& title, const std::string& text,
                                          const std::vector<std::string>& choices) = 0;
    virtual void end_program() = 0;
};

// Where there is nobody to ask: messages go nowhere, every question and dialog is cancelled, and
// the program is not ended from here.
class NoDialogs : public Dialogs {
public:
    void message_box(const std::string&, const std::string&) override {}
    SaveAnswer ask_save_changes(const std::string&, const std::string&) override { return SaveAnswer::Cancel; }
    std::optional<std::string> open_file_dialog(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> save_file_dialog(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<Color> choose_color(Color) override { return std::nullopt; }
    std::optional<std::string> ask_text(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<int> ask_choice(const std::string&, const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void end_program() override {}
};

}  // namespace kurvex
