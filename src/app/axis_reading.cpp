/*
 * Reads the paths a PDF page draws through a separate PDF process run under time, memory and
 * output limits, and scales them from PDF points to the pixels of the picture rendered from that
 * page. Pictures made by "Load PDF page..." are matched back to their PDF by file name alone. Axis
 * proposals come from that drawing when there is one, and from the picture's pixels otherwise. The
 * window's use is split into three steps: begin takes what is needed from the App, read_axes works
 * without the App on any thread, and finish drops the result if another picture is shown by then.
 */
#include "app/axis_reading.h"

#include "app/ocr_words.h"

#include <filesystem>
#include <ostream>
#include <regex>

#include "app/limited_process.h"
#include "app/pdf_page.h"
#include "workspace/axis_proposal_view.h"

namespace kurvex {

namespace {
// More than any chart's page prints (two million vertices at some 40 bytes), and a bound on a
// page made to flood its reader.
constexpr std::size_t kMostDrawingBytes = std::size_t(256) << 20;
}  // namespace

std::optional<PageDrawing> read_pdf_drawing(const std::string& pdf_program, const std::string& pdf, int page,
                                            std::string& why) {
    // The output is capped at kMostDrawingBytes. The checks below run in a fixed order: not
    // started, timed out, output cut, then the exit code. So a run that is both cut and failing is
    // reported as cut.
    const ProcessRun run = run_limited(pdf_program, {"drawing", pdf, std::to_string(page)}, kPdfRenderSeconds,
                                       kPdfRendererMemory, kMostDrawingBytes);
    if (!run.started) {
        why = "the PDF reader \"" + pdf_program + "\" cannot be started";
        return std::nullopt;
    }
    if (run.timed_out) {
        why = "reading the page took longer than " + std::to_string(int(kPdfRenderSeconds)) + " seconds";
        return std::nullopt;
    }
    if (run.output_cut) {
        why = "the page draws more than can be read";
        return std::nullopt;
    }
    // Exit code 3 and death by a signal both get the same memory message.
    if (run.exit_code == 3 || run.signalled) {
        why = "reading the page needed more memory than it may have";
        return std::nullopt;
    }
    // Exit code 127 gets the same words as a process that never started.
    if (run.exit_code == 127) {
        why = "the PDF reader \"" + pdf_program + "\" cannot be started";
        return std::nullopt;
    }
    if (run.exit_code != 0) {
        const std::string& o = run.output;
        // An output that starts with "error " gives its first line, without that word, as the
        // reason. For example, "error no such page\nmore" gives "no such page". Any other failing
        // output gives a general message.
        if (o.rfind("error ", 0) == 0)
            why = o.substr(6, o.find('\n') == std::string::npos ? std::string::npos : o.find('\n') - 6);
        else
            why = "the PDF reader failed";
        return std::nullopt;
    }
    std::string fault;
    // The output is parsed only after exit code 0. When parsing fails, the parser's fault is
    // joined onto the reason.
    std::optional<PageDrawing> d = parse_page_drawing(run.output, &fault);
    if (!d) why = "the PDF reader's answer is damaged: " + fault;
    return d;
}

std::optional<PdfPageSource> pdf_source_of_picture(const std::string& picture) {
    namespace fs = std::filesystem;
    const fs::path p(picture);
    // For example, "report-p12-300dpi.png" gives the name "report", page 12 and 300 dpi. The digit
    // counts are bounded (at most 9 and 4), so the std::stoi calls below cannot overflow an int.
    static const std::regex name(R"((.+)-p([0-9]{1,9})-([0-9]{1,4})dpi\.png)");
    std::smatch m;
    const std::string file = p.filename().string();
    if (!std::regex_match(file, m, name)) return std::nullopt;
    // The PDF is looked for beside the picture, trying only these three spellings of the extension
    // in order; the first regular file found wins. A filesystem error counts as "not there".
    for (const char* ext : {".pdf", ".PDF", ".Pdf"}) {
        const fs::path pdf = p.parent_path() / (m[1].str() + ext);
        std::error_code ec;
        if (fs::is_regular_file(pdf, ec)) return PdfPageSource{pdf.string(), std::stoi(m[2].str()), std::stoi(m[3].str())};
    }
    return std::nullopt;
}

VectorPage vector_page_of(const PageDrawing& page, double dpi, const std::string& picture) {
    // PDF coordinates are in points, at 72 per inch. At 150 dpi, k = 150/72 ≈ 2.083, so the point
    // (72, 144) becomes the pixel (150, 300). The clip boxes are scaled by the same factor.
    const double k = dpi / 72;
    VectorPage v;
    v.picture = picture;
    for (const DrawnPath& p : page.paths) {
        VectorPath q;
        q.stroked = p.stroked;
        q.rgb = p.rgb;
        q.clip_x0 = p.clip_x0 * k, q.clip_y0 = p.clip_y0 * k, q.clip_x1 = p.clip_x1 * k, q.clip_y1 = p.clip_y1 * k;
        for (const DrawnSubpath& s : p.subpaths) {
            std::vector<double> xy;
            // Each subpath is flattened into one vector laid out as x0, y0, x1, y1, and so on.
            for (const PicturePoint& pt : s.points) xy.push_back(pt.x * k), xy.push_back(pt.y * k);
            q.subpaths.push_back(std::move(xy));
        }
        v.paths.push_back(std::move(q));
    }
    return v;
}

void load_vector_page(App& app, const std::string& pdf_program) {
    // The page is cleared first, so a picture with no PDF behind it, or one whose PDF cannot be
    // read, never keeps the previous picture's paths.
    app.state.vector_page.reset();
    if (!app.image_window.picture.has_picture) return;
    const std::optional<PdfPageSource> source = pdf_source_of_picture(app.state.image_file);
    if (!source) return;
    std::string why;
    // The reason for a failure is dropped here: a failure only leaves the state without a vector
    // page.
    const std::optional<PageDrawing> page = read_pdf_drawing(pdf_program, source->pdf, source->page, why);
    if (page)
        app.state.vector_page =
            std::make_shared<const VectorPage>(vector_page_of(*page, source->dpi, app.state.image_file));
}

std::optional<AxisReadingJob> begin_axis_reading(App& app, const std::string& pdf_program) {
    if (!app.image_window.picture.has_picture) {
        app.panel.hint_box.text = "Propose axes: there is no picture to read.";
        return std::nullopt;
    }
    app.panel.hint_box.text = "Propose axes: reading the chart's axes and tick labels (Esc gives it up)...";
    // The job copies the file name, its PDF source and the program, so that read_axes needs
    // nothing from the App.
    return AxisReadingJob{app.state.image_file, pdf_source_of_picture(app.state.image_file), pdf_program};
}

AxisReading read_axes(const AxisReadingJob& job, const std::atomic<bool>* stop) {
    AxisReading r;
    Proposal& p = r.proposal;
    if (!job.source) {
        // Read from the pixels: the axis lines and ticks found, the labels read by OCR.
        std::string why;
        // Only the reading from pixels is given `stop`. The PDF route below never looks at it.
        p = propose_from_picture(job.picture, why, stop);
        // A non-empty `why` means the picture itself could not be read. Otherwise, a proposal that
        // is not good gets the hint about clicking axis points added to its text.
        if (!why.empty())
            p.found = "The picture cannot be read (" + why + "). Use Axes > Axis points to click two known points on "
                      "each axis.";
        else if (!p.good())
            p.found += " Where the labels cannot be read, Axes > Axis points takes two clicked points on each axis.";
        return r;
    }
    std::string why;
    const std::optional<PageDrawing> page = read_pdf_drawing(job.pdf_program, job.source->pdf, job.source->page, why);
    if (!page) {
        p.found = "Page " + std::to_string(job.source->page) + " of \"" + job.source->pdf + "\" cannot be read: " + why + ".";
        return r;
    }
    // The vector page is built here, off the App, and travels in the result. Only
    // finish_axis_reading stores it in the state.
    r.vector_page = std::make_shared<const VectorPage>(vector_page_of(*page, job.source->dpi, job.picture));
    p = propose_from_drawing(*page, job.source->dpi);
    return r;
}

void finish_axis_reading(App& app, const AxisReadingJob& job, const AxisReading& reading) {
    // The file name is compared, so a result read for a picture that has since been closed or
    // replaced is dropped without a word.
    if (!app.image_window.picture.has_picture || app.state.image_file != job.picture) return;
    if (reading.vector_page) app.state.vector_page = reading.vector_page;
    show_axis_proposal(app, reading.proposal);
}

void abandon_axis_reading(App& app) { app.panel.hint_box.text = "Propose axes: given up; nothing was proposed."; }

void menu_propose_axes(App& app, const std::string& pdf_program) {
    const std::optional<AxisReadingJob> job = begin_axis_reading(app, pdf_program);
    // The three steps run one after another on the calling thread, with no stop flag.
    if (job) finish_axis_reading(app, *job, read_axes(*job));
}

int run_chart_reading(const CommandLine& c, const std::string& pdf_program, std::ostream& out, std::ostream& err) {
    // A PDF is read at the page and dpi on the command line. Any other file is treated as a
    // picture. --pdf-paths is refused for a picture before anything is read.
    const bool pdf = is_pdf_path(c.file);
    if (c.action == CommandAction::PdfPaths && !pdf) {
        err << "kurvex: \"" << c.file << "\" is no PDF: --pdf-paths reads a page of a PDF\n";
        return 1;
    }
    if (!pdf) {
        // A page rendered by "Load PDF page..." is read from its PDF, at the resolution it was rendered.
        if (const std::optional<PdfPageSource> source = pdf_source_of_picture(c.file)) {
            std::string why;
            const std::optional<PageDrawing> page = read_pdf_drawing(pdf_program, source->pdf, source->page, why);
            // When the source PDF cannot be read, its reason is ignored and the reading falls
            // through to the picture's pixels.
            if (page) {
                out << proposal_json(propose_from_drawing(*page, source->dpi));
                return 0;
            }
        }
        std::string why;
        const Proposal from_pixels = propose_from_picture(c.file, why);
        if (!why.empty()) {
            err << "kurvex: \"" << c.file << "\" cannot be read: " << why << "\n";
            return 1;
        }
        out << proposal_json(from_pixels);
        return 0;
    }
    std::string why;
    const std::optional<PageDrawing> page = read_pdf_drawing(pdf_program, c.file, c.page, why);
    if (!page) {
        err << "kurvex: page " << c.page << " of \"" << c.file << "\" cannot be read: " << why << "\n";
        return 1;
    }
    if (c.action == CommandAction::PdfPaths)
        out << describe_paths(*page, c.dpi);
    else
        out << proposal_json(propose_from_drawing(*page, c.dpi));
    return 0;
}

}  // namespace kurvex
