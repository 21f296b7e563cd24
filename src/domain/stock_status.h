#pragma once

#include <QString>

namespace almacenario {

// Quantities are compared within this tolerance everywhere ("whole", "equal", "zero").
inline constexpr double QUANTITY_EPSILON = 1e-9;

inline const QString STOCK_STATUS_OUT = QStringLiteral("agotado");
inline const QString STOCK_STATUS_LOW = QStringLiteral("bajo");
inline const QString STOCK_STATUS_OK = QStringLiteral("correcto");

// "agotado" when nothing is left, "bajo" at or under a positive minimum, "correcto" otherwise.
QString stock_status(double stock, double minimum_stock);

}  // namespace almacenario
