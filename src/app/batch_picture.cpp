#include "app/batch_picture.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>

#include "app/axis_reading.h"
#include "decode/file_pictures.h"
#include "app/limited_process.h"
#include "app/ocr_words.h"
#include "app/pdf_page.h"
#include "app/main_window.h"
#include "app/project_file.h"
#include "app/series_commands.h"
#include "app/startup.h"
#include "decode/picture.h"
#include "decode/png_encoder.h"
#include "files/atomic_file.h"
#include "files/series_csv.h"
#include "files/shortest_number.h"
#include "model/units.h"
#include "state/transform.h"
#include "workspace/calibration.h"
#include "workspace/document_frame.h"
#include "workspace/markers_tables.h"
#include "workspace/axis_proposal_view.h"
#include "workspace/trace_tool.h"
#include "workspace/vector_trace.h"

namespace kurvex {

namespace fs = std::filesystem;

namespace {

// No screen: messages are kept to tell why a picture failed, and every dialog is cancelled.
class BatchDialogs : public NoDialogs {
public:
    std::vector<std::string> messages;
    void message_box(const std::string& text, const std::string&) override { messages.push_back(text); }
};

// A picture's own pixels and the frame its project keeps positions in.
struct PixelFrame {
    double own_width = 0, own_height = 0;  // twips
    double ref_width = 0, ref_height = 0;
    bool ok() const { return own_width > 0 && own_height > 0 && ref_width > 0 && ref_height > 0; }
};

PixelFrame pixel_frame(const App& app) {
    return {app.image_window.picture.own_width, app.image_window.picture.own_height, app.state.ref_width,
            app.state.ref_height};
}

Line scaled(const Line& l, double kx, double ky) {
    Line out = l;
    out.X1 = saturated_position(l.X1 * kx), out.Y1 = saturated_position(l.Y1 * ky);
    out.X2 = saturated_position(l.X2 * kx), out.Y2 = saturated_position(l.Y2 * ky);
    return out;
}

// A line of the frame in the picture's own pixels, and back.
Line to_own_pixels(const PixelFrame& f, const Line& l) {
    return scaled(l, f.own_width / f.ref_width / kTwipsPerPixel, f.own_height / f.ref_height / kTwipsPerPixel);
}

Line from_own_pixels(const PixelFrame& f, const Line& l) {
    return scaled(l, f.ref_width / f.own_width * kTwipsPerPixel, f.ref_height / f.own_height * kTwipsPerPixel);
}

void write_or_stop(const fs::path& path, const std::string& bytes) {
    std::string error;
    if (!write_file_atomically(path.string(), bytes, error))
        throw BatchStop{"cannot write \"" + path.string() + "\": " + error};
}

std::uint32_t argb(Color c) { return 0xff000000u | ((c & 255u) << 16) | (c & 0xff00u) | ((c >> 16) & 255u); }

// The picture reduced to at most 800 pixels across, the axes and every point drawn over it.
std::string overlay_png(const App& app, const std::string& path, std::string& error) {
    const PixelFrame f = pixel_frame(app);
    const double own_w = f.own_width / kTwipsPerPixel, own_h = f.own_height / kTwipsPerPixel;
    const double scale = std::min(1.0, 800.0 / std::max(own_w, own_h));
    const int w = std::max(1, int(std::lround(own_w * scale))), h = std::max(1, int(std::lround(own_h * scale)));
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h), 0xffffffffu);
    error = decode::decode(path, {}, decode::Size{w, h}, px.data(), w);
    if (!error.empty()) return {};
    // Frame twips to overlay pixels.
    const double kx = f.own_width / f.ref_width / kTwipsPerPixel * scale;
    const double ky = f.own_height / f.ref_height / kTwipsPerPixel * scale;
    const auto put = [&](int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = c;
    };
    const auto line = [&](double x1, double y1, double x2, double y2, std::uint32_t c) {
        const int steps = int(std::ceil(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1)))) + 1;
        if (steps > 4 * (w + h)) return;  // far outside the picture
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            put(int(std::lround(x1 + (x2 - x1) * t)), int(std::lround(y1 + (y2 - y1) * t)), c);
        }
    };
    const auto axis = [&](const Line& l, std::uint32_t c) { line(l.X1 * kx, l.Y1 * ky, l.X2 * kx, l.Y2 * ky, c); };
    axis(app.image_window.x_axis, 0xffd00000u);
    axis(app.image_window.y_axis, 0xff0000d0u);
    const SeriesSet& set = app.state.series;
    for (std::size_t i = 0; i < set.count(); ++i) {
        const std::uint32_t c = argb(set[i].color.value_or(app.state.draw_colors[kPrefDigitized]));
        set[i].points.for_each([&](const SeriesPoint& p) {
            const int x = int(std::lround(p.x * kx)), y = int(std::lround(p.y * ky));
            // A 5-pixel square in the series' colour inside a black one, the point at their centre:
            // seen on a curve of the same colour as on white.
            for (int d = -3; d <= 3; ++d)
                put(x + d, y - 3, 0xff000000u), put(x + d, y + 3, 0xff000000u), put(x - 3, y + d, 0xff000000u),
                    put(x + 3, y + d, 0xff000000u);
            for (int d = -2; d <= 2; ++d)
                put(x + d, y - 2, c), put(x + d, y + 2, c), put(x - 2, y + d, c), put(x + 2, y + d, c);
            put(x, y, 0xff000000u);
        });
    }
    std::string png = decode::encode_png_rgb(px, w, h);
    if (png.empty()) error = "it cannot be written as PNG (is libdeflate installed?)";
    return png;
}

std::string place_text(const BatchExtraction& e) {
    return shortest_number_text(e.X) + ", " + shortest_number_text(e.Y);
}

// The resolution a batch renders PDF pages at, and reads their drawing at.
constexpr int kBatchPdfDpi = 150;

// Renders page `input.page` of the PDF into `png`; the reason when it cannot.
std::optional<std::string> render_pdf_page(const BatchOptions& options, const BatchInput& input, const fs::path& png) {
    const ProcessRun run = run_limited(options.pdf_program,
                                       {"render", input.path, std::to_string(input.page), std::to_string(kBatchPdfDpi),
                                        std::to_string(kPdfPageMaxPixels), png.string()},
                                       kPdfRenderSeconds, kPdfRendererMemory, 1 << 16);
    if (!run.started || run.exit_code == 127) return "the PDF reader \"" + options.pdf_program + "\" cannot be started";
    if (run.timed_out) return "the page took longer than " + std::to_string(int(kPdfRenderSeconds)) + " seconds to draw";
    if (run.exit_code == 3 || run.signalled) return "drawing the page needed more memory than it may have";
    if (run.exit_code != 0) {
        const std::string& o = run.output;
        if (o.rfind("error ", 0) == 0) return o.substr(6, o.find('\n') == std::string::npos ? std::string::npos : o.find('\n') - 6);
        return "the PDF cannot be read";
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> pdf_page_count(const BatchOptions& options, const std::string& pdf) {
    const ProcessRun run = run_limited(options.pdf_program, {"pages", pdf}, kPdfOpenSeconds, kPdfRendererMemory, 1 << 12);
    if (!run.started || run.exit_code != 0 || run.output.rfind("pages ", 0) != 0) return std::nullopt;
    const int n = std::atoi(run.output.c_str() + 6);
    return n > 0 ? std::optional<int>(n) : std::nullopt;
}

BatchResult process_batch_picture(const BatchInput& input, const BatchOptions& options) {
    BatchDialogs dialogs;
    decode::FilePictures pictures;
    App app(dialogs, pictures);
    start_program(app, StartOptions{.banner = false, .preferences_file = false});
    dialogs.messages.clear();
    std::string picture = fs::absolute(input.path).lexically_normal().string();
    // A PDF's page is drawn into the output folder first; the project names that picture.
    std::optional<PageDrawing> drawing;
    if (input.page > 0) {
        const fs::path png = fs::absolute(fs::path(options.out_dir) / (input.name + ".png")).lexically_normal();
        if (const auto why = render_pdf_page(options, input, png))
            return {BatchResult::Failed, "page " + std::to_string(input.page) + " cannot be drawn: " + *why, 0};
        picture = png.string();
        std::string why;
        drawing = read_pdf_drawing(options.pdf_program, input.path, input.page, why);
    }

    // The template's calibration, in the own pixels of the picture it was made on.
    Line x_axis, y_axis;
    if (options.template_project) {
        if (!read_project_file(app, *options.template_project))
            return {BatchResult::Failed,
                    "the template cannot be opened: " + (dialogs.messages.empty() ? std::string() : dialogs.messages[0]), 0};
        const PixelFrame f = pixel_frame(app);
        if (!app.image_window.picture.has_picture || !f.ok())
            return {BatchResult::Failed, "the template's picture cannot be read, so its calibration has no pixels", 0};
        x_axis = to_own_pixels(f, app.image_window.x_axis);
        y_axis = to_own_pixels(f, app.image_window.y_axis);
    }
    dialogs.messages.clear();
    std::string why;
    if (!show_picture(app, picture, false, &why)) return {BatchResult::Failed, "the picture cannot be read: " + why, 0};
    app.state.image_file = picture;
    std::string doubt;
    if (options.template_project) {
        const PixelFrame f = pixel_frame(app);
        app.image_window.x_axis = from_own_pixels(f, x_axis);
        app.image_window.y_axis = from_own_pixels(f, y_axis);
        compute_transform(app);
        if (!make_transform(app) || app.state.transform.x_scale == 0 || app.state.transform.y_scale == 0)
            return {BatchResult::Failed, "the template's calibration does not hold on this picture", 0};
    } else {
        // The axes the page's own tick labels give; a doubtful proposal is taken and said so, one
        // without two fitted axes fails the picture.
        // A PDF page's own text and paths, else the picture's pixels and the labels OCR reads.
        std::string unread;
        const Proposal proposal =
            drawing ? propose_from_drawing(*drawing, kBatchPdfDpi) : propose_from_picture(picture, unread);
        if (!unread.empty()) return {BatchResult::Failed, "the picture cannot be read: " + unread, 0};
        show_axis_proposal(app, proposal);
        if (!proposal_acceptable(app) || !accept_axis_proposal(app))
            return {BatchResult::Failed, "no axes were proposed: " + proposal.found, 0};
        if (!proposal.good()) doubt = "the proposed axes are doubtful: " + proposal.found;
    }
    if (drawing)
        app.state.vector_page = std::make_shared<const VectorPage>(vector_page_of(*drawing, kBatchPdfDpi, picture));
    // The template's series, with their names, colours and markers, and none of its points.
    for (std::size_t i = 0; i < app.state.series.count(); ++i)
        if (!app.state.series[i].points.empty()) app.state.series.edit(i).points.clear();
    app.state.selected_point = -1;

    std::vector<std::string> missing;
    std::size_t found_any = 0;
    for (const BatchExtraction& e : options.extractions) {
        std::size_t index = 0;
        if (!e.series.empty()) {
            if (const auto found = app.state.series.find(e.series)) {
                index = *found;
            } else if (const auto refused = new_series(app, e.series)) {
                missing.push_back(place_text(e) + ": " + *refused);
                continue;
            } else {
                index = app.state.series.current_index();
            }
        }
        choose_series(app, index);
        const std::optional<ImagePoint> at = graph_to_image(app.state.transform, e.X, e.Y);
        if (!at) {
            missing.push_back(place_text(e) + " is not a place the axes can show");
            continue;
        }
        if (options.tolerance) app.panel.trace_tolerance.text = shortest_number_text(*options.tolerance);
        const std::size_t before = app.state.series.current().points.size();
        app.panel.hint_box.text.clear();
        if (e.kind == BatchExtraction::Trace) {
            // A curve still drawn as a path on a PDF page gives its own vertices.
            const float x = saturated_position(at->x), y = saturated_position(at->y);
            if (!trace_vector_press(app, x, y)) trace_press(app, x, y);
        } else {
            markers_press(app, saturated_position(at->x), saturated_position(at->y));
        }
        const std::size_t added = app.state.series.current().points.size() - before;
        // A trace with a stretch it could not follow, or that ended inside the plot, needs a look.
        const std::string& said = app.panel.hint_box.text;
        if (added == 0 || said.find("could not be followed") != std::string::npos ||
            said.find("The trace ended at") != std::string::npos)
            missing.push_back(place_text(e) + ": " + said);
        found_any += added;
    }
    choose_series(app, 0);

    const fs::path dir(options.out_dir);
    // The project names itself by its file's name alone, so that a run writes the same bytes
    // whichever folder it writes to.
    write_or_stop(dir / project_output(input), project_file_text(app, project_output(input)));
    write_or_stop(dir / csv_output(input), series_csv_text(app.state.series, app.state.transform, CsvLayout::Long));
    std::string error;
    const std::string png = overlay_png(app, picture, error);
    if (png.empty()) return {BatchResult::Failed, "the overlay cannot be drawn: " + error, found_any};
    write_or_stop(dir / overlay_output(input), png);

    BatchResult result{BatchResult::Done, {}, found_any};
    if (!doubt.empty()) missing.insert(missing.begin(), doubt);
    if (!missing.empty()) {
        std::string reason;
        for (const std::string& m : missing) reason += (reason.empty() ? "" : "; ") + m;
        result.reason = reason;
        // Nothing found where something was asked fails the picture; anything less is doubtful.
        const bool nothing = !options.extractions.empty() && found_any == 0;
        result.status = nothing ? BatchResult::Failed : BatchResult::Doubtful;
    } else if (options.extractions.empty()) {
        result.reason = "calibrated; nothing was asked to be extracted";
    }
    return result;
}

int run_batch_command(const std::vector<std::string>& args, const std::string& pdf_program, std::ostream& out,
                      std::ostream& err, bool terminal) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << batch_usage_text();
        return 0;
    }
    std::string error;
    auto options = parse_batch_arguments(args, error);
    if (options) options->pdf_program = pdf_program;
    if (!options) {
        err << "kurvex batch: " << error << "\n" << batch_usage_text();
        return 2;
    }
    if (!options->merge.empty()) return merge_batches(*options, out, err);
    // A picture's buffers are made again for the next: kept by the allocator rather than handed
    // back to the system, their pages need not be cleared again for every picture.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return run_batch(*options, out, err, terminal, process_batch_picture);
}

}  // namespace kurvex
