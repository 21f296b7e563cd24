/*
 * Builds a test database inside its own temporary folder.
 */
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace almacenario::testing {

TempDatabase::TempDatabase() {
    // QTemporaryDir does not throw on failure, so it must be asked.
    if (!folder_.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    database_ = initialize_database(folder_.filePath(QStringLiteral("data/almacenario.db")));
}

}  // namespace almacenario::testing
