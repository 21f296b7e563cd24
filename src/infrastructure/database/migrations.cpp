/*
 * Brings a database schema up to date from numbered SQL scripts and records what ran in the
 * schema_migrations table. The built-in scripts come from Qt resources and are matched with the
 * ledger by version, name and checksum. check_recorded_migrations() only reads, whereas
 * apply_migrations() creates the ledger if needed, makes the same comparison and then runs the
 * versions that are not recorded, in list order. Editing a script that has already been applied
 * somewhere makes that database be refused, so a schema change belongs in a new version.
 */
#include "infrastructure/database/migrations.h"

#include "infrastructure/database/connection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <map>
#include <utility>

namespace almacenario {
namespace {

struct RecordedMigration {
    QString name;
    QString checksum;
};

QString read_resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw MigrationError(QStringLiteral("No se puede leer la migración %1.").arg(path));
    }
    // The file is opened without text translation, so its line endings stay in the string and
    // count towards the checksum.
    return QString::fromUtf8(file.readAll());
}

std::vector<Migration> load_builtin_migrations() {
    // The order here is the order of execution. Each name is both part of the resource path and
    // the value compared with the ledger, so renaming an entry has the same effect as changing its
    // script.
    const std::pair<int, const char*> names[] = {
        {1, "initial_inventory_schema"},
        {2, "material_advanced_fields"},
        {3, "productivity_commercial_history"},
        {4, "physical_counts_scanning_labels"},
        {5, "master_data_deletion_semantics"},
        {6, "permanent_hard_delete_semantics"},
        {7, "authentication_roles"},
        {8, "location_manual_order"},
        {9, "movement_report_dates"},
        {10, "trade_reversal_once"},
    };
    std::vector<Migration> migrations;
    for (const auto& [version, name] : names) {
        // The version is padded to four digits: version 1 gives
        // ":/migrations/0001_initial_inventory_schema.sql".
        const QString file_name = QStringLiteral(":/migrations/%1_%2.sql")
                                      .arg(version, 4, 10, QLatin1Char('0'))
                                      .arg(QLatin1String(name));
        migrations.push_back({version, QString::fromLatin1(name), read_resource(file_name)});
    }
    return migrations;
}

}  // namespace

// Covers the script text alone; check_recorded() compares the name separately and finds the row by
// version.
QString Migration::checksum() const {
    return QString::fromLatin1(QCryptographicHash::hash(sql.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const std::vector<Migration>& builtin_migrations() {
    // Loaded on the first call and kept for the life of the process. If a resource cannot be read,
    // the exception leaves the static uninitialized and the next call tries again.
    static const std::vector<Migration> migrations = load_builtin_migrations();
    return migrations;
}

void apply_migrations(Connection& connection) {
    apply_migrations(connection, builtin_migrations());
}

namespace {

// Needs the schema_migrations table to exist, otherwise preparing the query fails. Both callers
// see to that first.
std::map<int, RecordedMigration> recorded_migrations(Connection& connection) {
    std::map<int, RecordedMigration> recorded;
    Statement rows = connection.prepare(
        QStringLiteral("SELECT version, name, checksum FROM schema_migrations ORDER BY version"));
    while (rows.step()) {
        recorded[static_cast<int>(rows.int64(0))] = {rows.text(1), rows.text(2)};
    }
    return recorded;
}

// Refuses a ledger with versions this program does not know, or with a known migration changed.
void check_recorded(const std::map<int, RecordedMigration>& recorded,
                    const std::vector<Migration>& migrations) {
    // Collects the unknown versions before throwing, so that the message names them together: a
    // ledger with 11 and 12 against a list ending at 10 reports "[11, 12]".
    QStringList unknown;
    for (const auto& [version, row] : recorded) {
        const bool known =
            std::any_of(migrations.begin(), migrations.end(),
                        [version = version](const Migration& m) { return m.version == version; });
        if (!known) {
            unknown << QString::number(version);
        }
    }
    if (!unknown.isEmpty()) {
        throw MigrationError(QStringLiteral("La base de datos contiene migraciones desconocidas: [%1]")
                                 .arg(unknown.join(QStringLiteral(", "))));
    }
    for (const Migration& migration : migrations) {
        // A migration without a ledger row is merely pending and passes.
        if (const auto found = recorded.find(migration.version); found != recorded.end()) {
            if (found->second.name != migration.name || found->second.checksum != migration.checksum()) {
                throw MigrationError(QStringLiteral("La migracion %1 fue modificada despues de aplicarse.")
                                         .arg(migration.version));
            }
        }
    }
}

}  // namespace

void check_recorded_migrations(Connection& connection, const std::vector<Migration>& migrations) {
    // Asks sqlite_master first because a file without the ledger must pass, and reading a table
    // that does not exist would throw.
    const bool has_ledger =
        connection
            .query_int64(QStringLiteral(
                "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'"))
            .value_or(0) > 0;
    if (has_ledger) {
        check_recorded(recorded_migrations(connection), migrations);
    }
}

void apply_migrations(Connection& connection, const std::vector<Migration>& migrations) {
    connection.execute_script(
        QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations ("
                       " version INTEGER PRIMARY KEY,"
                       " name TEXT NOT NULL,"
                       " checksum TEXT NOT NULL,"
                       " applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));

    // Read once, after the table is sure to exist and before any script runs, so a refused ledger
    // stops the work with no migration applied.
    const std::map<int, RecordedMigration> recorded = recorded_migrations(connection);
    check_recorded(recorded, migrations);

    for (const Migration& migration : migrations) {
        // Decided per version and not by the highest one recorded: with 1 and 3 in the ledger, 2
        // still runs.
        if (recorded.count(migration.version) > 0) {
            continue;
        }
        const QString checksum = migration.checksum();
        try {
            connection.execute_script(QStringLiteral("BEGIN IMMEDIATE"));
            connection.execute_script(migration.sql);
            connection.execute(
                QStringLiteral("INSERT INTO schema_migrations (version, name, checksum) VALUES (?, ?, ?)"),
                migration.version, migration.name, checksum);
            connection.execute_script(QStringLiteral("COMMIT"));
        } catch (...) {
            connection.rollback_quietly();
            throw;
        }
    }
}

}  // namespace almacenario
