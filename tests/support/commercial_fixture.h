#pragma once

#include "../application/sqlite_services.h"
#include "application/commercial/commercial_service.h"
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"

#include <memory>

namespace almacenario::testing {

// The commercial service on the real SQLite stores over a fresh database, with helpers that build a
// small catalogue. Documents recorded without a time get the fixed clock's "2026-03-01 10:00:00".
struct CommercialFixture : SqliteServices {
    CommercialFixture()
        : SqliteServices({.commercial_clock = [] { return QStringLiteral("2026-03-01 10:00:00"); }}) {}

    // A commercial store of its own, for tests that put another service in front of it.
    std::shared_ptr<SQLiteCommercialGateway> gateway = std::make_shared<SQLiteCommercialGateway>(temp.shared());
    std::shared_ptr<InventoryService> inventory_ptr = wired.inventory;
    std::shared_ptr<CatalogService> catalog_ptr = wired.catalog;
    CommercialService& commercial = *wired.commercial;

    Id location(const QString& name, std::optional<Id> parent = std::nullopt) {
        return catalog.create_location({.parent_id = parent, .name = name}).id;
    }

    Id article(const QString& sku, std::optional<Id> usual_location = std::nullopt, Id unit_id = 1) {
        return inventory
            .create_material({.sku = sku,
                              .name = QStringLiteral("Artículo ") + sku,
                              .unit_id = unit_id,
                              .location_id = usual_location})
            .id;
    }

    Id decimal_unit() {
        return catalog
            .create_unit(
                {.name = QStringLiteral("Metro"), .symbol = QStringLiteral("m"), .allow_decimals = true})
            .id;
    }

    TradeDocument trade(const QString& type, std::vector<TradeLineInput> lines,
                        const QString& reference = {}) {
        return commercial.record_trade_document(
            {.document_type = type, .lines = std::move(lines), .reference = reference});
    }

    double stock(Id material_id) { return inventory.get_material(material_id).stock; }

    std::int64_t count(const QString& table) {
        return temp.db().read([&](Connection& c) {
            return c.query_int64(QStringLiteral("SELECT COUNT(*) FROM ") + table).value_or(0);
        });
    }

    // quantity / cost in cents of the article's cost state, "0/0" without a row.
    QString cost_state(Id material_id) {
        return temp.db().read([&](Connection& c) {
            Statement row = c.prepare(QStringLiteral(
                "SELECT quantity, total_cost_net_cents FROM material_cost_state WHERE material_id = ?"));
            row.bind(1, material_id);
            return row.step() ? QStringLiteral("%1/%2").arg(row.real(0)).arg(row.int64(1))
                              : QStringLiteral("0/0");
        });
    }
};

}  // namespace almacenario::testing
