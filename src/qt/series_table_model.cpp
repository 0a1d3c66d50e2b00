/*
 * Keeps a shared pointer to the series last shown, with its columns and headings; show() compares
 * the app's current series against them and tells the view the smallest change: a reset, rows
 * inserted or removed with a dataChanged range, or nothing. rowCount, data and flags read only
 * this held snapshot, so the view shows the series as of the last show(). Typed edits are not
 * applied here: setData passes them to on_edit, and the table changes only when a later show()
 * picks up the new series.
 */
#include "qt/series_table_model.h"

#include <algorithm>

#include "qt/convert.h"

namespace kurvex::qt {

SeriesTableModel::Change SeriesTableModel::show(const App& app) {
    const SeriesSet& set = app.state.series;
    std::shared_ptr<const Series> now = set.share(set.current_index());
    std::vector<std::string> headings;
    // The same pointer as last time keeps the columns already held, without computing them again.
    std::vector<PointColumn> columns = now == shown_ ? columns_ : point_columns(*now);
    headings.reserve(columns.size());
    for (PointColumn c : columns) headings.push_back(point_column_heading(app, c));
    // The headings depend on the app as well as the series, so a shared series still needs its
    // headings compared.
    if (now == shown_ && headings == headings_) return {};
    // Another series, other columns, or an emptied one (its columns fit afresh) change the whole.
    if (!shown_ || columns != columns_ || headings != headings_ || now->name != shown_->name ||
        (now->points.empty() && !shown_->points.empty())) {
        // A reset drops the view's rows and columns, so all three members change between begin and
        // end.
        beginResetModel();
        shown_ = std::move(now);
        columns_ = std::move(columns);
        headings_ = std::move(headings);
        endResetModel();
        return {Change::Whole};
    }
    // Keeps the old series alive for the comparisons below after shown_ takes the new one.
    const std::shared_ptr<const Series> before = shown_;
    // new_rows is at least 1 because a series with no points still shows one blank row.
    const int old_rows = rowCount(), new_rows = std::max<int>(int(now->points.size()), 1);
    Change change{Change::Rows};
    if (before->points.size() == now->points.size()) {
        // Only the runs the two versions do not share are read.
        int first = -1, last = -1;
        now->points.for_each_pair(before->points, [&](std::size_t i, const SeriesPoint& a, const SeriesPoint& b) {
            if (a == b) return;
            if (first < 0) first = int(i);
            last = int(i);
        });
        shown_ = std::move(now);
        // Even with nothing changed, shown_ now holds the new pointer, so the next call is a
        // pointer comparison.
        if (first < 0) return {};
        change.first = first;
        change.last = last;
    } else {
        // Example: 3 points growing to 5 inserts rows 3..4 before the changed range is reported.
        if (new_rows > old_rows) {
            beginInsertRows({}, old_rows, new_rows - 1);
            shown_ = std::move(now);
            endInsertRows();
        } else if (new_rows < old_rows) {
            beginRemoveRows({}, new_rows, old_rows - 1);
            shown_ = std::move(now);
            endRemoveRows();
        } else {
            shown_ = std::move(now);  // one point where there was none, or none where there was one
        }
        // Points went in or out somewhere: every row from the first that differs may show another.
        const std::size_t n = std::min(before->points.size(), shown_->points.size());
        std::size_t first = 0;
        while (first < n && before->points[first] == shown_->points[first]) ++first;
        // Example: [a,b,c] shrinking to [a,b] gives first 2, clamped to new_rows-1 = 1, so row 1
        // alone is reported.
        change.first = int(std::min<std::size_t>(first, std::size_t(new_rows - 1)));
        change.last = new_rows - 1;
    }
    emit dataChanged(index(change.first, 0), index(change.last, columnCount() - 1));
    return change;
}

// Before the first show() there is no series, and the table has no rows.
int SeriesTableModel::rowCount(const QModelIndex& parent) const {
    // A series with no points shows one blank row, as the table always has.
    return parent.isValid() || !shown_ ? 0 : std::max<int>(int(points()), 1);
}

int SeriesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant SeriesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !shown_ || index.column() >= int(columns_.size())) return {};
    const PointColumn column = columns_[std::size_t(index.column())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The blank row of an empty series shows an empty string in the Number column and a single
        // space elsewhere.
        if (points() == 0) return column == PointColumn::Number ? QString() : QStringLiteral(" ");
        return qs(point_cell(*shown_, std::size_t(index.row()), column));
    }
    if (role == Qt::TextAlignmentRole) {
        if (column == PointColumn::Number) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (column == PointColumn::Label) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant SeriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(headings_.size()))
        return qs(headings_[std::size_t(section)]);
    return {};
}

Qt::ItemFlags SeriesTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only real points in columns other than Number are editable, and only when a handler is set.
    if (on_edit && index.isValid() && points() > 0 && index.column() < int(columns_.size()) &&
        columns_[std::size_t(index.column())] != PointColumn::Number)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SeriesTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!on_edit || role != Qt::EditRole || !index.isValid() || index.column() >= int(columns_.size())) return false;
    // The handler counts rows from 1; true is returned whatever the handler does with the text.
    on_edit(index.row() + 1, columns_[std::size_t(index.column())], value.toString());
    return true;
}

}  // namespace kurvex::qt
