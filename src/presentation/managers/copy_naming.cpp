/*
 * Proposes a free name for a copy by counting on from the digits at its end. copy_label() splits
 * them off, adds one as text and tries candidates until the case-folded result is not taken; each
 * round raises the number, so the search ends.
 */
#include "presentation/managers/copy_naming.h"

#include "domain/text_folding.h"

#include <QSet>

namespace almacenario {
namespace {

// Only ASCII digits count, because incremented() does its arithmetic on their character codes.
bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Decimal text plus one, of any length (a run of digits may be longer than any integer type).
QString incremented(const QString& digits) {
    QString result = digits;
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (result[i] != QLatin1Char('9')) {
            result[i] = QChar(result[i].unicode() + 1);
            return result;
        }
        result[i] = QLatin1Char('0');
    }
    // Reached when every digit was 9: "999" has become "000" and gives "1000".
    return QLatin1Char('1') + result;
}

QString without_leading_zeros(const QString& digits) {
    qsizetype first = 0;
    // Stops at the last digit, so "000" gives "0" rather than an empty text.
    while (first + 1 < digits.size() && digits[first] == QLatin1Char('0')) {
        ++first;
    }
    return digits.mid(first);
}

}  // namespace

QString copy_label(const QString& value, const QStringList& existing) {
    const QString trimmed = value.trimmed();
    QSet<QString> taken;
    for (const QString& entry : existing) {
        taken.insert(fold_case(entry.trimmed()));
    }

    qsizetype run_start = trimmed.size();
    while (run_start > 0 && is_ascii_digit(trimmed[run_start - 1])) {
        --run_start;
    }

    QString prefix;
    qsizetype width = 1;
    QString number;
    if (run_start < trimmed.size()) {
        prefix = trimmed.left(run_start);
        width = trimmed.size() - run_start;
        number = incremented(without_leading_zeros(trimmed.mid(run_start)));
    } else {
        prefix = trimmed.isEmpty() ? QStringLiteral("Copia ") : trimmed + QLatin1Char(' ');
        number = QStringLiteral("2");
    }

    for (;;) {
        // Padding restores the old width but does not cut: "Box 007" gives "Box 008" and "Box 999"
        // gives "Box 1000".
        const QString candidate = prefix + number.rightJustified(width, QLatin1Char('0'));
        if (!taken.contains(fold_case(candidate))) {
            return candidate;
        }
        number = incremented(number);
    }
}

}  // namespace almacenario
