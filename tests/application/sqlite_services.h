#pragma once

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
    TempDatabase temp;
    std::shared_ptr<SQLiteCatalogRepository> catalog_store =
        std::make_shared<SQLiteCatalogRepository>(temp.shared());
    std::shared_ptr<SQLiteLocationRepository> location_store =
        std::make_shared<SQLiteLocationRepository>(temp.shared());
    std::shared_ptr<SQLiteMaterialRepository> material_store =
        std::make_shared<SQLiteMaterialRepository>(temp.shared());
    std::shared_ptr<SQLiteStockRepository> stock_store =
        std::make_shared<SQLiteStockRepository>(temp.shared());
    CatalogService catalog{catalog_store, location_store};
    InventoryService inventory{catalog_store, location_store, material_store, stock_store};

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
