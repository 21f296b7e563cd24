/*
 * Supplies the buttons, amount and percentage texts, and document type labels that the commercial
 * windows share.
 */
#include "presentation/commercial/commercial_view_helpers.h"

#include <QPushButton>
#include <QWidget>
#include <cstdlib>

namespace almacenario {

QPushButton* make_button(const QString& text, bool primary, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (primary) {
        button->setObjectName(QStringLiteral("PrimaryButton"));
    }
    return button;
}

QString money_text(const Money& amount) {
    const std::int64_t cents = money_to_cents(amount);
    // Negating the lowest 64-bit value would overflow, so one is added before the negation and
    // again after it: -1250 becomes 1249, then 1250.
    const std::uint64_t magnitude =
        cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    return QStringLiteral("%1%2.%3 €")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString money_text(const std::optional<Money>& amount) {
    return amount ? money_text(*amount) : QStringLiteral("—");
}

QString percent_text(const Percent& percent) {
    return percent.quantize(PERCENT_EXPONENT).to_string() + QStringLiteral(" %");
}

const std::vector<TypeLabel>& type_labels() {
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid. Combos follow this order, so moving an entry moves it there too.
    static const std::vector<TypeLabel> labels = {
        {QStringLiteral("compra"), QStringLiteral("Compra")},
        {QStringLiteral("venta"), QStringLiteral("Venta")},
        {QStringLiteral("devolucion_compra"), QStringLiteral("Devolución de compra")},
        {QStringLiteral("devolucion_venta"), QStringLiteral("Devolución de venta")},
        {QStringLiteral("perdida"), QStringLiteral("Baja / pérdida de almacenario")},
    };
    return labels;
}

QString type_label(const QString& code) {
    for (const TypeLabel& entry : type_labels()) {
        if (entry.code == code) {
            return entry.label;
        }
    }
    return code;
}

}  // namespace almacenario
