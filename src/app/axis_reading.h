#pragma once
// The command line's readings of a chart without a window: the axes proposed from its tick labels
// (--propose-axes) and the paths a PDF page draws (--pdf-paths).
#include <atomic>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "model/app.h"
#include "state/page_drawing.h"

namespace kurvex {

// The drawing of a PDF page, read by the PDF process `pdf_program` under the same limits as a
// page's rendering; nothing, with `why` in words, when it cannot be read.
std::optional<PageDrawing> read_pdf_drawing(const std::string& pdf_program, const std::string& pdf, int page,
                                            std::string& why);

// The PDF page a picture was rendered from by "Load PDF page..." ("<name>-p<page>-<dpi>dpi.png"
// beside "<name>.pdf"), when that PDF is still there.
struct PdfPageSource {
    std::string pdf;
    int page = 1, dpi = 150;
};
std::optional<PdfPageSource> pdf_source_of_picture(const std::string& picture);

// Axes > "Propose axes": the axes proposed from the tick labels of the PDF page the picture came
// from (or read from its pixels), shown over the picture; nothing is taken until the user accepts
// it.
void menu_propose_axes(App& app, const std::string& pdf_program);

// The same in three parts, so that a window can read the chart off its own thread: what the
// reading needs, taken from the state (nothing, said in the hint box, when there is no picture);
// the reading, which touches no App and may run on any thread, and stops early when `stop` is
// set; and its proposal shown, when the picture it was read from is still the one shown.
struct AxisReadingJob {
    std::string picture;
    std::optional<PdfPageSource> source;
    std::string pdf_program;
};
struct AxisReading {
    Proposal proposal;
    std::shared_ptr<const VectorPage> vector_page;  // the page's paths, when they were read
};
std::optional<AxisReadingJob> begin_axis_reading(App& app, const std::string& pdf_program);
AxisReading read_axes(const AxisReadingJob& job, const std::atomic<bool>* stop = nullptr);
void finish_axis_reading(App& app, const AxisReadingJob& job, const AxisReading& reading);
// The reading given up (Esc): the hint box says so.
void abandon_axis_reading(App& app);

// The paths of the page as the picture's own pixels place them, for a Trace press to take.
VectorPage vector_page_of(const PageDrawing& page, double dpi, const std::string& picture);

// Reads the paths of the PDF page behind the picture into the state, or clears them when the
// picture has no PDF page behind it (or it cannot be read: a Trace press then traces by colour).
void load_vector_page(App& app, const std::string& pdf_program);

// Runs --propose-axes or --pdf-paths. The exit status: 0 done (a proposal may still find no axis:
// its JSON says so), 1 the file cannot be read.
int run_chart_reading(const CommandLine& command, const std::string& pdf_program, std::ostream& out,
                      std::ostream& err);

}  // namespace kurvex
