/*
 * Holds the lines of a stock count for a table, filters them by text and keeps the running totals.
 * Next to the lines, the model stores a folded search text per row and a map from line id to row,
 * and the three must change together. The filter reads the search text through SEARCH_ROLE instead
 * of folding cells itself. CountProgress is separate from the model: its caller hands it the old
 * and the new state of a line.
 */
#include "presentation/operations/count_line_model.h"

#include "domain/text_folding.h"
#include "presentation/formatting.h"
#include "presentation/models/record_ids.h"

#include <cmath>

namespace almacenario {
namespace {

// Absorbs floating-point noise: 0.1 + 0.2 against 0.3 is off by about 0.00000000000000006 and
// counts as equal, while the smallest step of three decimals, 0.001, is far above it.
constexpr double EQUAL_TOLERANCE = 0.000000001;

QString quantity_or_dash(const std::optional<double>& value) {
    return value ? format_quantity(*value) : MISSING_TEXT;
}

QString search_text(const StockCountLine& line) {
    return fold_case(line.material_sku + QLatin1Char(' ') + line.material_name + QLatin1Char(' ') +
                     line.location_path);
}

// A line not yet counted never differs, whatever its expected quantity. A line counted as 0 is
// counted, because the test is on the optional and not on its number.
bool differs(const StockCountLine& line) {
    return line.counted_quantity &&
           std::abs(*line.counted_quantity - line.expected_quantity) > EQUAL_TOLERANCE;
}

}  // namespace

CountLineModel::CountLineModel(QObject* parent) : QAbstractTableModel(parent) {
    for (const char* header :
         {"Código", "Artículo", "Ubicación", "Teórico", "Contado", "Diferencia", "Unidad"}) {
        headers_.add(QString::fromUtf8(header));
    }
}

void CountLineModel::set_lines(std::vector<StockCountLine> lines) {
    // All three containers are rebuilt inside the reset, so that search_texts_[i] belongs to
    // lines_[i] and rows_ leads from the line's id to that same i.
    beginResetModel();
    lines_ = std::move(lines);
    search_texts_.clear();
    search_texts_.reserve(lines_.size());
    rows_.clear();
    rows_.reserve(lines_.size());
    for (std::size_t row = 0; row < lines_.size(); ++row) {
        search_texts_.push_back(search_text(lines_[row]));
        // If an id came twice, emplace would keep the first row, and row_of and put_line would
        // address that one.
        rows_.emplace(lines_[row].id, static_cast<int>(row));
    }
    endResetModel();
}

int CountLineModel::put_line(const StockCountLine& line) {
    if (const std::optional<int> row = row_of(line.id)) {
        const auto at = static_cast<std::size_t>(*row);
        lines_[at] = line;
        search_texts_[at] = search_text(line);
        // Naming no roles means that all of them changed, SEARCH_ROLE included, so views repaint
        // the row and a proxy can test it again.
        emit dataChanged(index(*row, 0), index(*row, ColumnCount - 1));
        return *row;
    }
    // New lines go only to the end, so the row numbers already in rows_ stay right. An insertion
    // in the middle would have to renumber the map.
    const int row = static_cast<int>(lines_.size());
    beginInsertRows(QModelIndex(), row, row);
    lines_.push_back(line);
    search_texts_.push_back(search_text(line));
    rows_.emplace(line.id, row);
    endInsertRows();
    return row;
}

std::optional<int> CountLineModel::row_of(Id line_id) const {
    const auto found = rows_.find(line_id);
    return found == rows_.end() ? std::nullopt : std::optional<int>(found->second);
}

const StockCountLine* CountLineModel::line_at(int row) const {
    // The pointer leads into lines_: it must not be kept across set_lines or a put_line that
    // appends, since either can move the storage.
    return row >= 0 && row < rowCount() ? &lines_[static_cast<std::size_t>(row)] : nullptr;
}

int CountLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int CountLineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CountLineModel::data(const QModelIndex& index, int role) const {
    const StockCountLine* line = index.isValid() ? line_at(index.row()) : nullptr;
    if (line == nullptr) {
        return {};
    }
    if (index.column() == Code && role == RECORD_ID_ROLE) {
        return id_data(line->id);
    }
    if (index.column() == Code && role == SEARCH_ROLE) {
        return search_texts_[static_cast<std::size_t>(index.row())];
    }
    // The range test relies on Expected, Counted and Difference standing next to each other in the
    // enum.
    if (role == Qt::TextAlignmentRole && index.column() >= Expected && index.column() <= Difference) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
        case Code:
            return line->material_sku;
        case Name:
            return line->material_name;
        case Location:
            return line->location_path;
        case Expected:
            return format_quantity(line->expected_quantity);
        case Counted:
            return quantity_or_dash(line->counted_quantity);
        case Difference:
            return quantity_or_dash(line->difference);
        case Unit:
            return text_or_dash(line->unit_symbol);
        default:
            return {};
    }
}

QVariant CountLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (const std::optional<QVariant> text = headers_.text(section, orientation, role)) {
        return *text;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CountLineModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                   int role) {
    if (!headers_.set(section, orientation, value, role)) {
        return false;
    }
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags CountLineModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

CountLineFilter::CountLineFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void CountLineFilter::set_text(const QString& text) {
    const QString folded = fold_case(text.trimmed());
    // Typing a trailing blank leaves the folded text as it was, so the rows are not filtered
    // again.
    if (folded == folded_) {
        return;
    }
    folded_ = folded;
    invalidateRowsFilter();
}

bool CountLineFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
    if (folded_.isEmpty()) {
        return true;
    }
    // The text must be one unbroken piece of the joined string, but it may run from the end of the
    // SKU into the name.
    const QModelIndex cell = sourceModel()->index(source_row, 0, source_parent);
    return sourceModel()->data(cell, CountLineModel::SEARCH_ROLE).toString().contains(folded_);
}

// Removes the old contribution, then adds the new one. Expected 7 and first counted as 5 gives
// counted +1 and differing +1; counted again as 7 leaves counted alone and takes differing back by
// 1. The total grows only for a new line.
void CountProgress::replace(const StockCountLine* before, const StockCountLine& after) {
    if (before == nullptr) {
        ++total;
    } else {
        counted -= before->counted_quantity ? 1 : 0;
        differing -= differs(*before) ? 1 : 0;
    }
    counted += after.counted_quantity ? 1 : 0;
    differing += differs(after) ? 1 : 0;
}

QString progress_text(const CountProgress& progress) {
    return QStringLiteral("%1/%2 contados · %3 con diferencia")
        .arg(progress.counted)
        .arg(progress.total)
        .arg(progress.differing);
}

}  // namespace almacenario
