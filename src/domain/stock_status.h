#pragma once

#include "domain/closed_sets.h"

namespace almacenario {

// Quantities are compared within this tolerance everywhere ("whole", "equal", "zero").
inline constexpr double QUANTITY_EPSILON = 1e-9;

// Out when nothing is left, Low at or under a positive minimum, Ok otherwise.
StockStatus stock_status(double stock, double minimum_stock);

}  // namespace almacenario
