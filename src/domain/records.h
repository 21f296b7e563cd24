#pragma once

#include "domain/closed_sets.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace almacenario {

using Id = std::int64_t;

struct Category {
    Id id = 0;
    QString name;
    QString description;
    bool active = true;
    QString created_at;
    QString updated_at;
    std::optional<Id> parent_id;
    QString path;  // names from the top category down, joined by " > "

    bool operator==(const Category&) const = default;
};

struct Unit {
    Id id = 0;
    QString name;
    QString symbol;
    bool allow_decimals = false;
    bool active = true;
    QString created_at;
    QString updated_at;

    bool operator==(const Unit&) const = default;
};

struct Location {
    Id id = 0;
    std::optional<Id> parent_id;
    std::optional<QString> code;
    QString name;
    QString location_type;
    QString description;
    bool active = true;
    QString created_at;
    QString updated_at;
    QString path;  // names from the root down, joined by " > "
    int sort_order = 0;

    bool operator==(const Location&) const = default;
};

struct Material {
    Id id = 0;
    QString sku;
    QString name;
    QString description;
    std::optional<Id> category_id;
    std::optional<QString> category_name;  // full category path
    Id unit_id = 0;
    QString unit_name;
    QString unit_symbol;
    bool unit_allow_decimals = false;
    std::optional<Id> location_id;
    std::optional<QString> location_path;
    bool location_active = false;  // whether the usual location is active; false without one
    QString brand;
    QString manufacturer_reference;
    std::optional<QString> barcode;
    QString notes;
    bool has_photo = false;
    double minimum_stock = 0.0;
    bool active = true;
    double stock = 0.0;
    StockStatus stock_status = StockStatus::Out;  // derived from stock and minimum_stock by the store
    QString created_at;
    QString updated_at;

    bool operator==(const Material&) const = default;
};

// An article as a choice list offers it ("{sku} · {name}").
struct MaterialChoice {
    Id id = 0;
    QString sku;
    QString name;

    bool operator==(const MaterialChoice&) const = default;
};

// An article as large tables show it: no free texts or time stamps, and the paths and unit texts
// shared between the rows of one listing that have the same category, location or unit.
struct MaterialRow {
    Id id = 0;
    QString sku;
    QString name;
    std::optional<QString> category_name;  // full category path
    QString unit_name;
    QString unit_symbol;
    std::optional<QString> location_path;
    double minimum_stock = 0.0;
    double stock = 0.0;
    StockStatus stock_status = StockStatus::Out;

    bool operator==(const MaterialRow&) const = default;
};

struct Movement {
    Id id = 0;
    Id material_id = 0;
    QString material_sku;
    QString material_name;
    MovementType movement_type = MovementType::Entry;
    double delta = 0.0;
    double resulting_stock = 0.0;
    QString reference;
    QString notes;
    QString created_at;
    std::optional<Id> location_id;
    std::optional<QString> location_path;

    bool operator==(const Movement&) const = default;
};

struct DashboardSummary {
    std::int64_t active_materials = 0;
    std::int64_t low_stock_materials = 0;
    std::int64_t out_of_stock_materials = 0;

    bool operator==(const DashboardSummary&) const = default;
};

inline const QString PATH_SEPARATOR = QStringLiteral(" > ");

}  // namespace almacenario
