#include "files/series_csv.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "files/shortest_number.h"
#include "model/axis_transform.h"

namespace kurvex {

namespace {

constexpr ErrorValues::Side kSides[] = {ErrorValues::XMinus, ErrorValues::XPlus, ErrorValues::YMinus,
                                        ErrorValues::YPlus};
constexpr const char* kSideNames[] = {"x_minus", "x_plus", "y_minus", "y_plus"};

// Fields joined by a separator, lines ended by a line end, each field quoted where it would
// otherwise split a row or a line, or be read as quoted itself.
class TableText {
public:
    TableText(char separator, const char* line_end) : separator_(separator), line_end_(line_end) {}

    void field(std::string_view f) {
        if (!line_start_) out_ += separator_;
        line_start_ = false;
        if (!needs_quotes(f)) {
            out_ += f;
            return;
        }
        out_ += '"';
        for (char c : f) {
            if (c == '"') out_ += '"';
            out_ += c;
        }
        out_ += '"';
    }
    void number(std::optional<double> v) { field(v ? shortest_number_text(*v) : std::string()); }
    void end_line() {
        out_ += line_end_;
        line_start_ = true;
    }
    void reserve(std::size_t n) { out_.reserve(n); }
    std::string take() { return std::move(out_); }

private:
    bool needs_quotes(std::string_view f) const {
        if (separator_ == ',') return f.find_first_of(",\"\r\n") != std::string_view::npos;
        // A spreadsheet pasting tab-separated text reads a field that opens with a quote as quoted.
        return f.find_first_of("\t\r\n") != std::string_view::npos || (!f.empty() && f.front() == '"');
    }

    std::string out_;
    char separator_;
    const char* line_end_;
    bool line_start_ = true;
};

std::vector<const Series*> series_to_write(const SeriesSet& set, const std::optional<std::string>& only) {
    std::vector<const Series*> chosen;
    if (only) {
        if (const auto i = set.find(*only)) chosen.push_back(&set[*i]);
        return chosen;
    }
    for (std::size_t i = 0; i < set.count(); ++i) chosen.push_back(&set[i]);
    return chosen;
}

std::size_t point_count(const std::vector<const Series*>& list) {
    std::size_t n = 0;
    for (const Series* s : list) n += s->points.size();
    return n;
}

void write_long(TableText& table, const std::vector<const Series*>& list, const AxisTransform& t) {
    for (const char* h : {"series", "x", "y", "x_minus", "x_plus", "y_minus", "y_plus", "label"})
        table.field(h);
    table.end_line();
    for (const Series* s : list) {
        s->points.for_each([&](const SeriesPoint& p) {
            const GraphPoint g = image_to_graph(t, p.x, p.y);
            table.field(s->name);
            table.number(g.X);
            table.number(g.Y);
            for (ErrorValues::Side side : kSides) table.number(p.errors.get(side));
            table.field(p.label);
            table.end_line();
        });
    }
}

// The columns a series takes in the wide layout beyond its x and y.
struct WideColumns {
    unsigned char sides = 0;  // the error sides any of its points gives, as ErrorValues::given
    bool labels = false;
    std::vector<const SeriesPoint*> points;
};

void write_wide(TableText& table, const std::vector<const Series*>& list, const AxisTransform& t) {
    std::vector<WideColumns> columns(list.size());
    std::size_t rows = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        WideColumns& c = columns[k];
        c.points.reserve(list[k]->points.size());
        list[k]->points.for_each([&](const SeriesPoint& p) {
            c.sides = static_cast<unsigned char>(c.sides | p.errors.given);
            c.labels = c.labels || !p.label.empty();
            c.points.push_back(&p);
        });
        rows = std::max(rows, c.points.size());
    }

    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::string& name = list[k]->name;
        table.field(name + " x");
        table.field(name + " y");
        for (ErrorValues::Side side : kSides)
            if (columns[k].sides & (1u << side)) table.field(name + " " + kSideNames[side]);
        if (columns[k].labels) table.field(name + " label");
    }
    table.end_line();

    for (std::size_t r = 0; r < rows; ++r) {
        for (const WideColumns& c : columns) {
            const SeriesPoint* p = r < c.points.size() ? c.points[r] : nullptr;
            if (p) {
                const GraphPoint g = image_to_graph(t, p->x, p->y);
                table.number(g.X);
                table.number(g.Y);
            } else {
                table.field({});
                table.field({});
            }
            for (ErrorValues::Side side : kSides)
                if (c.sides & (1u << side)) table.number(p ? p->errors.get(side) : std::nullopt);
            if (c.labels) table.field(p ? std::string_view(p->label) : std::string_view());
        }
        table.end_line();
    }
}

}  // namespace

std::string series_csv_text(const SeriesSet& set, const AxisTransform& t, CsvLayout layout,
                            const std::optional<std::string>& only_series) {
    const std::vector<const Series*> list = series_to_write(set, only_series);
    if (list.empty()) return {};
    TableText table(',', "\r\n");
    table.reserve(64 + point_count(list) * (layout == CsvLayout::Long ? 56 : 40));
    if (layout == CsvLayout::Long)
        write_long(table, list, t);
    else
        write_wide(table, list, t);
    return table.take();
}

std::string series_clipboard_text(const SeriesSet& set, const AxisTransform& t,
                                  const std::optional<std::string>& only_series) {
    const std::vector<const Series*> list = series_to_write(set, only_series);
    if (list.empty()) return {};
    TableText table('\t', "\n");
    table.reserve(64 + point_count(list) * 56);
    write_long(table, list, t);
    return table.take();
}

}  // namespace kurvex
