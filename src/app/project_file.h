#pragma once
// Opening and saving projects: the document put in force from a project file, and written to one.
#include <cstddef>
#include <string>

#include "files/project_format.h"
#include "model/app.h"

namespace kurvex {

// Writes the current state to `path`, replacing a file there. When the state cannot be stored or
// the file cannot be written, a message box (title "Save dig") says why, the file that was there
// is left as it was, and the result is false.
bool write_project_file(App& app, const std::string& path);

// Reads the project at `path` and puts it in force. The whole file is checked first: a file that
// cannot be read or is damaged is refused with a message box (title "Open dig") naming the file
// and the fault, the state staying exactly as it was, and the result is false. A picture that is
// not where the project says is looked for beside the project, and then the user may locate it;
// one that cannot be loaded is reported, and the rest of the project is applied all the same,
// without a picture.
bool read_project_file(App& app, const std::string& path);

// File menu "Save dig..." and "Open dig...": the dialog, then the write or the read. A cancelled
// dialog does nothing. Save dig... tells whether it saved; Open dig... first offers to save
// unsaved changes.
bool menu_save_project(App& app);
void menu_open_project(App& app);

// When the document changed since it was opened or saved, asks "Save changes to the project?"
// (Save, Discard, Cancel). True when the caller may go on: nothing was unsaved, the user chose
// Discard, or Save saved the project.
bool confirm_discard_changes(App& app);

// The bytes that write_project_file writes, line 2 naming `path`.
std::string project_file_text(const App& app, const std::string& path);

// The name that "Save dig..." proposes for an image path: the image path up to and including the
// first dot of its file name, then "dig"; with no dot there, the image path followed by
// "default.dig".
std::string propose_dig_name(const std::string& image_file);

}  // namespace kurvex
