#pragma once

#include "domain/closed_sets.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

class QTableView;

namespace almacenario {

struct Material;

// The one way the desktop shell writes a quantity: a value within 1e-9 of a whole number as that whole
// number (12, -3, 0), anything else with at most three decimals, a point as separator and no trailing
// zeros (2.5, 0.333). A value that rounds to zero is "0", never "-0".
QString format_quantity(double value);

// The unit as shown beside a quantity: its symbol, or its name when the symbol is empty.
QString unit_label(const QString& unit_name, const QString& unit_symbol);
QString unit_label(const Material& material);

// "12 ud": the quantity, a blank and the unit label (just the quantity when the label is empty).
QString format_quantity_with_unit(double value, const Material& material);

// A movement type with its first letter in upper case: "Entrada", "Salida", "Ajuste".
QString movement_type_label(MovementType movement_type);

// An amount of whole cents as the interface shows money: two decimals, a point between thousands, a
// comma before the decimals, a blank and the currency symbol ("€" for EUR, "$" for USD, "£" for GBP,
// any other code as it is): 1250 in EUR gives "12,50 €", -110 gives "-1,10 €".
QString format_money_cents(std::int64_t cents, const QString& currency);

// A file name chosen in a save dialog with `suffix` (".pdf") appended unless it already ends so, in
// any letter case.
QString with_suffix(const QString& path, const QString& suffix);

// "—" for a missing or empty text.
QString text_or_dash(const QString& text);

// The defaults of every read-only table of the pages: alternating rows, whole-row single selection, no
// editing, no vertical header, last column not stretched, rows of one fixed height.
void apply_table_defaults(QTableView& table);

// Keeps a table hidden until `reveal_table` first shows it, so that the column-sizing policy, which
// fits columns to their contents when a table is first shown, sees the first rows rather than an
// empty table.
void hide_table_until_filled(QTableView& table);

// Shows the tables hidden by hide_table_until_filled when the scope ends, however it ends.
class RevealTables {
public:
    explicit RevealTables(std::initializer_list<QTableView*> tables) : tables_(tables) {}
    ~RevealTables();
    RevealTables(const RevealTables&) = delete;
    RevealTables& operator=(const RevealTables&) = delete;

private:
    std::vector<QTableView*> tables_;
};

inline const QString MISSING_TEXT = QStringLiteral("—");

}  // namespace almacenario
