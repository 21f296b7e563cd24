#pragma once

#include "infrastructure/files/spreadsheet_rows.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace almacenario {

// UTF-8 (with or without byte-order mark), or Windows-1252 when the bytes are not valid UTF-8.
QString decode_csv_bytes(const QByteArray& bytes);
// ";", "," or tab, whichever separates the first record of the first 8192 characters into the most
// fields outside quotes; ";" when none does.
QChar detect_csv_delimiter(const QString& text);
// RFC 4180 records (double-quote quoting, CR LF or LF line ends); every value is text. Record n is
// row n.
std::vector<SpreadsheetRow> parse_csv(const QString& text, QChar delimiter);

}  // namespace almacenario
