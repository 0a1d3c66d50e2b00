/*
 * Turns a set of series into table text and reads pasted tables back into rows. On the writing
 * side, series_to_write picks the series, and write_long or write_wide walks their points. Each
 * point's image place goes through image_to_graph and into a TableText, which joins and quotes the
 * fields for the chosen separator. On the reading side, parse_pasted_rows splits the text into
 * non-blank lines and picks one separator from the first of them. It then decides from that line
 * whether there is a heading or row numbers, and turns every remaining line into a PastedRow with
 * split_cells and cell_number.
 */
#include "files/series_csv.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "files/shortest_number.h"
#include "model/axis_transform.h"

namespace kurvex {

namespace {

// kSideNames is indexed by a Side's own value, and the writers test `1u << side` against
// ErrorValues::given. The two arrays must therefore list the sides in the order of their enum
// values.
constexpr ErrorValues::Side kSides[] = {ErrorValues::XMinus, ErrorValues::XPlus, ErrorValues::YMinus,
                                        ErrorValues::YPlus};
constexpr const char* kSideNames[] = {"x_minus", "x_plus", "y_minus", "y_plus"};

// Fields joined by a separator, lines ended by a line end, each field quoted where it would
// otherwise split a row or a line, or be read as quoted itself.
class TableText {
public:
    // Only the pointer to the line end is kept, so it must outlive the table; both callers pass
    // string literals.
    TableText(char separator, const char* line_end) : separator_(separator), line_end_(line_end) {}

    // A separator goes before every field but the first of a line. Quoting doubles each inner
    // quote: with ',' the field a"b is written "a""b".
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
    // A missing value gives an empty field, and so does a non-finite one, since
    // shortest_number_text returns empty text for it.
    void number(std::optional<double> v) { field(v ? shortest_number_text(*v) : std::string()); }
    void end_line() {
        out_ += line_end_;
        line_start_ = true;
    }
    void reserve(std::size_t n) { out_.reserve(n); }
    // Moves the text out, leaving the buffer moved-from; each caller takes it once, at the end.
    std::string take() { return std::move(out_); }

private:
    // With ',' a comma, a quote or a line break forces quotes. With a tab only a tab, a line break
    // or a leading quote does, so commas and inner quotes pass through unchanged.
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

// With a name given, the result holds the one series found or nothing at all. Callers turn an
// empty list into empty text, with no heading line.
std::vector<const Series*> series_to_write(const SeriesSet& set, const std::optional<std::string>& only) {
    std::vector<const Series*> chosen;
    if (only) {
        if (const auto i = set.find(*only)) chosen.push_back(&set[*i]);
        return chosen;
    }
    for (std::size_t i = 0; i < set.count(); ++i) chosen.push_back(&set[i]);
    return chosen;
}

// Used only to estimate how much to reserve for the output.
std::size_t point_count(const std::vector<const Series*>& list) {
    std::size_t n = 0;
    for (const Series* s : list) n += s->points.size();
    return n;
}

// The heading is fixed and every row has all eight fields. Series are written in list order, and
// each series' points in the order for_each gives them.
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
    // A bit mask with bit `side` set when at least one of the series' points gives that error
    // side.
    unsigned char sides = 0;  // the error sides any of its points gives, as ErrorValues::given
    bool labels = false;
    std::vector<const SeriesPoint*> points;
};

// One pass gathers each series' columns and points, and the row count is the longest series. For
// example, A has 3 points without errors and B has 5 points, one with a y_minus. The heading is
// then "A x,A y,B x,B y,B y_minus", and there are 5 rows.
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
            // Past the end of a shorter series p is null, and every column of that series still
            // gets an empty field, so the columns stay aligned. In the example, rows 4 and 5 start
            // with two empty fields for A.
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
    // CSV lines end in CR LF, while the clipboard text below uses LF.
    TableText table(',', "\r\n");
    // Only a capacity guess of about 56 bytes a long row and 40 a wide one; the text grows past it
    // if needed.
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

namespace kurvex {

namespace {

enum class PastedColumn { Skip, X, Y, XMinus, XPlus, YMinus, YPlus, Label };

// Strips only spaces, tabs and CR; a cell made of nothing else gives the empty string.
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

// A line's cells. Tab and comma separated cells may be quoted, their quotes doubled.
std::vector<std::string> split_cells(std::string_view line, char separator) {
    std::vector<std::string> cells;
    // With space as separator, runs of spaces, tabs and CR split the cells and quotes have no
    // meaning, so no empty cell is ever made.
    if (separator == ' ') {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            if (i >= line.size()) break;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            cells.emplace_back(line.substr(start, i - start));
        }
        return cells;
    }
    std::string cell;
    bool quoted = false, was_quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"' && trimmed(cell).empty()) {
            quoted = was_quoted = true;
            cell.clear();
        } else if (c == separator) {
            cells.push_back(was_quoted ? cell : trimmed(cell));
            cell.clear();
            was_quoted = false;
        } else {
            cell += c;
        }
    }
    // The last cell is always pushed, so "1,2," gives three cells, the last one empty.
    cells.push_back(was_quoted ? cell : trimmed(cell));
    return cells;
}

// A cell as a number: the whole cell, with '.' as the decimal point whatever the locale; a
// leading '+' and the minus sign U+2212 are taken too.
std::optional<double> cell_number(std::string text) {
    // U+2212 becomes '-' and one leading '+' is dropped, so "−2.5" reads as -2.5. from_chars must
    // use up the whole text, and infinities and NaN are refused.
    text = trimmed(text);
    static const std::string kMinus = "\u2212";
    if (text.compare(0, kMinus.size(), kMinus) == 0) text = "-" + text.substr(kMinus.size());
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

PastedColumn column_named(const std::string& heading) {
    static const std::pair<const char*, PastedColumn> kNames[] = {
        {"x", PastedColumn::X},           {"y", PastedColumn::Y},
        {"x_minus", PastedColumn::XMinus}, {"x_plus", PastedColumn::XPlus},
        {"y_minus", PastedColumn::YMinus}, {"y_plus", PastedColumn::YPlus},
        {"label", PastedColumn::Label}};
    // Headings are matched after trimming and without regard to case, so " X " is the x column;
    // any other name is skipped.
    const std::string h = lower(trimmed(heading));
    for (const auto& [name, column] : kNames)
        if (h == name) return column;
    return PastedColumn::Skip;
}

}  // namespace

std::optional<std::vector<PastedRow>> parse_pasted_rows(const std::string& text, std::size_t max_rows,
                                                       std::string& error) {
    // Numbers count blank lines as well, from 1, so messages name the line as the user sees it in
    // the text.
    std::vector<std::pair<std::size_t, std::string_view>> lines;  // (line number, text) of non-blank lines
    {
        std::string_view rest(text);
        std::size_t number = 0;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            ++number;
            if (!trimmed(line).empty()) lines.emplace_back(number, line);
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    if (lines.empty()) {
        error = "There is no table to paste.";
        return std::nullopt;
    }
    const std::string_view first = lines.front().second;
    // Only the first non-blank line decides: a tab wins over a comma, a comma over a semicolon,
    // and a semicolon over space. "1,5;2" is therefore split at commas.
    const char separator = first.find('\t') != std::string_view::npos ? '\t'
                           : first.find(',') != std::string_view::npos ? ','
                           : first.find(';') != std::string_view::npos ? ';'
                                                                       : ' ';
    std::vector<PastedColumn> columns;
    std::size_t start = 0;
    const std::vector<std::string> head = split_cells(first, separator);
    // A first line counts as a heading when any of its non-empty cells is not a number.
    const bool has_heading = std::any_of(head.begin(), head.end(), [](const std::string& c) {
        return !c.empty() && !cell_number(c);
    });
    if (has_heading) {
        for (const std::string& h : head) columns.push_back(column_named(h));
        // Exactly one x and one y column is required; a missing or repeated one refuses the whole
        // table.
        if (std::count(columns.begin(), columns.end(), PastedColumn::X) != 1 ||
            std::count(columns.begin(), columns.end(), PastedColumn::Y) != 1) {
            error = "Line " + std::to_string(lines.front().first) +
                    ": the headings name no single \"x\" and \"y\" column.";
            return std::nullopt;
        }
        start = 1;
    } else {
        // A first column that counts the rows from 1 is the rows' numbers, not x.
        bool numbered = split_cells(first, separator).size() >= 3;
        for (std::size_t i = 0; numbered && i < lines.size(); ++i) {
            const std::vector<std::string> cells = split_cells(lines[i].second, separator);
            const std::optional<double> n = cells.empty() ? std::nullopt : cell_number(cells[0]);
            numbered = n && *n == double(i + 1);
        }
        if (numbered) columns.push_back(PastedColumn::Skip);
        columns.push_back(PastedColumn::X);
        columns.push_back(PastedColumn::Y);
    }
    // The heading does not count as a row, and the limit is checked before any row is read.
    if (lines.size() - start > max_rows) {
        error = "The table has " + std::to_string(lines.size() - start) + " rows; at most " +
                std::to_string(max_rows) + " can be pasted here.";
        return std::nullopt;
    }
    std::vector<PastedRow> rows;
    rows.reserve(lines.size() - start);
    for (std::size_t i = start; i < lines.size(); ++i) {
        const std::vector<std::string> cells = split_cells(lines[i].second, separator);
        const std::string where = "Line " + std::to_string(lines[i].first) + ": ";
        PastedRow row;
        bool has_x = false, has_y = false;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const PastedColumn kind = columns[c];
            if (kind == PastedColumn::Skip) continue;
            // A row shorter than the columns is read as if its missing cells were blank.
            const std::string cell = c < cells.size() ? cells[c] : std::string();
            if (kind == PastedColumn::Label) {
                row.label = cell;
                continue;
            }
            const bool blank = trimmed(cell).empty();
            // A blank error cell means that side is not given, while a blank x or y is reported as
            // missing.
            if (blank && kind != PastedColumn::X && kind != PastedColumn::Y) continue;  // no such error value
            const std::optional<double> v = cell_number(cell);
            if (!v) {
                error = where + (blank ? "a value is missing." : "\"" + cell + "\" is not a number.");
                return std::nullopt;
            }
            // An error value below zero refuses the table.
            if (kind != PastedColumn::X && kind != PastedColumn::Y && *v < 0) {
                error = where + "an error value is a distance and cannot be negative.";
                return std::nullopt;
            }
            switch (kind) {
            case PastedColumn::X: row.X = *v, has_x = true; break;
            case PastedColumn::Y: row.Y = *v, has_y = true; break;
            case PastedColumn::XMinus: row.errors.set(ErrorValues::XMinus, *v); break;
            case PastedColumn::XPlus: row.errors.set(ErrorValues::XPlus, *v); break;
            case PastedColumn::YMinus: row.errors.set(ErrorValues::YMinus, *v); break;
            case PastedColumn::YPlus: row.errors.set(ErrorValues::YPlus, *v); break;
            default: break;
            }
        }
        if (!has_x || !has_y) {
            error = where + "a value is missing.";
            return std::nullopt;
        }
        rows.push_back(std::move(row));
    }
    // Rows are returned only when every line has been read without fault, so a single faulty line
    // discards the whole paste.
    return rows;
}

}  // namespace kurvex
