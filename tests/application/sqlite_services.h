#pragma once

#include "app/build_services.h"
#include "application/catalog/catalog_service.h"
#include "application/inventory/inventory_service.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"
#include "support/temp_database.h"

#include <memory>

namespace almacenario::testing {

// The catalogue and inventory services on the real SQLite stores over a fresh database. The schema
// seeds the unit "Unidad" (id 1, without decimals).
struct SqliteServices {
    SqliteServices() = default;
    explicit SqliteServices(const WiringOptions& options) : wired(wire_services(temp.shared(), options)) {}

    TempDatabase temp;
    WiredServices wired = wire_services(temp.shared());
    std::shared_ptr<SQLiteCatalogRepository> catalog_store = wired.catalog_store;
    std::shared_ptr<SQLiteLocationRepository> location_store = wired.location_store;
    std::shared_ptr<SQLiteMaterialRepository> material_store = wired.material_store;
    std::shared_ptr<SQLiteStockRepository> stock_store = wired.stock_store;
    CatalogService& catalog = *wired.catalog;
    InventoryService& inventory = *wired.inventory;

    // Stock of an article at one location (0 without a balance row).
    double location_balance(Id material_id, Id location_id) {
        return temp.db().read([&](Connection& c) {
            Statement statement = c.prepare(QStringLiteral(
                "SELECT quantity FROM material_location_balances WHERE material_id = ? AND location_id = ?"));
            statement.bind_all(material_id, location_id);
            return statement.step() ? statement.real(0) : 0.0;
        });
    }

    std::int64_t movement_count() {
        return temp.db().read([](Connection& c) {
            return c.query_int64(QStringLiteral("SELECT COUNT(*) FROM movements")).value_or(0);
        });
    }
};

}  // namespace almacenario::testing
