#pragma once
// A table widget's model over a coordinate table of the core. Row 0 of the core table is the
// heading row, shown as the horizontal header; rows 1.. are the data rows.
#include <QAbstractTableModel>
#include <functional>

#include "model/forms.h"

namespace kurvex::qt {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows the table as it is now, telling the view only about what changed. True when anything did.
    bool show(const Grid& grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A table whose coordinates can be typed into: the row (from 1), the column and the text.
    std::function<void(int row, int column, const QString& text)> on_edit;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    Grid shown_;
};

}  // namespace kurvex::qt
