// Spreadsheet files from anywhere, read as CSV and as an XLSX workbook: reading must never crash, loop
// or run out of memory, a refusal is a ValidationError, and what is read keeps the reader's limits.
#include "domain/errors.h"
#include "fuzz_inputs.h"
#include "infrastructure/files/csv_reader.h"
#include "infrastructure/files/xlsx_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace almacenario::fuzz {

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void require_within_limits(const std::vector<SpreadsheetRow>& rows) {
    require(rows.size() <= static_cast<std::size_t>(MAX_SPREADSHEET_ROWS));
    // A workbook may number its rows and cells in any order; only the bounds are promised.
    for (const SpreadsheetRow& row : rows) {
        require(row.number >= 1 && row.number <= MAX_SPREADSHEET_ROWS);
        for (const auto& [column, value] : row.cells) {
            require(column >= 0 && column < MAX_SPREADSHEET_COLUMNS);
        }
    }
}

QString workbook_path() {
    static const QString path = QDir::temp().filePath(
        QStringLiteral("almacenario_fuzz_%1.xlsx").arg(QCoreApplication::applicationPid()));
    return path;
}

}  // namespace

int spreadsheet_input(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QString text = decode_csv_bytes(bytes);
        require_within_limits(parse_csv(text, detect_csv_delimiter(text)));
    } catch (const ValidationError&) {
    }
    QFile file(workbook_path());
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
    file.close();
    try {
        require_within_limits(read_xlsx_active_sheet(file.fileName()));
    } catch (const ValidationError&) {
    }
    file.remove();
    return 0;
}

}  // namespace almacenario::fuzz

// The normal tests replay the stored inputs through the same function (tests/reliability).
#ifndef ALMACENARIO_FUZZ_REGRESSION
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return almacenario::fuzz::spreadsheet_input(data, size);
}
#endif
