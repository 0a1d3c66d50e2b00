#pragma once
// Files the program makes under names of its own (a pasted picture, a rendered PDF page): written
// only under a name that exists nowhere yet, so nothing already there is ever replaced.
#include <string>
#include <string_view>

#include "model/app.h"

namespace kurvex {

struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Writes `bytes` to folder/stem + ext, or to stem-2 + ext, stem-3 + ext ... when that is taken.
// The file is created only if it did not exist, so two writers never share a name. The full path
// written, or an empty text with `error` saying why.
std::string write_new_file(const std::string& folder, const std::string& stem, const std::string& ext,
                           std::string_view bytes, std::string& error);

// "pasted-20261213-142501": the stem of a pasted picture.
std::string pasted_picture_stem(const DateTime& when);

// Where a pasted picture goes: beside the current project, or the working directory.
std::string paste_folder(const App& app);

// Edit > "Paste image": the clipboard's picture as PNG bytes (empty when it holds none) is
// written under a new name and loaded, so the project can name it. False when nothing was loaded.
bool paste_image(App& app, std::string_view png, const DateTime& now);

// The picture rendered from a PDF page: "<pdf folder>/<pdf name>-p<page>-<dpi>dpi.png".
std::string pdf_page_picture_path(const std::string& pdf, int page, int dpi);

}  // namespace kurvex
