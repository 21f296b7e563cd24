#pragma once

#include "application/operations/inventory_operations_records.h"

#include "presentation/models/column_headers.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <optional>
#include <unordered_map>
#include <vector>

namespace almacenario {

// The lines of one count: SKU (the line id in Qt::UserRole), name, location, expected, counted,
// difference and unit. A line saved or added by a scan changes one row, never the whole table.
class CountLineModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Code, Name, Location, Expected, Counted, Difference, Unit, ColumnCount };
    // Column 0 holds the case-folded SKU, name and location path, joined by blanks, for the filter.
    static constexpr int SEARCH_ROLE = Qt::UserRole + 1;

    explicit CountLineModel(QObject* parent = nullptr);

    void set_lines(std::vector<StockCountLine> lines);
    // Replaces the row of the same line, or appends the line; returns its row.
    int put_line(const StockCountLine& line);
    std::optional<int> row_of(Id line_id) const;
    const StockCountLine* line_at(int row) const;
    const std::vector<StockCountLine>& lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<StockCountLine> lines_;
    std::vector<QString> search_texts_;
    std::unordered_map<Id, int> rows_;
    ColumnHeaders headers_;
};

// Lines whose folded SKU, name and location path contain the folded filter text; the order stays the
// model's.
class CountLineFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit CountLineFilter(QObject* parent = nullptr);

    // Trimmed and case-folded; an empty text lets every line pass.
    void set_text(const QString& text);
    const QString& text() const { return folded_; }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString folded_;
};

// What the progress label counts: counted lines, all lines and counted lines that differ.
struct CountProgress {
    int counted = 0;
    int total = 0;
    int differing = 0;

    // Takes `before` out and `after` in (a line counted again, or a new line when `before` is absent).
    void replace(const StockCountLine* before, const StockCountLine& after);
};

// "{counted}/{total} contados · {differing} con diferencia"
QString progress_text(const CountProgress& progress);

}  // namespace almacenario
