#pragma once

#include "application/maintenance/progress.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <variant>
#include <vector>

namespace almacenario {

// One cell of a sheet to write: a text (always a string cell, never a formula) or a number.
using SheetCell = std::variant<QString, double>;
using SheetRow = std::vector<SheetCell>;

// A sheet to write: its name, its header row and its data rows, produced one at a time (twice: once
// to measure the column widths, once to write), so that a large sheet is never held in memory.
struct SheetContent {
    QString name;
    QStringList headers;
    std::size_t row_count = 0;
    std::function<SheetRow(std::size_t)> row;
};

// A sheet whose rows are the given records, each turned into cells by `cells`.
template <typename Record, typename Cells>
SheetContent sheet_of(QString name, QStringList headers, const std::vector<Record>& records, Cells cells) {
    return {std::move(name), std::move(headers), records.size(),
            [&records, cells](std::size_t index) { return cells(records[index]); }};
}

// Writes `sheets` as a workbook at `destination`, through a temporary file beside it that replaces
// the destination only once complete. Every sheet gets a bold, vertically centred header row,
// panes frozen below it, an automatic filter over its used range and column widths from its
// longest texts (plus 2, from 10 to 48). Rows are streamed (constant memory).
void write_workbook(const QString& destination, const std::vector<SheetContent>& sheets,
                    const ProgressCallback& progress, const QString& stage);

// The text a cell shows, as its column width counts it.
QString cell_text(const SheetCell& cell);

}  // namespace almacenario
