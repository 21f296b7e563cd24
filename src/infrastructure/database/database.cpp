#include "infrastructure/database/database.h"

#include "infrastructure/database/migrations.h"

namespace almacenario {

Database::Database(QString path) : path_(std::move(path)) {}

Database::~Database() = default;

void Database::initialize() {
    Connection connection(path_, Connection::OpenMode::CreateIfMissing);
    apply_migrations(connection);
}

Connection Database::open() {
    Connection connection(path_, Connection::OpenMode::ExistingFile);
    if (!anchor_) {
        auto anchor = std::make_unique<Connection>(path_, Connection::OpenMode::ExistingFile);
        anchor_ = std::move(anchor);
    }
    return connection;
}

void Database::release_anchor() {
    anchor_.reset();
}

std::shared_ptr<Database> initialize_database(const QString& path) {
    auto database = std::make_shared<Database>(path);
    database->initialize();
    return database;
}

}  // namespace almacenario
