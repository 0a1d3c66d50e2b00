/*
 * Turns one page of a PDF into a PNG file and loads it as the picture. load_pdf_page runs in
 * order: get a path, refuse an unreadable file, ask the port for the page count and for a page and
 * resolution, settle a clash with an existing picture, render, write, tell the port, then load. A
 * failed check shows a message under kPdfTitle and returns false, while a cancel returns false
 * silently.
 */
#include "files/pdf_page.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "files/atomic_file.h"
#include "files/file_kind.h"
#include "files/new_file.h"
#include "ui/open_file.h"

namespace kurvex {

bool is_pdf_path(const std::string& path) {
    // A path shorter than ".pdf" cannot match, and substr below needs at least four characters.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".pdf";
}

bool load_pdf_page(App& app, PdfPort& port, const std::optional<std::string>& given) {
    std::optional<std::string> pdf = given;
    if (!pdf) {
        FileDialogRequest request;
        request.title = kPdfTitle;
        request.filter = kPdfFilter;
        request.filter_index = 1;
        request.default_ext = ".pdf";
        pdf = app.platform.open_file_dialog(request);
        if (!pdf) return false;
    }
    // A pipe or a device named as the PDF would hold the PDF library's open or read for ever.
    if (const auto why = why_not_a_readable_file(*pdf)) {
        app.platform.message_box("The PDF \"" + *pdf + "\" cannot be read: " + *why + ".", kPdfTitle);
        return false;
    }
    std::string error;
    const std::optional<int> pages = port.page_count(*pdf, error);
    // A zero or negative count is reported as "it has no pages"; only a missing count uses the
    // port's error text.
    if (!pages || *pages < 1) {
        app.platform.message_box("The PDF \"" + *pdf + "\" cannot be read: " +
                                     (pages ? std::string("it has no pages") : error) + ".",
                                 kPdfTitle);
        return false;
    }
    const std::optional<PdfPageChoice> choice = port.ask_page(*pdf, *pages);
    if (!choice) return false;
    // The port's choice is checked again: the page must lie in 1..pages and the dpi must be 1 or
    // more.
    if (choice->page < 1 || choice->page > *pages || choice->dpi < 1) {
        app.platform.message_box("The PDF \"" + *pdf + "\" has no page " + std::to_string(choice->page) + ".",
                                 kPdfTitle);
        return false;
    }

    const std::string target = pdf_page_picture_path(*pdf, choice->page, choice->dpi);
    std::error_code ec;
    bool replace = false;
    // If exists fails, it sets ec and returns false, so the picture is written as a new file.
    if (std::filesystem::exists(target, ec)) {
        switch (port.ask_replace(target)) {
            case ReplaceAnswer::Cancel:
                return false;
            case ReplaceAnswer::UseExisting:
                return load_picture_file(app, target);
            case ReplaceAnswer::Replace:
                replace = true;
                break;
        }
    }

    const std::string png = port.render_png(*pdf, choice->page, choice->dpi, error);
    if (png.empty()) {
        app.platform.message_box("Page " + std::to_string(choice->page) + " of \"" + *pdf +
                                     "\" could not be rendered: " + error + ".",
                                 kPdfTitle);
        return false;
    }
    std::string written;
    // Overwriting happens only after the user chose Replace; on failure, written stays empty and
    // error holds the reason.
    if (replace) {
        if (write_file_atomically(target, png, error)) written = target;
    } else {
        // Created only if still absent; a file that appeared meanwhile keeps its contents and
        // the page takes the next free name.
        const std::filesystem::path t(target);
        written = write_new_file(t.parent_path().string(), t.stem().string(), ".png", png, error);
    }
    if (written.empty()) {
        app.platform.message_box("The picture \"" + target + "\" could not be written: " + error + ".",
                                 kPdfTitle);
        return false;
    }
    // The port learns the name actually used, which may differ from target, before the loader
    // reads the file.
    port.written(written);
    return load_picture_file(app, written);
}

}  // namespace kurvex
