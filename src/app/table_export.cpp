/*
 * Turns the digitized points and the spline's control points into text for other programs,
 * converting each stored image position to graph coordinates under the current transform.
 * for_each_row walks either table and hands each row's number and point to a callback, and line
 * joins the fields. The clipboard text, the two CSV forms and the export command all build on
 * these two helpers. The file command picks the table from the page the panel shows.
 */
#include "app/table_export.h"

#include "app/open_file.h"
#include "app/panel_commands.h"
#include "state/transform.h"

namespace kurvex {

namespace {

constexpr const char* kExportCsvTitle = "Export CSV";

std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

template <class Row>
void for_each_row(const App& app, TableChoice table, Row row) {
    const AppState& s = app.state;
    if (table == TableChoice::Digitized) {
        // Row 0 is not used, so digitized points run from 1 up to next_digitized_row less one, and
        // never past either coordinate array. With next_digitized_row 4, the rows are 1, 2 and 3.
        for (int k = 1;
             k < s.next_digitized_row && at(k) < s.digitized_x.size() && at(k) < s.digitized_y.size(); ++k)
            row(k, image_to_graph(s, s.digitized_x[at(k)], s.digitized_y[at(k)]));
    } else {
        // Control points are stored from 0 and numbered from 1: last_control 2 gives rows 1, 2 and
        // 3 from indices 0, 1 and 2.
        for (int i = 0; i <= s.last_control && i <= control_capacity; ++i)
            row(i + 1, image_to_graph(s, s.control_x[at(i)], s.control_y[at(i)]));
    }
}

std::string line(std::initializer_list<std::string> fields, char separator, const char* end) {
    std::string out;
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) out += separator;
        out += f;
        first = false;
    }
    return out + end;
}

const Grid& grid_of(const App& app, TableChoice table) {
    return table == TableChoice::Digitized ? app.panel.point_table : app.panel.control_table;
}

}  // namespace

std::string table_clipboard_text(const App& app, TableChoice table) {
    const Grid& g = grid_of(app, table);
    // The headings come from the grid's row 0, so the clipboard shows the same column names as the
    // table on screen.
    std::string out = line({"point", g.cell(0, 1), g.cell(0, 2)}, '\t', "\n");
    for_each_row(app, table, [&](int n, GraphPoint p) {
        out += line({std::to_string(n), shortest_number_text(p.X), shortest_number_text(p.Y)}, '\t', "\n");
    });
    return out;
}

std::string digitized_csv_text(const App& app) {
    std::string out = "point,X,Y\r\n";
    for_each_row(app, TableChoice::Digitized, [&](int n, GraphPoint p) {
        out += line({std::to_string(n), shortest_number_text(p.X), shortest_number_text(p.Y)}, ',', "\r\n");
    });
    return out;
}

std::string spline_csv_text(const App& app) {
    const AppState& s = app.state;
    std::string out = "series,point,X,Y\r\n";
    for_each_row(app, TableChoice::Controls, [&](int n, GraphPoint p) {
        out += line({"control", std::to_string(n), shortest_number_text(p.X), shortest_number_text(p.Y)}, ',',
                    "\r\n");
    });
    // The curve samples that "spline.txt" lists, at full precision.
    if (s.last_control > 1) {
        for (int j = 0; j <= s.curve_last && j <= curve_capacity; ++j) {
            const GraphPoint p = image_to_graph(s, s.curve_x[at(j)], s.curve_y[at(j)]);
            out += line({"curve", std::to_string(j), shortest_number_text(p.X), shortest_number_text(p.Y)},
                        ',', "\r\n");
        }
    }
    return out;
}

TableChoice shown_table(const App& app) {
    // Any tab other than 2 counts as the Digitize page.
    return app.panel.tabs.selected == 2 ? TableChoice::Controls : TableChoice::Digitized;
}

void menu_file_export_csv(App& app) {
    const bool spline = shown_table(app) == TableChoice::Controls;
    FileDialogRequest request;
    request.title = kExportCsvTitle;
    request.filters = {{"CSV", {"*.csv"}}, kAllFilesFilter};
    request.filter_index = 1;
    request.default_ext = ".csv";
    request.file_name = spline ? "spline.csv" : "digitize.csv";
    const auto chosen = app.dialogs.save_file_dialog(request);
    if (!chosen) return;
    save_file_or_report(app, *chosen, spline ? spline_csv_text(app) : digitized_csv_text(app),
                        kExportCsvTitle);
}

}  // namespace kurvex
