#pragma once

#include "domain/records.h"
#include "presentation/models/column_headers.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace almacenario {

// One record as a list shows it.
struct RecordRow {
    Id id = 0;
    std::optional<Id> parent_id{};  // a row under its parent when the parent is listed before it
    QStringList cells{};            // one per column
    QStringList search_fields{};    // what a search matches, as case-insensitive substrings
};

// The records of a list-and-form window, read-only: a flat table, or a tree where a record stands under
// its parent. The id is in RECORD_ID_ROLE of column 0; SEARCH_ROLE of column 0 holds the case-folded
// search fields, one per line, for a filter on a fixed, case-folded string.
class RecordListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int SEARCH_ROLE = Qt::UserRole + 3;

    explicit RecordListModel(QStringList headers, QObject* parent = nullptr);

    // Replaces every row at once (one model reset), in the given order. A row whose parent is not listed
    // before it becomes a top-level row, so that no order of rows can make a cycle.
    void set_rows(std::vector<RecordRow> rows);
    const std::vector<RecordRow>& rows() const { return rows_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static constexpr int NO_PARENT = -1;
    // Row positions below a parent position (NO_PARENT: the top level).
    const std::vector<int>& children_of(int position) const;

    ColumnHeaders headers_;
    std::vector<RecordRow> rows_;
    std::vector<QString> search_texts_;
    std::vector<int> parent_of_;      // position of the parent row, or NO_PARENT
    std::vector<int> row_in_parent_;  // the row number below that parent
    std::vector<std::vector<int>> children_;
    std::vector<int> top_level_;
};

}  // namespace almacenario
