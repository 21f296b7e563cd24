#pragma once

#include "domain/records.h"

#include <QString>
#include <vector>

namespace almacenario {

// An article at or below its minimum stock and the quantity that brings it back to the minimum.
struct ReplenishmentRow {
    Id material_id = 0;
    QString sku;
    QString name;
    double stock = 0.0;
    double minimum_stock = 0.0;
    double suggested_quantity = 0.0;

    bool operator==(const ReplenishmentRow&) const = default;
};

// The articles of `materials` (in their order) whose minimum is above 0 and whose stock is at or below
// it; an article exactly at its minimum is listed with 0. Stock and minimum are taken to thousandths,
// as quantities are kept, and the suggestion is worked out on whole thousandths, so 0.3 − 0.1 gives
// 0.2 (not 0.19999999999999998) and a stock summed to 0.30000000000000004 counts as 0.3.
std::vector<ReplenishmentRow> replenishment_rows(const std::vector<MaterialRow>& materials);

}  // namespace almacenario
