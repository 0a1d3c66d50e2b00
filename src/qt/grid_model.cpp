/*
 * Keeps a table view in step with a core coordinate table: show compares the new table with the
 * copy last shown, announces inserted or removed rows, the changed data span and a changed
 * heading, then keeps the new copy. Core row r appears as view row r-1.
 */
#include "qt/grid_model.h"

#include "qt/convert.h"

namespace kurvex::qt {

bool GridModel::show(const Grid& grid) {
    if (grid == shown_) return false;
    const int old_rows = shown_.rows(), new_rows = grid.rows();
    // An empty table on either side counts as a heading change, since there is no row 0 to
    // compare.
    const bool heading_changed = old_rows == 0 || new_rows == 0 || shown_.cells[0] != grid.cells[0];
    if (new_rows > old_rows) {
        // Growing from 3 to 5 core rows inserts view rows 2 and 3; the copy is resized between the
        // begin and end calls.
        beginInsertRows({}, std::max(old_rows - 1, 0), new_rows - 2);
        shown_.cells.resize(grid.cells.size());
        endInsertRows();
    } else if (new_rows < old_rows) {
        beginRemoveRows({}, std::max(new_rows - 1, 0), old_rows - 2);
        shown_.cells.resize(grid.cells.size());
        endRemoveRows();
    }
    // Find the changed span of data rows and announce it once.
    int first = -1, last = -1;
    for (int r = 1; r < new_rows; ++r) {
        if (r >= old_rows || shown_.cells[r] != grid.cells[r]) {
            if (first < 0) first = r;
            last = r;
        }
    }
    shown_ = grid;
    // first stays -1 when no data row differs; otherwise one signal covers view rows first-1 to
    // last-1 in all three columns.
    if (first > 0) emit dataChanged(index(first - 1, 0), index(last - 1, 2));
    if (heading_changed) emit headerDataChanged(Qt::Horizontal, 0, 2);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (on_edit && index.isValid() && (index.column() == 1 || index.column() == 2)) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!on_edit || role != Qt::EditRole || !index.isValid()) return false;
    // The model is not changed here, so the view shows the new text only after a later show.
    on_edit(index.row() + 1, index.column(), value.toString());
    return true;
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(shown_.rows() - 1, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return qs(shown_.cell(index.row() + 1, index.column()));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(index.column() == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && shown_.rows() > 0)
        return qs(shown_.cell(0, section));
    return {};
}

}  // namespace kurvex::qt
