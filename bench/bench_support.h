#pragma once

#include "domain/records.h"
#include "infrastructure/database/database.h"

#include <QTemporaryDir>
#include <memory>

namespace almacenario::bench {

// A migrated database in a temporary folder with one unit, one location and one article.
struct BenchDatabase {
    BenchDatabase();

    QTemporaryDir folder;
    std::shared_ptr<Database> database;
    Id material_id = 0;
    Id location_id = 0;
};

}  // namespace almacenario::bench
