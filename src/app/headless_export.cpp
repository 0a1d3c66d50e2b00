#include "app/headless_export.h"

#include "app/axis_reading.h"

#include "app/series_commands.h"

#include <ostream>
#include <vector>

#include "app/curve_settings.h"
#include "files/file_kind.h"
#include "app/panel_commands.h"
#include "app/project_file.h"
#include "app/startup.h"
#include "model/units.h"
#include "app/tool_choice.h"
#include "state/transform.h"
#include "workspace/pointer_tools.h"
#include "workspace/region_tool.h"

namespace kurvex {

namespace {

// No screen: messages are collected and every dialog is cancelled.
class HeadlessDialogs : public NoDialogs {
public:
    std::vector<std::string> messages;

    void message_box(const std::string& text, const std::string&) override { messages.push_back(text); }
};

// Pictures are not decoded, since no number the exports hold depends on the pixels or on the
// picture's size.
class HeadlessPictures : public NoPictures {
public:
    PictureInfo load_picture(const std::string& path) override {
        // Only whether the file can be read is checked, so that a project whose picture has gone
        // gets the same warning as in the window. Never opened: a pipe there would wait for ever.
        if (const auto why = why_not_a_readable_file(path)) return {false, 0, 0, *why};
        return {true, kNominalWidth, kNominalHeight, {}};
    }

private:
    static constexpr float kNominalWidth = float(640 * kTwipsPerPixel), kNominalHeight = float(480 * kTwipsPerPixel);
};

}  // namespace

namespace {

// The press, made as the window makes it: the tool chosen, its boxes set, one event.
bool press_on_picture(App& app, const HeadlessPress& press, std::ostream& err) {
    if (!app.image_window.picture.has_picture) {
        err << "kurvex: the project's picture cannot be read, so there is nothing to press on\n";
        return false;
    }
    if (!press.tolerance.empty()) app.panel.trace_tolerance.text = press.tolerance;
    if (press.points == "every") {
        app.panel.trace_spacing.list_index = 1;
    } else if (press.points == "corners") {
        app.panel.trace_spacing.list_index = 2;
    } else if (!press.points.empty()) {
        app.panel.trace_spacing.list_index = 0;
        app.panel.trace_count.text = press.points;
    }
    if (press.loop) app.panel.follow_loops.value = 1;
    choose_tool(app, press.markers ? Markers : Trace);
    const std::optional<ImagePoint> at = graph_to_image(app.state.transform, press.x, press.y);
    if (!make_transform(app) || !at) {
        err << "kurvex: the project's axes are not calibrated, so the press has no place on its picture\n";
        return false;
    }
    if (!press.region.empty()) {
        std::string why;
        if (!set_region_in_graph_units(app, press.region, why)) {
            err << "kurvex: the region cannot be placed on the picture: " << why << '\n';
            return false;
        }
    }
    const std::size_t before = app.state.series.total_points();
    app.history.before_event(app);
    picture_press(app, 1, 0, float(at->x), float(at->y));
    app.history.after_event(app, Gesture::Press);
    err << "kurvex: " << app.panel.hint_box.text << '\n';
    return app.state.series.total_points() > before;
}

}  // namespace

int run_headless_export(const ExportJob& job, std::ostream& err) {
    // An export named after the project itself would replace it: most likely a slip of the hand.
    // So would two exports to one file under two names ("x.txt", "./x.txt", a link): the second
    // would silently take the place of the first.
    for (const auto& out : {job.digitize, job.spline, job.csv}) {
        if (out && same_file(*out, job.project)) {
            err << "kurvex: the export \"" << *out << "\" would replace the project itself\n";
            return 1;
        }
    }
    if (job.digitize && job.spline && same_file(*job.digitize, *job.spline)) {
        err << "kurvex: the exports \"" << *job.digitize << "\" and \"" << *job.spline << "\" are the same file\n";
        return 1;
    }
    HeadlessDialogs dialogs;
    HeadlessPictures nominal;
    // A press reads the picture's pixels; the exports alone need none of them.
    std::unique_ptr<Pictures> read = job.press && job.pictures ? job.pictures() : nullptr;
    if (job.press && !read) {
        err << "kurvex: this program cannot read pictures, so it cannot press on one\n";
        return 1;
    }
    App app(dialogs, read ? *read : static_cast<Pictures&>(nominal));
    start_program(app, StartOptions{.banner = false, .preferences_file = false});
    dialogs.messages.clear();

    if (!read_project_file(app, job.project)) {
        for (const std::string& m : dialogs.messages) err << "kurvex: " << m << '\n';
        return 1;
    }
    for (const std::string& m : dialogs.messages) err << "kurvex: warning: " << m << '\n';
    dialogs.messages.clear();

    if (job.curve_kind != app.panel.curve_kinds.list_index) {
        // As a pick in the curve-type box after opening.
        app.panel.curve_kinds.list_index = job.curve_kind;
        curve_kind_chosen(app);
    }

    if (job.press && !job.pdf_program.empty()) load_vector_page(app, job.pdf_program);
    if (job.press && !press_on_picture(app, *job.press, err)) return 1;

    bool ok = true;
    if (job.digitize)
        ok = save_file_or_report(app, *job.digitize, digitize_export_text(app), "Save [digitize.txt]") && ok;
    if (job.spline)
        ok = save_file_or_report(app, *job.spline, spline_export_text(app), "Save [spline.txt]") && ok;
    if (job.csv) {
        const std::string text = series_csv_text(app.state.series, app.state.transform, job.csv_layout, job.csv_series);
        if (job.csv_series && text.empty()) {
            err << "kurvex: the project has no series named \"" << *job.csv_series << "\"\n";
            return 1;
        }
        ok = save_file_or_report(app, *job.csv, text, kExportAllSeriesTitle) && ok;
    }
    for (const std::string& m : dialogs.messages) err << "kurvex: " << m << '\n';
    return ok ? 0 : 1;
}

}  // namespace kurvex
