#pragma once

#include "application/maintenance/progress.h"

#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace almacenario {

// One cell of a sheet to write: a text (always a string cell, never a formula) or a number.
using SheetCell = std::variant<QString, double>;
using SheetRow = std::vector<SheetCell>;

struct SheetContent {
    QString name;
    QStringList headers;
    std::vector<SheetRow> rows;
};

// Writes `sheets` as a workbook at `destination`, through a temporary file beside it that replaces
// the destination only once complete. Every sheet gets a bold, vertically centred header row,
// panes frozen below it, an automatic filter over its used range and column widths from its
// longest texts (plus 2, from 10 to 48). Rows are streamed (constant memory).
void write_workbook(const QString& destination, const std::vector<SheetContent>& sheets,
                    const ProgressCallback& progress, const QString& stage);

// The text a cell shows, as its column width counts it.
QString cell_text(const SheetCell& cell);

}  // namespace almacenario
