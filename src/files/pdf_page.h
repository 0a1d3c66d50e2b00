#pragma once
// File > "Load PDF page...": a page of a PDF rendered to a PNG beside the PDF and loaded, so a
// project names the PNG.
#include <optional>
#include <string>

#include "ui/app.h"

namespace kurvex {

inline constexpr int kDefaultPdfDpi = 300;
inline constexpr const char* kPdfTitle = "Load PDF page";

struct PdfPageChoice {
    int page = 1;  // from 1
    int dpi = kDefaultPdfDpi;
};

enum class ReplaceAnswer { Replace, UseExisting, Cancel };

// What the command needs of a PDF library and of the screen.
class PdfPort {
public:
    virtual ~PdfPort() = default;
    // The number of pages, or nothing with `error` saying why the file cannot be read.
    virtual std::optional<int> page_count(const std::string& pdf, std::string& error) = 0;
    // The page and resolution the user asks for, or nothing when cancelled.
    virtual std::optional<PdfPageChoice> ask_page(const std::string& pdf, int pages) = 0;
    // The picture of that page already exists: replace it, load it as it is, or stop.
    virtual ReplaceAnswer ask_replace(const std::string& picture) = 0;
    // The page as PNG bytes, or an empty text with `error` saying why.
    virtual std::string render_png(const std::string& pdf, int page, int dpi, std::string& error) = 0;
    // The page last rendered now lies in `picture`, about to be loaded: a port that still holds
    // its pixels may hand them to the picture loader, which then need not decode the file.
    virtual void written(const std::string& picture) { (void)picture; }
};

inline constexpr const char* kPdfFilter = "PDF (*.pdf)|*.pdf|All file (*.*)|*.*|";

// A name ending in ".pdf" (any case).
bool is_pdf_path(const std::string& path);

// The command. With `pdf` given (dropped, or named on the command line) no file dialog is shown.
// True when a page was loaded.
bool load_pdf_page(App& app, PdfPort& port, const std::optional<std::string>& pdf = std::nullopt);

}  // namespace kurvex
