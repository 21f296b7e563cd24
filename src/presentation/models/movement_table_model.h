#pragma once

#include "domain/records.h"
#include "presentation/models/record_table_model.h"

#include <QVariant>
#include <vector>

namespace almacenario {

// Movements as a read-only table, newest first as listed. The movement id is in Qt::UserRole of
// column 0 and the raw value of every cell in SORT_ROLE.
class MovementTableModel : public RecordTableModel {
    Q_OBJECT

public:
    enum class Column { Date, Code, Article, Type, Quantity, ResultingStock, Location, Reference, Notes };

    explicit MovementTableModel(std::vector<Column> columns, QObject* parent = nullptr);

    void set_movements(std::vector<Movement> movements);
    const std::vector<Movement>& movements() const { return movements_; }
    int section_of(Column column) const { return section_of_code(static_cast<int>(column)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Column column_at(int section) const { return static_cast<Column>(column_code(section)); }

    std::vector<Movement> movements_;
};

}  // namespace almacenario
