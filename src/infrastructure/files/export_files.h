#pragma once

#include <QString>
#include <QStringList>

namespace almacenario {

// Helpers shared by the files the program writes for other programs.

// `path` with its extension replaced by `extension` (".xlsx"), or added when it has none; kept as
// it is when it already ends in that extension in any letter case.
QString with_extension(const QString& path, const QString& extension);

// Moves `from` over `to` in one step, replacing an existing file (std::runtime_error on failure).
void replace_file(const QString& from, const QString& to);

// A quantity as a spreadsheet shows it: within 0.000000001 of a whole number (is_whole_quantity)
// the whole number without decimal point, otherwise the shortest decimal text that reads back as
// the same double, with exponent form below 1e-4 and from 1e16 on ("2.5", "1e-05").
QString number_text(double value);

// A text cell that a spreadsheet would run as a formula ("=", "+", "-", "@", tab or carriage
// return first) gets a leading apostrophe; `unguarded_text` removes exactly that apostrophe.
QString formula_guarded_text(const QString& text);
QString unguarded_text(const QString& text);

// One CSV record: fields separated by `delimiter`, quoted only when they contain the delimiter, a
// double quote or a line break, ended by CR LF.
QString csv_record(const QStringList& fields, QChar delimiter);

}  // namespace almacenario
