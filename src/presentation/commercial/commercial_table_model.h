#pragma once

#include "domain/records.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

namespace almacenario {

// A read-only table of ready texts with the record id in Qt::UserRole of column 0. Columns named as
// translated hold texts of the program itself (types, yes/no), shown in the interface language;
// every other cell is user data and shown as it is. Amount columns are right-aligned.
class CommercialTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Row {
        std::optional<Id> id;
        QStringList cells;
        // Cells of this row that hold a text of the program itself (the "Sin ubicación" remainder).
        QSet<int> translated{};
    };

    CommercialTableModel(QStringList headers, QSet<int> translated_columns, QSet<int> amount_columns,
                         QObject* parent = nullptr);

    void set_rows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    std::optional<Id> id_at(int row) const;
    // The row holding `id`, or -1.
    int row_of(Id id) const;
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList headers_;
    QSet<int> translated_;
    QSet<int> amounts_;
    std::vector<Row> rows_;
};

}  // namespace almacenario
