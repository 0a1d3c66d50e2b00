#pragma once
// A table widget's model over a coordinate table of the core. Row 0 of the core table is the
// heading row, shown as the horizontal header; rows 1.. are the data rows.
#include <QAbstractTableModel>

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

private:
    Grid shown_;
};

}  // namespace kurvex::qt
