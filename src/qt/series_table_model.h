#pragma once
// The table of digitized points: a view of the current series itself, read where it is drawn. The
// columns are the number, X and Y, and the error sides and the label when the series has any.
#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

#include "model/app.h"
#include "workspace/markers_tables.h"

namespace kurvex::qt {

class SeriesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // What show() found changed: nothing, the rows first..last (0-based) with the columns as they
    // were, or the whole table (another series, other columns or headings).
    struct Change {
        enum Kind { None, Rows, Whole } kind = None;
        int first = 0, last = -1;
    };
    // Shows the current series of `app` as it is now, telling the view only about what changed.
    // A series shared with the one shown last costs a pointer's comparison; one point changed costs
    // a run of points.
    Change show(const App& app);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // A cell typed into: the row (from 1), its column and the text.
    std::function<void(int row, PointColumn column, const QString& text)> on_edit;

private:
    std::shared_ptr<const Series> shown_;
    std::vector<PointColumn> columns_;
    std::vector<std::string> headings_;
    std::size_t points() const { return shown_ ? shown_->points.size() : 0; }
};

}  // namespace kurvex::qt
