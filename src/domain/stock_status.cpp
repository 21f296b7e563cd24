/*
 * Grades a stock figure against its minimum.
 */
#include "domain/stock_status.h"

namespace almacenario {

StockStatus stock_status(double stock, double minimum_stock) {
    if (stock <= QUANTITY_EPSILON) {
        return StockStatus::Out;
    }
    // A minimum of 0 rules Low out; with a minimum of 5, stock 5 is Low and 5.1 is Ok.
    if (minimum_stock > QUANTITY_EPSILON && stock <= minimum_stock + QUANTITY_EPSILON) {
        return StockStatus::Low;
    }
    return StockStatus::Ok;
}

}  // namespace almacenario
