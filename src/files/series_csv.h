#pragma once
// Every series of a project as a table for other programs: a CSV file and the text a spreadsheet
// pastes into cells. Graph values at full precision, with the point as decimal separator under any
// locale.
#include <optional>
#include <cstddef>
#include <string>
#include <vector>

#include "model/axis_transform.h"
#include "model/series.h"

namespace kurvex {

// Long: one row a point, the series named in its first column, every value of the point in its
// own column. Wide: the series side by side, a column pair (x and y) each, one row a point number.
enum class CsvLayout { Long, Wide };

// The series as CSV, lines ended by CR LF; hidden series too, since they are data all the same.
// `only_series` keeps the one series of that name; when no series has it the text is empty, not
// even a heading line, so the caller can tell the user.
//
// Long: "series,x,y,x_minus,x_plus,y_minus,y_plus,label", a row for every point of every series in
// the set's order; an error value or label a point lacks is an empty field.
//
// Wide: "<name> x,<name> y" for each series, then for a series that has them the error sides its
// points give ("<name> y_minus", ...) and "<name> label": a plain series stays two columns, and no
// value the long layout holds is lost. Rows go to the longest series; the cells below a shorter
// one are empty.
//
// Values are image_to_graph of each point's place under `t`; error values are graph units as they
// stand. A field holding a comma, a quote or a line break is quoted, its quotes doubled.
std::string series_csv_text(const SeriesSet& set, const AxisTransform& t, CsvLayout layout,
                            const std::optional<std::string>& only_series = {});

// The long layout as tab-separated lines ended by LF, for the clipboard. A field holding a tab or a
// line break, or starting with a quote (which a spreadsheet would take as an opening one), is
// quoted with its quotes doubled; other quotes and commas stay as they are.
std::string series_clipboard_text(const SeriesSet& set, const AxisTransform& t,
                                  const std::optional<std::string>& only_series = {});

}  // namespace kurvex

namespace kurvex {

// One row of a table pasted into a series: graph values as typed, the error values and the label
// when the table has columns for them.
struct PastedRow {
    double X = 0, Y = 0;
    ErrorValues errors;
    std::string label;
};

// The rows of a table copied from a spreadsheet, a text file or this program's own copies: cells
// split by tabs, else commas (with quoted fields), else semicolons, else spaces. A first line that
// holds a word names the columns ("x", "y", "x_minus", "x_plus", "y_minus", "y_plus", "label"; others,
// such as "point" or "series", are passed over). Without such a line the first two numbers of a
// row are x and y, after a first column that only numbers the rows 1, 2, 3 ... Blank lines are
// passed over. Nothing is taken from a table with a faulty row: `error` names the line and what
// is wrong with it.
std::optional<std::vector<PastedRow>> parse_pasted_rows(const std::string& text, std::size_t max_rows,
                                                       std::string& error);

}  // namespace kurvex
