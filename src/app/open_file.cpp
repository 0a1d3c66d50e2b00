#include "app/open_file.h"

#include <algorithm>
#include <filesystem>

#include "app/project_file.h"
#include "app/command_line.h"
#include "app/main_window.h"

namespace kurvex {

std::string full_path(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return abs.lexically_normal().string();
}

void remember_recent(std::vector<std::string>& list, const std::string& path) {
    const std::string full = full_path(path);
    std::erase(list, full);
    list.insert(list.begin(), full);
    if (list.size() > kRecentLimit) list.resize(kRecentLimit);
}

bool load_picture_file(App& app, const std::string& path) {
    DocumentSnapshot before = take_snapshot(app);
    if (!show_picture(app, path)) return false;
    app.state.image_file = path;
    remember_recent(app.frame.recent_files, path);
    // The points stay, but the axes start again in the middle of the new picture. One undo takes
    // back the axes and the points' places (the picture stays), which is what a user replacing a
    // scan with a cleaner one of the same chart wants; the project's picture has changed all the
    // same, so the state last saved is out of reach.
    app.history.record(app, std::move(before), kLoadPictureStep, false);
    app.panel.hint_box.text = kPictureLoadedHint;
    return true;
}

bool open_project(App& app, const std::string& path) {
    if (!confirm_discard_changes(app)) return false;
    if (!read_project_file(app, path)) return false;
    note_project(app, path);
    return true;
}

bool open_file(App& app, const std::string& path) {
    if (!is_project_path(path)) return load_picture_file(app, path);
    return open_project(app, path);
}

void note_project(App& app, const std::string& path) {
    app.frame.project_file = full_path(path);
    remember_recent(app.frame.recent_files, path);
}

void open_recent(App& app, const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::erase(app.frame.recent_files, path);
        app.dialogs.message_box("\"" + path + "\" is no longer there; it is taken off the Recent list.",
                                 kRecentTitle);
        return;
    }
    open_file(app, path);
}

}  // namespace kurvex
