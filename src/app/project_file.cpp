#include "app/project_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/curve_settings.h"
#include "app/main_window.h"
#include "app/open_file.h"
#include "app/panel_commands.h"
#include "files/bounded_read.h"
#include "files/number_text.h"
#include "files/project_format.h"
#include "state/transform.h"
#include "workspace/curve_driver.h"
#include "workspace/markers_tables.h"

namespace kurvex {

namespace {

const FileFilter kDigFilter{"DIG", {"*.dig"}};
constexpr const char* kOpenTitle = "Open dig";
constexpr const char* kSaveTitle = "Save dig";
constexpr const char* kGridPattern = "#####0.0#####";

std::string trim_spaces(const std::string& t) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

// The project the document is now, as a file holds it.
Project project_of(const App& app) {
    const AppState& s = app.state;
    const Line& lx = app.image_window.x_axis;
    const Line& ly = app.image_window.y_axis;
    Project p;
    p.image_file = s.image_file;
    p.axes_origin_x = lx.X1;
    p.axes_origin_y = lx.Y1;
    p.x_end_x = lx.X2;
    p.x_end_y = lx.Y2;
    p.y_end_x = ly.X2;
    p.y_end_y = ly.Y2;
    for (std::size_t i = 0; i < p.axis_values.size(); ++i) p.axis_values[i] = app.panel.axis_values[i].text;
    p.transform = s.transform;
    p.base_height = s.base_height;
    p.base_width = s.base_width;
    p.ref_width = s.ref_width;
    p.ref_height = s.ref_height;
    // The "[digitized coordinates]" lines hold the first series' first hundred points, what every
    // reader of the format takes, and the spare slot after them.
    const PointList& points = s.series[0].points;
    const std::size_t n = std::min<std::size_t>(points.size(), digitized_capacity);
    p.point_slots = int(n) + 1;
    p.point_x.assign(n + 2, 0.0f);
    p.point_y.assign(n + 2, 0.0f);
    for (std::size_t k = 0; k < n; ++k) {
        p.point_x[k + 1] = points[k].x;
        p.point_y[k + 1] = points[k].y;
    }
    // Every series, which the format writes in a section of its own only when the slots above
    // cannot say it all.
    for (std::size_t i = 0; i < s.series.count(); ++i) p.series.push_back(s.series[i]);
    p.current_series = s.series.current_index();
    p.region = s.region;
    p.last_control = s.last_control;
    for (int i = 0; i <= std::min(s.last_control, control_capacity); ++i) {
        p.control_x.push_back(s.control_x[static_cast<std::size_t>(i)]);
        p.control_y.push_back(s.control_y[static_cast<std::size_t>(i)]);
    }
    return p;
}

void refuse(App& app, const std::string& path, const std::string& why) {
    app.dialogs.message_box("The project \"" + path + "\" cannot be opened: " + why + ". Nothing was changed.",
                             kOpenTitle);
}

// Shows the picture the project names in image_file. A name that is not there is looked for
// relative to the project's own folder and then by its file name beside the project, so a
// project moved with its picture, or opened from another working folder, finds it; after that
// the user may locate it. image_file keeps the stored name unless the user located another file:
// a save then writes back what was read, which still works where the project was made, and only
// a choice the user made changes the file. A picture found nowhere leaves the project without a
// picture rather than over the one shown before, which belongs to another chart.
void show_project_picture(App& app, const std::string& project_path) {
    namespace fs = std::filesystem;
    const std::string stored = app.state.image_file;
    std::string why;
    if (stored.empty()) {
        show_picture(app, "", false);  // a project made without a picture shows none
        return;
    }
    if (show_picture(app, stored, false, &why)) return;
    std::error_code ec;
    if (fs::exists(stored, ec)) {
        // There but unreadable: another file of the same name elsewhere would hide the fault.
        report_picture_failure(app, stored, why);
        show_picture(app, "", false);
        return;
    }
    const fs::path folder = fs::path(project_path).parent_path();
    const fs::path name = fs::path(stored).filename();
    std::vector<fs::path> places;
    if (fs::path(stored).is_relative()) places.push_back(folder / stored);
    if (!name.empty()) places.push_back(folder / name);
    for (const fs::path& place : places) {
        if (place.lexically_normal() == fs::path(stored).lexically_normal() || !fs::exists(place, ec)) continue;
        if (!show_picture(app, place.string(), true)) show_picture(app, "", false);
        return;
    }
    FileDialogRequest request;
    request.title = "Locate the picture \"" + name.string() + "\"";
    request.filters = {kPicturesFilter, kAllFilesFilter};
    request.filter_index = 1;
    request.file_name = name.string();
    if (const auto chosen = app.dialogs.open_file_dialog(request)) {
        if (show_picture(app, *chosen, true)) {
            app.state.image_file = *chosen;
            return;
        }
    } else {
        app.dialogs.message_box("The picture \"" + stored +
                                     "\" is not there, nor beside the project: the project opens without a "
                                     "picture, and keeps the picture's name.",
                                 kOpenTitle);
    }
    show_picture(app, "", false);
}

void apply(App& app, const Project& p, const std::string& project_path) {
    AppState& s = app.state;
    ImageForm& f = app.image_window;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };

    // Markers of control points the new project does not have would otherwise stay on the
    // picture, beside points they no longer belong to.
    for (int i = p.last_control + 1; i <= control_capacity; ++i) f.control_markers[at(i)].visible = false;

    s.image_file = p.image_file;
    show_project_picture(app, project_path);

    // The stored positions refer to the box at its reference size, which may differ from the fit
    // that show_picture chose for this window: give the box that size, so that the axes, the points
    // and the transform sit on the picture where they were saved.
    if (p.ref_width > 0 && p.ref_height > 0) {
        f.picture.width = p.ref_width;
        f.picture.height = p.ref_height;
        // The ruler is not stored: it takes its default place on the box.
        Line& d = f.ruler;
        d.X1 = p.ref_width / 4;
        d.X2 = 3 * p.ref_width / 4;
        d.Y1 = d.Y2 = p.ref_height / 2;
    }

    f.x_axis.X1 = f.y_axis.X1 = p.axes_origin_x;
    f.x_axis.Y1 = f.y_axis.Y1 = p.axes_origin_y;
    f.x_axis.X2 = p.x_end_x;
    f.x_axis.Y2 = p.x_end_y;
    f.y_axis.X2 = p.y_end_x;
    f.y_axis.Y2 = p.y_end_y;
    for (int i = 0; i < 4; ++i) {
        app.panel.axis_values[at(i)].text = p.axis_values[at(i)];
        app.panel.axis_values[at(i)].fault.clear();
    }
    app.panel.log_scale[0].value = p.transform.x_log ? 1 : 0;
    app.panel.log_scale[1].value = p.transform.y_log ? 1 : 0;

    // The stored transform is put in force as it is; the next recomputation replaces it.
    s.transform = p.transform;

    s.base_height = p.base_height;
    s.base_width = p.base_width;
    s.ref_width = p.ref_width;
    s.ref_height = p.ref_height;

    // The points: the series section when the file has one, else the digitized slots as one
    // series (the spare slot after them holds no point). Their rows show what the stored
    // transform gives for them.
    const bool show_digitized = app.prefs_window.switches[kPrefDigitized].value != 0;
    std::vector<Series> series = p.series;
    if (series.empty()) {
        Series first = default_series(0);
        for (int k = 1; k < p.point_slots; ++k) {
            SeriesPoint point;
            point.x = p.point_x[at(k)];
            point.y = p.point_y[at(k)];
            first.points.push_back(std::move(point));
        }
        series.push_back(std::move(first));
    }
    for (Series& one : series) {
        PointList written;
        one.points.for_each([&](const SeriesPoint& read) {
            SeriesPoint point = read;
            const GraphPoint q = image_to_graph(s, point.x, point.y);
            point.x_text = format_axis_number(q.X, kGridPattern, s.transform.x_log);
            point.y_text = format_axis_number(q.Y, kGridPattern, s.transform.y_log);
            point.marker_hidden = !show_digitized;
            written.push_back(std::move(point));
        });
        one.points = std::move(written);
    }
    s.series.reset(std::move(series.front()));
    for (std::size_t i = 1; i < series.size(); ++i) s.series.add(std::move(series[i]));
    s.series.choose(p.series.empty() ? 0 : p.current_series);
    s.selected_point = -1;

    s.region = p.region;
    app.image_window.region_draft = RegionDraft{};

    s.last_control = p.last_control;
    const bool show_controls = app.prefs_window.switches[kPrefControl].value != 0;
    for (int i = 0; i <= p.last_control; ++i) {
        s.control_x[at(i)] = p.control_x[at(i)];
        s.control_y[at(i)] = p.control_y[at(i)];
        place_control_marker(app, i, s.control_x[at(i)], s.control_y[at(i)]);
        if (show_controls) {
            f.control_markers[at(i)].border_color = s.draw_colors[kPrefControl];
            f.control_markers[at(i)].visible = true;
        }
    }

    Grid& g1 = app.panel.point_table;
    if (s.series.current().points.empty())
        g1.set_rows(1);  // an opened project with no points shows no rows
    else
        show_current_series(app);
    Grid& g2 = app.panel.control_table;
    g2.set_rows(p.last_control + 2);
    for (int i = 0; i <= p.last_control; ++i) {
        const GraphPoint q = image_to_graph(s, s.control_x[at(i)], s.control_y[at(i)]);
        g2.cell(i + 1, 0) = format_number(i + 1, "###");
        g2.cell(i + 1, 1) = format_axis_number(q.X, kGridPattern, s.transform.x_log);
        g2.cell(i + 1, 2) = format_axis_number(q.Y, kGridPattern, s.transform.y_log);
    }

    // The order list follows the new number of control points, as after an edit: a selection left
    // from the previous project could ask for a B-spline order the new points cannot have.
    fill_order_list(app);
    generate_curve(app);
    redraw_curve(app);
}

}  // namespace

std::string project_file_text(const App& app, const std::string& path) { return project_text(project_of(app), path); }

bool write_project_file(App& app, const std::string& path) {
    if (const auto why = why_unstorable(project_of(app), path)) {
        app.dialogs.message_box("The project cannot be saved as \"" + path + "\": " + *why + ". Nothing was written.",
                                 kSaveTitle);
        return false;
    }
    if (!save_file_or_report(app, path, project_file_text(app, path), kSaveTitle)) return false;
    app.history.mark_saved();
    return true;
}

bool read_project_file(App& app, const std::string& path) {
    const BoundedRead file = read_file_bounded(path, kMaxProjectFileBytes);
    if (!file.ok) {
        refuse(app, path, file.error);
        return false;
    }
    if (file.truncated) {
        refuse(app, path,
               "it is larger than " + std::string(kMaxProjectFileSize) + ", far more than a project file holds");
        return false;
    }
    if (file.bytes.find('\0') != std::string::npos) {
        refuse(app, path, "it holds binary data, not the text of a project file");
        return false;
    }
    std::string error;
    const std::optional<Project> project = parse_project(file.bytes, error);
    if (!project) {
        refuse(app, path, error);
        return false;
    }
    apply(app, *project, path);
    app.history.clear();  // a new document, and nothing in it unsaved
    return true;
}

bool confirm_discard_changes(App& app) {
    if (!app.history.modified()) return true;
    switch (app.dialogs.ask_save_changes("Save changes to the project?", "Kurvex")) {
        case SaveAnswer::Save: return menu_save_project(app);
        case SaveAnswer::Discard: return true;
        case SaveAnswer::Cancel: return false;
    }
    return false;
}

std::string propose_dig_name(const std::string& image_file) {
    // The picture's own file name, cut at its first dot: a dot in a folder name
    // ("/home/j.smith/charts/a.png") is no part of it. A name with no dot keeps it whole.
    const std::size_t name = image_file.find_last_of('/') + 1;  // 0 without a folder
    const std::size_t dot = image_file.find('.', name + 1);
    if (dot == std::string::npos) return image_file + "default.dig";
    return image_file.substr(0, dot + 1) + "dig";
}

bool menu_save_project(App& app) {
    const std::string image = trim_spaces(app.state.image_file);

    FileDialogRequest request;
    request.title = kSaveTitle;
    request.filters = {kDigFilter, kAllFilesFilter};
    request.filter_index = 1;
    request.default_ext = ".dig";
    request.file_name = propose_dig_name(image);
    const auto chosen = app.dialogs.save_file_dialog(request);
    if (!chosen) return false;  // cancelled: nothing changes, nothing is written

    app.state.image_file = image;
    const bool saved = write_project_file(app, *chosen);
    if (saved) note_project(app, *chosen);
    redraw_curve(app);
    return saved;
}

void menu_open_project(App& app) {
    if (!confirm_discard_changes(app)) return;
    FileDialogRequest request;
    request.title = kOpenTitle;
    request.filters = {kDigFilter, kAllFilesFilter};
    request.filter_index = 1;
    request.default_ext = ".dig";
    const auto chosen = app.dialogs.open_file_dialog(request);
    if (!chosen) return;
    if (read_project_file(app, *chosen)) note_project(app, *chosen);
}

}  // namespace kurvex
