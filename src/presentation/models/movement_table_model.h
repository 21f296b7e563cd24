#pragma once

#include "domain/records.h"

#include <QAbstractTableModel>
#include <QVariant>
#include <vector>

namespace almacenario {

// Movements as a read-only table, newest first as listed. The movement id is in Qt::UserRole of
// column 0 and the raw value of every cell in SORT_ROLE.
class MovementTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class Column { Date, Code, Article, Type, Quantity, ResultingStock, Location, Reference, Notes };

    static constexpr int ID_ROLE = Qt::UserRole;
    static constexpr int SORT_ROLE = Qt::UserRole + 2;

    explicit MovementTableModel(std::vector<Column> columns, QObject* parent = nullptr);

    void set_movements(std::vector<Movement> movements);
    const std::vector<Movement>& movements() const { return movements_; }
    int section_of(Column column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Column> columns_;
    std::vector<QVariant> headers_;
    std::vector<Movement> movements_;
};

}  // namespace almacenario
