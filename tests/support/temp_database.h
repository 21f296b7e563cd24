#pragma once

#include "infrastructure/database/database.h"

#include <QTemporaryDir>
#include <memory>

namespace almacenario::testing {

// A fully migrated database file in a fresh temporary folder, removed with the fixture.
class TempDatabase {
public:
    TempDatabase();

    Database& db() { return *database_; }
    std::shared_ptr<Database> shared() { return database_; }
    QString path() const { return database_->path(); }
    QString folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    std::shared_ptr<Database> database_;
};

// Message of a business error raised by `body`, or an empty string when it raised none.
template <typename Error, typename Body>
QString error_message(Body&& body) {
    try {
        body();
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

}  // namespace almacenario::testing
