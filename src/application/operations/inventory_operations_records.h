#pragma once

#include "domain/records.h"

#include <QString>
#include <optional>

namespace almacenario {

inline const QString COUNT_OPEN = QStringLiteral("abierto");
inline const QString COUNT_CLOSED = QStringLiteral("cerrado");
inline const QString COUNT_CANCELLED = QStringLiteral("cancelado");

inline const QString SCAN_MATERIAL = QStringLiteral("material");
inline const QString SCAN_LOCATION = QStringLiteral("location");

struct StockCountSession {
    Id id = 0;
    std::optional<Id> scope_location_id;
    QString scope_path;  // "Todas las ubicaciones" without a scope (or when its path is unknown)
    QString status;      // COUNT_OPEN, COUNT_CLOSED or COUNT_CANCELLED
    QString notes;
    QString started_at;
    std::optional<QString> closed_at;
    int total_lines = 0;
    int counted_lines = 0;
    int difference_lines = 0;  // counted lines whose count differs from the expected quantity
};

struct StockCountLine {
    Id id = 0;
    Id session_id = 0;
    Id material_id = 0;
    QString material_sku;
    QString material_name;
    QString unit_symbol;
    // Absent: the stock of the article that is held at no location.
    std::optional<Id> location_id;
    QString location_path;  // "Sin ubicación" without a location
    double expected_quantity = 0.0;
    std::optional<double> counted_quantity;
    std::optional<double> difference;  // counted minus expected
    std::optional<Id> adjustment_movement_id;
};

struct ScanMatch {
    QString kind;  // SCAN_MATERIAL or SCAN_LOCATION
    Id entity_id = 0;
    QString code;   // the article's SKU, or the location's code (empty when it has none)
    QString label;  // the article's name, or the location's full path
    QString secondary{};
};

// The three label sizes and three code choices of the sized article sheet.
enum class LabelSize { Small, Medium, Large };
enum class LabelCodeMode { Qr, Both, Barcode };

}  // namespace almacenario
