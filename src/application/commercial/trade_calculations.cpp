/*
 * Computes the totals of a trade line in whole cents and carries an article's weighted-average
 * cost from one line to the next. `cost_line` starts from the state the previous line left, so
 * lines must be fed in document order. Money is worked out in Decimal, while the pool's quantity
 * is added and subtracted as a double.
 */
#include "application/commercial/trade_calculations.h"

#include "domain/errors.h"
#include "domain/stock_status.h"

#include <algorithm>
#include <utility>

namespace almacenario {
namespace {

const Decimal TEN_THOUSAND = Decimal::from_int(10000);

std::int64_t whole_cents(const Decimal& value) {
    const std::optional<std::int64_t> cents = value.quantize(0).to_int64();
    if (!cents) {
        throw ValidationError(AMOUNT_TOO_LARGE);
    }
    return *cents;
}

// A quantity by its shortest decimal form; beyond the numeral bounds no total could be stored anyway.
Decimal exact_quantity(double quantity) {
    std::optional<Decimal> exact = Decimal::parse(shortest_decimal_text(quantity));
    if (!exact) {
        throw ValidationError(AMOUNT_TOO_LARGE);
    }
    return std::move(*exact);
}

}  // namespace

std::int64_t add_cents(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        throw ValidationError(AMOUNT_TOO_LARGE);
    }
    return sum;
}

LineTotals line_totals(std::int64_t unit_net_cents, double quantity, std::int64_t vat_basis_points,
                       std::int64_t discount_basis_points) {
    const Decimal base = Decimal::from_int(unit_net_cents) * exact_quantity(quantity);
    LineTotals totals;
    // At 1000 cents × 3 with 1000 points of discount, this is 3000 × 9000 / 10000 = 2700; VAT at
    // 2100 points then adds 567.
    totals.net_cents =
        whole_cents((base * Decimal::from_int(10000 - discount_basis_points)).divided_by(TEN_THOUSAND));
    totals.vat_cents = whole_cents(
        (Decimal::from_int(totals.net_cents) * Decimal::from_int(vat_basis_points)).divided_by(TEN_THOUSAND));
    totals.gross_cents = add_cents(totals.net_cents, totals.vat_cents);
    return totals;
}

LineCost cost_line(DocumentType type, const CostState& state, double quantity, std::int64_t net_total_cents) {
    LineCost cost;
    if (is_entry_type(type)) {
        cost.next = {state.quantity + quantity, add_cents(state.cost_cents, net_total_cents)};
    } else {
        std::int64_t basis = 0;
        // An empty pool has no average, so the basis stays zero and a sale's whole net total
        // becomes its result.
        if (state.quantity > QUANTITY_EPSILON) {
            const Decimal average =
                Decimal::from_int(state.cost_cents).divided_by(exact_quantity(state.quantity));
            const Decimal rounded = (average * exact_quantity(quantity)).quantize(0);
            // A pool of 3 units costing 1000 gives up 333 for one unit. The cap matters when more
            // is taken than the pool holds.
            basis = rounded > Decimal::from_int(state.cost_cents) ? state.cost_cents : whole_cents(rounded);
        }
        cost.cost_basis_cents = basis;
        cost.next = {std::max(0.0, state.quantity - quantity),
                     std::max<std::int64_t>(0, state.cost_cents - basis)};
        if (type == DocumentType::Venta) {
            cost.result_cents = net_total_cents - basis;
        } else if (type == DocumentType::Perdida) {
            cost.result_cents = -basis;
        }
    }
    // Clears the residue of double subtraction together with any cents left, so it never becomes a
    // divisor.
    if (cost.next.quantity <= QUANTITY_EPSILON) {
        cost.next = {0.0, 0};
    }
    return cost;
}

}  // namespace almacenario
