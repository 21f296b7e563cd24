#pragma once

#include "presentation/models/column_headers.h"
#include "presentation/models/record_ids.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <vector>

namespace almacenario {

// The plumbing shared by the read-only record tables: the columns shown (as the derived model's column
// codes, chosen at construction), their header texts (replaceable through setHeaderData), the column
// count and the flags of every cell. The record id is in ID_ROLE of column 0, the raw cell value in
// SORT_ROLE.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int ID_ROLE = RECORD_ID_ROLE;
    static constexpr int SORT_ROLE = Qt::UserRole + 2;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    explicit RecordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Appends a column; only while constructing, before any view sees the model.
    void add_column(int code, const QString& header);
    // Code of the column at a valid section.
    int column_code(int section) const { return codes_[static_cast<std::size_t>(section)]; }
    // Section of a column code, or -1 when the model does not show it.
    int section_of_code(int code) const;

private:
    std::vector<int> codes_;
    ColumnHeaders headers_;
};

}  // namespace almacenario
