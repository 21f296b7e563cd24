#include "bench_support.h"

namespace almacenario::bench {

BenchDatabase::BenchDatabase() {
    database = initialize_database(folder.filePath(QStringLiteral("data/almacenario.db")));
    database->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO locations (name) VALUES (?)"), "Almacén");
        location_id = c.last_insert_id();
        c.execute(QStringLiteral("INSERT INTO materials (sku, name, unit_id, location_id) VALUES (?, ?, 1, ?)"),
                  "BENCH-1", "Tornillo", location_id);
        material_id = c.last_insert_id();
    });
}

}  // namespace almacenario::bench
