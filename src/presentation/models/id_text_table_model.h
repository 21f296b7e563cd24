#pragma once

#include "presentation/models/record_table_model.h"

#include <QItemSelection>
#include <QStringList>
#include <vector>

namespace almacenario {

// One row of ready texts and the id of the record it shows.
struct IdTextRow {
    Id id = 0;
    QStringList cells;
};

// A read-only table of ready texts (shown as they are) whose rows carry a record id in ID_ROLE of
// column 0; the header texts are replaceable so the translation manager can translate them. Columns
// from `first_number_column` on hold quantities and are aligned to the right.
class IdTextTableModel : public RecordTableModel {
    Q_OBJECT

public:
    IdTextTableModel(const QStringList& headers, int first_number_column, QObject* parent = nullptr);

    void set_rows(std::vector<IdTextRow> rows);
    const std::vector<IdTextRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<IdTextRow> rows_;
    int first_number_column_;
};

// The rows `selection` touches, each once and in table order, however many of its cells are selected
// and in whatever order they were picked. Linear in the rows and the selection's ranges.
std::vector<int> selected_rows_in_order(const QItemSelection& selection, int row_count);

}  // namespace almacenario
