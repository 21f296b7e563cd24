#pragma once

#include "infrastructure/files/spreadsheet_rows.h"

#include <QString>

namespace almacenario {

// The rows of the active sheet of an XLSX workbook, with the stored value of every cell (the last
// computed result of a formula). The archive is read by entry name into memory; no file name is
// ever built from an entry. Entry count, entry sizes and rows are capped, and XML with a DTD is
// refused, so no entity is ever expanded. ValidationError when the file cannot be read.
std::vector<SpreadsheetRow> read_xlsx_active_sheet(const QString& path);

}  // namespace almacenario
