#pragma once
// Opening a file named outside the file dialogs: on the command line, dropped on the window,
// picked from the Recent list, or written by a paste or a PDF page.
#include <string>
#include <vector>

#include "model/app.h"

namespace kurvex {

inline constexpr std::size_t kRecentLimit = 8;

// The first choice of the picture dialogs: every format the picture decoders read.
inline const FileFilter kPicturesFilter{
    "Pictures", {"*.jpg", "*.jpeg", "*.jpe", "*.jfif", "*.png", "*.gif", "*.bmp", "*.dib", "*.tif", "*.tiff", "*.webp"}};
// The last choice of every file dialog: any file, a name with no dot too.
inline const FileFilter kAllFilesFilter{"All file", {"*"}};
inline constexpr const char* kRecentTitle = "Recent";

inline constexpr const char* kLoadPictureStep = "Load picture";
inline constexpr const char* kPictureLoadedHint =
    "The axes start again in the middle of the new picture. Edit > Undo Load picture puts the "
    "axes and points as they were back over it.";

// Loads a picture as "Load image..." does after its dialog; the name is kept only when it loads.
// Every picture load comes here (Load image..., Recent, a drop, Paste image, Load PDF page...):
// it asks nothing, since the points stay, and is one undoable step that leaves the document
// unsaved.
bool load_picture_file(App& app, const std::string& path);

// Opens a project as "Open dig..." does after its dialog, once unsaved work was offered to be
// saved (Save, Discard, Cancel): Recent, a drop and the command line come here.
bool open_project(App& app, const std::string& path);

// A project (".dig") is opened by open_project; any other file is loaded as a picture.
bool open_file(App& app, const std::string& path);

// The full path of a file, as the Recent list shows it: absolute, without "." and "..".
std::string full_path(const std::string& path);

// Puts `path` at the top of the list, dropping it from further down, and keeps the last eight.
void remember_recent(std::vector<std::string>& list, const std::string& path);

// A project opened or saved under `path`: it becomes the current project and tops the Recent list.
void note_project(App& app, const std::string& path);

// A pick from File > Recent: the file is opened; one that is no longer there is taken off the
// list with a message saying so.
void open_recent(App& app, const std::string& path);

}  // namespace kurvex
