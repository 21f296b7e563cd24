#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace almacenario {

class Connection;

struct Migration {
    int version = 0;
    QString name;
    QString sql;

    // SHA-256 of the UTF-8 text, 64 lower-case hex digits.
    QString checksum() const;
};

// Raised when a database cannot be brought to the current schema.
class MigrationError : public std::runtime_error {
public:
    explicit MigrationError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The program's migrations in version order, read from the embedded SQL files.
const std::vector<Migration>& builtin_migrations();

// Refuses, without writing anything, a database whose ledger records migrations this program does not
// know or a known migration whose name or checksum changed. A file without a ledger passes.
void check_recorded_migrations(Connection& connection, const std::vector<Migration>& migrations);

// Brings the database on `connection` up to date. Each pending migration runs in its own
// BEGIN IMMEDIATE transaction together with its ledger row.
void apply_migrations(Connection& connection);
void apply_migrations(Connection& connection, const std::vector<Migration>& migrations);

}  // namespace almacenario
