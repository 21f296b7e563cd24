#pragma once

#include "domain/records.h"
#include "presentation/models/record_table_model.h"

#include <QVariant>
#include <optional>
#include <vector>

namespace almacenario {

// Articles as a read-only table. The columns shown are chosen at construction; the article id is in
// Qt::UserRole of column 0, the raw value of every cell in SORT_ROLE and the stock status code in
// STOCK_STATUS_ROLE of the status column (painted by StatusPillDelegate).
class MaterialTableModel : public RecordTableModel {
    Q_OBJECT

public:
    enum class Column { Code, Name, Category, Stock, Minimum, Unit, Location, Status };

    explicit MaterialTableModel(std::vector<Column> columns, QObject* parent = nullptr);

    // Replaces every row at once (one model reset) with compact rows; material_at() then has none.
    void set_rows(std::vector<MaterialRow> rows);
    // Replaces every row at once and keeps the complete records too, for views that edit them.
    void set_materials(std::vector<Material> materials);
    const std::vector<MaterialRow>& rows() const { return rows_; }
    const MaterialRow* row_at(int row) const;
    // The complete record of a row, when the model was given complete records.
    const Material* material_at(int row) const;
    std::optional<int> row_of(Id material_id) const;
    // Replaces the row (and the record) of the same id, if listed.
    void update_material(const Material& material);

    // Section of a column, or -1 when the model does not show it.
    int section_of(Column column) const { return section_of_code(static_cast<int>(column)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    Column column_at(int section) const { return static_cast<Column>(column_code(section)); }

    std::vector<MaterialRow> rows_;
    std::vector<Material> materials_;  // empty, or one complete record per row
};

}  // namespace almacenario
