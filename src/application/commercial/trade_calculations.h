#pragma once

#include "application/commercial/commercial_records.h"

#include <cstdint>
#include <optional>

namespace almacenario {

// Totals of one trade line in whole cents. The VAT is taken on the already rounded net; each line is
// rounded by itself (half up) and document totals are plain sums of line totals.
struct LineTotals {
    std::int64_t net_cents = 0;
    std::int64_t vat_cents = 0;
    std::int64_t gross_cents = 0;
};

// The quantity enters by its shortest decimal form. AMOUNT_TOO_LARGE when a total does not fit 64 bits.
LineTotals line_totals(std::int64_t unit_net_cents, double quantity, std::int64_t vat_basis_points,
                       std::int64_t discount_basis_points);

// Weighted-average cost state of one article: the quantity trade documents brought in and not yet took
// out, and its total net cost.
struct CostState {
    double quantity = 0.0;
    std::int64_t cost_cents = 0;
};

struct LineCost {
    CostState next;
    std::optional<std::int64_t> cost_basis_cents;
    std::optional<std::int64_t> result_cents;
};

// Entries add the quantity and the line's net total; exits take out the average cost of the quantity
// (never more than the pool holds). A quantity within 1e-9 of zero leaves an empty pool.
LineCost cost_line(DocumentType type, const CostState& state, double quantity, std::int64_t net_total_cents);

// a + b, or AMOUNT_TOO_LARGE.
std::int64_t add_cents(std::int64_t a, std::int64_t b);

}  // namespace almacenario
