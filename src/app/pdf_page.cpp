/*
 * Turns one page of a PDF into a PNG file and loads that file as the project's picture.
 * load_pdf_page takes a path from its caller or a file dialog, asks the PdfPort for the page
 * count, the user's page and resolution, and the page's size. It then lowers the resolution to one
 * that fits the pixel limits, with the user's consent. It deals with a picture already under the
 * target name, then renders and writes the picture. The small helpers only build message text.
 * Failures end in a message box; cancels and refusals by the user return false silently.
 */
#include "app/pdf_page.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "files/atomic_file.h"
#include "files/file_kind.h"
#include "files/file_name.h"
#include "app/new_file.h"
#include "files/number_text.h"
#include "app/open_file.h"

namespace kurvex {

namespace {

// Whole mebibytes, rounded down by the shift: 3,500,000 bytes gives "3 MB".
std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Whole values print without a fraction: 30.0 gives "30", while 2.5 goes through the "0.0##"
// pattern. The 1e9 bound keeps the cast within long long.
std::string seconds(double s) {
    return s == std::floor(s) && s < 1e9 ? std::to_string(static_cast<long long>(s)) : format_number(s, "0.0##");
}

// Why a piece of the PDF library's work gave nothing; empty when it was cancelled.
std::string why(const PdfReply& reply, const PdfLimits& limits, const std::string& doing) {
    // Done and Cancelled both give an empty reason, which refuse_pdf reads as "say nothing".
    switch (reply.outcome) {
        case PdfOutcome::Done:
        case PdfOutcome::Cancelled:
            return {};
        case PdfOutcome::TimedOut:
            return doing + " took longer than " + seconds(limits.seconds) + " seconds and was stopped";
        case PdfOutcome::OutOfMemory:
            return doing + " needs more than " + megabytes(limits.memory_bytes) + " of memory and was stopped";
        case PdfOutcome::Failed:
            break;
    }
    // Failed falls through to here, using the library's own text when it gave one.
    return reply.error.empty() ? std::string("the PDF library gave no reason") : reply.error;
}

// "The PDF "x.pdf" cannot be read: <reason>." unless the user cancelled.
bool refuse_pdf(App& app, const std::string& pdf, const std::string& reason) {
    // An empty reason means the user cancelled, so no message is shown. The result is false either
    // way, so callers can return it directly.
    if (!reason.empty())
        app.dialogs.message_box("The PDF \"" + pdf + "\" cannot be read: " + reason + ".", kPdfTitle);
    return false;
}

std::string page_of(int page, const std::string& pdf) {
    return "Page " + std::to_string(page) + " of \"" + pdf + "\"";
}

// PDF sizes are in points, 72 to the inch: a width of 612 points gives "8.5".
std::string inches(double points) {
    return format_number(points / 72.0, "0.0");
}

}  // namespace

bool is_pdf_path(const std::string& path) {
    return has_extension(path, ".pdf");
}

// The negated comparisons also catch NaN, so empty, negative, NaN or infinite sizes all give 0.
int highest_fitting_dpi(double width_pt, double height_pt, int dpi) {
    if (!(width_pt > 0) || !(height_pt > 0) || !std::isfinite(width_pt) || !std::isfinite(height_pt)) return 0;
    // A resolution fits when both sides have at least one pixel and stay within kPdfPageMaxSide,
    // and the area stays within kPdfPageMaxPixels. The area is taken in double so the product
    // cannot overflow.
    const auto fits = [&](int d) {
        const PixelSize px = pdf_page_pixels(width_pt, height_pt, d);
        return px.width >= 1 && px.height >= 1 && px.width <= kPdfPageMaxSide && px.height <= kPdfPageMaxSide &&
               double(px.width) * double(px.height) <= double(kPdfPageMaxPixels);
    };
    // A resolution the user asked for that fits is returned unchanged, after clamping.
    const int most = std::clamp(dpi, kMinPdfDpi, kMaxPdfDpi);
    if (fits(most)) return most;
    // Pixels grow with the square of the resolution: start from the estimate, then step to the
    // exact answer, which the rounding of the sides may move by one or two.
    const double estimate = 72.0 * std::sqrt(double(kPdfPageMaxPixels) / (width_pt * height_pt));
    // At d dpi the page takes about (w·d/72)·(h·d/72) pixels; setting that equal to the limit
    // gives the estimate. It is clamped below `most`, which is already known not to fit.
    int d = int(std::clamp(std::floor(estimate), double(kMinPdfDpi), double(most - 1)));
    while (d + 1 < most && fits(d + 1)) ++d;
    while (d >= kMinPdfDpi && !fits(d)) --d;
    // If even kMinPdfDpi fails, the downward loop ends below it and 0 is returned.
    return d >= kMinPdfDpi ? d : 0;
}

bool load_pdf_page(App& app, PdfPort& port, const std::optional<std::string>& given) {
    std::optional<std::string> pdf = given;
    // With no path given, the dialog asks for one; cancelling it returns false.
    if (!pdf) {
        FileDialogRequest request;
        request.title = kPdfTitle;
        request.filters = {kPdfFilter, kAllFilesFilter};
        request.filter_index = 1;
        request.default_ext = ".pdf";
        pdf = app.dialogs.open_file_dialog(request);
        if (!pdf) return false;
    }
    // A pipe or a device would hold the PDF library until its time runs out: refused by name.
    if (const auto why_not = why_not_a_readable_file(*pdf)) return refuse_pdf(app, *pdf, *why_not);

    // Counting pages and reading the page size both run under the opening time limit. Rendering
    // gets its own limits further down.
    const PdfLimits open_limits{kPdfOpenSeconds, kPdfRendererMemory, 0};
    const PdfReply pages = port.page_count(*pdf, open_limits);
    if (pages.outcome != PdfOutcome::Done) return refuse_pdf(app, *pdf, why(pages, open_limits, "opening it"));
    if (pages.pages < 1) return refuse_pdf(app, *pdf, "it has no pages");
    const std::optional<PdfPageChoice> choice = port.ask_page(*pdf, pages.pages);
    if (!choice) return false;
    // The port's choice is checked again here, so a page outside 1..pages, or a resolution below
    // 1, stops the load.
    if (choice->page < 1 || choice->page > pages.pages || choice->dpi < 1) {
        app.dialogs.message_box("The PDF \"" + *pdf + "\" has no page " + std::to_string(choice->page) + ".",
                                 kPdfTitle);
        return false;
    }

    // The page's size decides its resolution before anything is drawn.
    const PdfReply size = port.page_size(*pdf, choice->page, open_limits);
    if (size.outcome != PdfOutcome::Done)
        return refuse_pdf(app, *pdf, why(size, open_limits, "reading the size of page " + std::to_string(choice->page)));
    int dpi = std::clamp(choice->dpi, kMinPdfDpi, kMaxPdfDpi);
    const int fitting = highest_fitting_dpi(size.width, size.height, dpi);
    // The message tells apart a real page too large even at kMinPdfDpi from one whose size is not
    // finite or gives no pixel.
    if (fitting == 0) {
        const PixelSize asked = pdf_page_pixels(size.width, size.height, dpi);
        const PixelSize least = pdf_page_pixels(size.width, size.height, kMinPdfDpi);
        const bool sized = std::isfinite(size.width) && std::isfinite(size.height) && asked.width >= 1 &&
                           asked.height >= 1;
        app.dialogs.message_box(
            page_of(choice->page, *pdf) +
                (sized ? " is too large to show: at " + inches(size.width) + " x " + inches(size.height) +
                             " inches it would take " + std::to_string(least.width) + " x " +
                             std::to_string(least.height) + " pixels even at " + std::to_string(kMinPdfDpi) +
                             " dpi, more than a page may have (" + std::to_string(kPdfPageMaxPixels / 1'000'000) +
                             " megapixels, " + std::to_string(kPdfPageMaxSide) + " pixels a side)."
                       : " has no size that can be shown (its page box is empty or damaged)."),
            kPdfTitle);
        return false;
    }
    // A lowered resolution needs the user's consent; declining returns before anything is drawn.
    if (fitting < dpi) {
        const PixelSize px = pdf_page_pixels(size.width, size.height, dpi);
        const std::string question =
            page_of(choice->page, *pdf) + " is " + inches(size.width) + " x " + inches(size.height) +
            " inches: at " + std::to_string(dpi) + " dpi it would take " + std::to_string(px.width) + " x " +
            std::to_string(px.height) + " pixels, more than the " + std::to_string(kPdfPageMaxPixels / 1'000'000) +
            " megapixels a page may have. Load it at " + std::to_string(fitting) + " dpi instead?";
        if (!port.accept_dpi(question, fitting)) return false;
        dpi = fitting;
    }

    const std::string target = pdf_page_picture_path(*pdf, choice->page, dpi);
    bool replace = false;
    std::error_code ec;
    // A file already under the target name is offered for reuse, so the page need not be drawn
    // again.
    if (std::filesystem::exists(target, ec)) {
        switch (port.ask_replace(target)) {
            case ReplaceAnswer::Cancel:
                return false;
            case ReplaceAnswer::UseExisting:
                // Uses the picture already on disk; nothing is rendered.
                return load_picture_file(app, target);
            case ReplaceAnswer::Replace:
                replace = true;
                break;
        }
    }

    const PdfLimits render_limits{kPdfRenderSeconds, kPdfRendererMemory, kPdfPageMaxPixels};
    const PdfReply rendered = port.render_png(*pdf, choice->page, dpi, render_limits);
    // A render the user cancelled returns quietly, without a message.
    if (rendered.outcome == PdfOutcome::Cancelled) return false;
    // A render reported as Done but with no bytes also counts as a failure.
    if (rendered.outcome != PdfOutcome::Done || rendered.png.empty()) {
        std::string reason = rendered.outcome == PdfOutcome::Done ? "the PDF library gave no picture"
                                                                   : why(rendered, render_limits, "drawing it");
        // The hint about a lower resolution is added only for time or memory stops, and only when
        // a lower resolution remains.
        if (rendered.outcome == PdfOutcome::TimedOut || rendered.outcome == PdfOutcome::OutOfMemory)
            reason += dpi > kMinPdfDpi ? " (a lower resolution may do)" : "";
        app.dialogs.message_box(page_of(choice->page, *pdf) + " could not be rendered: " + reason + ".", kPdfTitle);
        return false;
    }
    // The picture is written whole and closed before it is loaded from its file, so what is shown
    // is exactly the file the project names, read as any picture is read.
    std::string error;
    std::string written;
    // Replacing overwrites the old file through write_file_atomically. Otherwise write_new_file
    // never overwrites anything.
    if (replace) {
        if (write_file_atomically(target, rendered.png, error)) written = target;
    } else {
        // Created only if still absent; a file that appeared meanwhile keeps its contents and
        // the page takes the next free name.
        const std::filesystem::path t(target);
        written = write_new_file(t.parent_path().string(), t.stem().string(), ".png", rendered.png, error);
    }
    // `written` stays empty on either failure path, and `error` then holds the reason.
    if (written.empty()) {
        app.dialogs.message_box("The picture \"" + target + "\" could not be written: " + error + ".",
                                 kPdfTitle);
        return false;
    }
    // The path actually written is loaded, which may differ from `target` when a file took that
    // name in the meantime.
    return load_picture_file(app, written);
}

}  // namespace kurvex
