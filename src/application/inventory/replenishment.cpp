#include "application/inventory/replenishment.h"

#include <cmath>
#include <cstdint>

namespace almacenario {
namespace {

// Quantities are at most 999999999 with three decimals: whole thousandths fit a double exactly, and
// dividing them by 1000 gives the double nearest to the decimal value.
std::int64_t thousandths(double quantity) {
    return std::isfinite(quantity) ? std::llround(quantity * 1000.0) : 0;
}

double from_thousandths(std::int64_t value) {
    return static_cast<double>(value) / 1000.0;
}

}  // namespace

std::vector<ReplenishmentRow> replenishment_rows(const std::vector<MaterialRow>& materials) {
    std::vector<ReplenishmentRow> rows;
    for (const MaterialRow& material : materials) {
        const std::int64_t minimum = thousandths(material.minimum_stock);
        const std::int64_t stock = thousandths(material.stock);
        if (minimum <= 0 || stock > minimum) {
            continue;
        }
        rows.push_back({material.id, material.sku, material.name, from_thousandths(stock),
                        from_thousandths(minimum), from_thousandths(minimum - stock)});
    }
    return rows;
}

}  // namespace almacenario
