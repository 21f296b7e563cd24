/*
 * Turns quantities, units, movement types and money into display text, and gives tables their
 * common settings. The text functions keep no state and build on each other: a quantity with its
 * unit joins the results of the plain quantity and unit functions. Hiding a table and revealing it
 * are two halves of one step, the second run by a destructor, so the tables reappear when the
 * guard object goes out of scope.
 */
#include "presentation/formatting.h"

#include "domain/records.h"
#include "domain/stock_status.h"

#include <QHeaderView>
#include <QTableView>
#include <cmath>

namespace almacenario {

QString format_quantity(double value) {
    if (!std::isfinite(value)) {
        return MISSING_TEXT;
    }
    const double whole = std::round(value);
    // Values this close to a whole number are written without decimals; others get at most three,
    // so 2.5 passes through "2.500" to "2.5".
    if (std::abs(value - whole) <= QUANTITY_EPSILON) {
        // Comparing with 0 also catches -0.0, which QString::number writes with its sign.
        return whole == 0.0 ? QStringLiteral("0") : QString::number(whole, 'f', 0);
    }
    QString text = QString::number(value, 'f', 3);
    // Three decimals are always present here, so the point stops the loop before it eats zeros of
    // the whole part: "10.000" becomes "10." and then "10".
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    // -0.0004 is written "-0.000" and trimmed to "-0".
    if (text == QLatin1String("-0")) {
        return QStringLiteral("0");
    }
    return text;
}

QString unit_label(const QString& unit_name, const QString& unit_symbol) {
    return unit_symbol.isEmpty() ? unit_name : unit_symbol;
}

QString unit_label(const Material& material) {
    return unit_label(material.unit_name, material.unit_symbol);
}

QString format_quantity_with_unit(double value, const Material& material) {
    const QString unit = unit_label(material);
    const QString quantity = format_quantity(value);
    return unit.isEmpty() ? quantity : quantity + QLatin1Char(' ') + unit;
}

QString movement_type_label(MovementType movement_type) {
    const QString word = stored_word(movement_type);
    return word.left(1).toUpper() + word.mid(1);
}

QString format_money_cents(std::int64_t cents, const QString& currency) {
    const bool negative = cents < 0;
    // Unsigned so that the most negative count of cents has a magnitude too.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    QString whole = QString::number(magnitude / 100);
    // Works from the right, so a point already inserted never shifts the next place: "1234567"
    // becomes "1234.567", then "1.234.567". Stopping at 0 keeps "123" from getting a leading
    // point.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) {
        whole.insert(at, QLatin1Char('.'));
    }
    // Padded to two digits: -5 cents has whole part "0" and fraction "05", giving "-0,05".
    const QString fraction = QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    QString symbol = currency.trimmed();
    if (symbol == QLatin1String("EUR")) {
        symbol = QStringLiteral("€");
    } else if (symbol == QLatin1String("USD")) {
        symbol = QStringLiteral("$");
    } else if (symbol == QLatin1String("GBP")) {
        symbol = QStringLiteral("£");
    }
    const QString number =
        (negative && magnitude != 0 ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') + fraction;
    // An unrecognized currency is appended as given; with an empty one, trimming removes the
    // separating space.
    return (number + QLatin1Char(' ') + symbol).trimmed();
}

QString with_suffix(const QString& path, const QString& suffix) {
    // An ending in other capitals counts too, so "a.PDF" does not become "a.PDF.pdf".
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

QString text_or_dash(const QString& text) {
    return text.isEmpty() ? MISSING_TEXT : text;
}

void apply_table_defaults(QTableView& table) {
    table.setAlternatingRowColors(true);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows keep the model's order, and a click on a header does not sort them.
    table.setSortingEnabled(false);
    table.setWordWrap(false);
    table.verticalHeader()->setVisible(false);
    // One height for every row: long lists never measure their rows.
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.horizontalHeader()->setStretchLastSection(false);
}

void hide_table_until_filled(QTableView& table) {
    table.hide();
}

RevealTables::~RevealTables() {
    for (QTableView* table : tables_) {
        // Asks for the table's own hidden state, not whether it is on screen, so a table in a
        // window not yet shown is judged correctly. The listed tables must still exist when this
        // destructor runs.
        if (table->isHidden()) {
            table->show();
        }
    }
}

}  // namespace almacenario
