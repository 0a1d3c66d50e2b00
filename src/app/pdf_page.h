#pragma once
// File > "Load PDF page...": a page of a PDF rendered to a PNG beside the PDF and loaded, so a
// project names the PNG.
//
// A PDF is a program: a few hundred bytes can ask for a page of gigapixels, and a few kilobytes of
// nested forms can run for hours. So the page's size is checked against a pixel budget before
// anything is drawn, and the PDF library's work (opening the file as much as rendering) runs
// where it can be limited in memory and time and stopped on Cancel; the port says how each
// piece of work ended, and this file decides what the user is told.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "model/app.h"

namespace kurvex {

inline constexpr int kDefaultPdfDpi = 300;
// The resolutions the page dialog offers. A page that does not fit the budget even at the lowest
// is refused: a picture coarser than that would not be worth digitizing.
inline constexpr int kMinPdfDpi = 30;
inline constexpr int kMaxPdfDpi = 1200;
inline constexpr const char* kPdfTitle = "Load PDF page";

// The most pixels a rendered page may have. The PDF library draws the whole page into a bitmap
// of 4 bytes a pixel and hands it over as the picture; with its own code, fonts and tables a page
// peaks at about 80 MB plus 4 bytes a pixel, so 80 megapixels take some 400 MB (an A4 page fits
// at 909 dpi, A3 at 643).
inline constexpr std::uint64_t kPdfPageMaxPixels = 80'000'000;
// The longest side a picture decoder reads (decode::Limits::max_side): a thin strip of a page
// must stay a picture the program can open again.
inline constexpr std::int64_t kPdfPageMaxSide = 1 << 20;
// The renderer's whole address space: the 640 MB a picture decoder may hold of a picture
// (decode::Limits::max_decoder_bytes), which leaves a page of the budget room for the fonts and
// pictures it embeds. With the window's own memory the program stays under a gigabyte whatever a
// PDF holds.
inline constexpr std::uint64_t kPdfRendererMemory = 640ULL << 20;
// Wall-clock limits. Opening a PDF and reading a page's size take a fraction of a second for any
// real file; a page still drawing after 8 seconds is one made to hang its reader, or one to draw
// at a lower resolution.
inline constexpr double kPdfOpenSeconds = 3;
inline constexpr double kPdfRenderSeconds = 8;

struct PdfPageChoice {
    int page = 1;  // from 1
    int dpi = kDefaultPdfDpi;
};

enum class ReplaceAnswer { Replace, UseExisting, Cancel };

// How one piece of the PDF library's work ended.
enum class PdfOutcome {
    Done,
    Cancelled,    // by the user: nothing is said and nothing changes
    TimedOut,     // stopped after its time limit
    OutOfMemory,  // stopped at its memory limit
    Failed,       // the library gave up; `error` says why
};

// What the PDF library may use for one piece of work.
struct PdfLimits {
    double seconds = 0;
    std::uint64_t memory_bytes = 0;
    std::uint64_t max_pixels = 0;  // rendering: a page larger than this is refused, not drawn
};

struct PdfReply {
    PdfOutcome outcome = PdfOutcome::Failed;
    std::string error;  // Failed: why, in words ("it is no PDF, or a damaged one")
    int pages = 0;                  // page_count
    double width = 0, height = 0;   // page_size: in points (1/72 inch), as the page is shown
    std::string png;                // render_png: the page as PNG bytes
};

// What the command needs of a PDF library and of the screen.
class PdfPort {
public:
    virtual ~PdfPort() = default;
    // The number of pages.
    virtual PdfReply page_count(const std::string& pdf, const PdfLimits& limits) = 0;
    // The page and resolution the user asks for, or nothing when cancelled.
    virtual std::optional<PdfPageChoice> ask_page(const std::string& pdf, int pages) = 0;
    // The size of a page (from 1), turned as it is shown.
    virtual PdfReply page_size(const std::string& pdf, int page, const PdfLimits& limits) = 0;
    // The page is too large at the resolution asked for: load it at `dpi` instead (true) or stop.
    virtual bool accept_dpi(const std::string& question, int dpi) = 0;
    // The picture of that page already exists: replace it, load it as it is, or stop.
    virtual ReplaceAnswer ask_replace(const std::string& picture) = 0;
    // The page as PNG bytes. The user can cancel it while it runs.
    virtual PdfReply render_png(const std::string& pdf, int page, int dpi, const PdfLimits& limits) = 0;
};

inline const FileFilter kPdfFilter{"PDF", {"*.pdf"}};

// A name ending in ".pdf" (any case).
bool is_pdf_path(const std::string& path);

// A page's size in pixels at a resolution, rounded as the renderer rounds it.
struct PixelSize {
    std::int64_t width = 0, height = 0;
};
inline PixelSize pdf_page_pixels(double width_pt, double height_pt, int dpi) {
    // Sizes past any page are kept as they are for the budget to refuse, not wrapped round.
    const auto pixels = [dpi](double points) {
        const double px = std::floor(points * dpi / 72.0 + 0.5);
        return px >= 0 && px < 9e15 ? std::int64_t(px) : px >= 0 ? std::int64_t(9e15) : 0;
    };
    return {pixels(width_pt), pixels(height_pt)};
}

// The highest resolution up to `dpi` at which the page keeps within kPdfPageMaxPixels and
// kPdfPageMaxSide, or 0 when it does not even at kMinPdfDpi (or has no usable size).
int highest_fitting_dpi(double width_pt, double height_pt, int dpi);

// The command. With `pdf` given (dropped, or named on the command line) no file dialog is shown.
// True when a page was loaded.
bool load_pdf_page(App& app, PdfPort& port, const std::optional<std::string>& pdf = std::nullopt);

}  // namespace kurvex
