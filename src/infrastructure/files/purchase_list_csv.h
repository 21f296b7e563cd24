#pragma once

#include "application/inventory/replenishment.h"

#include <QString>
#include <vector>

namespace almacenario {

// The purchase list of the replenishment window: UTF-8 with a byte order mark, ";" between fields,
// CR LF after each record, the header "Código;Artículo;Stock;Mínimo;Cantidad sugerida" and one record
// per row. Texts a spreadsheet would run as a formula get a leading apostrophe. The file is written to
// a temporary file beside `destination` (extension forced to .csv) and renamed; returns its path.
QString write_purchase_list_csv(const QString& destination, const std::vector<ReplenishmentRow>& rows);

// A quantity as the purchase list writes it: the shortest decimal form that reads back as the same
// double, in plain notation and with at least one decimal ("5.0", "12.5", "0.001").
QString purchase_list_number(double value);

}  // namespace almacenario
