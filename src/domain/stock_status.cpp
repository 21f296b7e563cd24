#include "domain/stock_status.h"

namespace almacenario {

QString stock_status(double stock, double minimum_stock) {
    if (stock <= QUANTITY_EPSILON) {
        return STOCK_STATUS_OUT;
    }
    if (minimum_stock > QUANTITY_EPSILON && stock <= minimum_stock + QUANTITY_EPSILON) {
        return STOCK_STATUS_LOW;
    }
    return STOCK_STATUS_OK;
}

}  // namespace almacenario
