/*
 * Recognises, checks and copies SQLite database files, such as backups. A check goes from the
 * header to integrity_check, then the required tables, the recorded migrations and finally the
 * whole schema, compared with one built in memory from the same migrations. A copy uses SQLite's
 * backup API, or plain file bytes when the source is in write-ahead mode, and ends as a single
 * file in rollback-journal mode. check_database_file accepts only that mode, so a write-ahead file
 * has to be copied before it can be checked.
 */
#include "infrastructure/sqlite/database_files.h"

#include "domain/errors.h"
#include "infrastructure/database/migrations.h"
#include "infrastructure/sqlite/standalone_connection.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace almacenario {
namespace {

const QString NOT_SQLITE = QStringLiteral("El archivo seleccionado no es una base SQLite válida.");
const QString INTEGRITY_FAILED = QStringLiteral("La copia de seguridad no supera integrity_check: %1");
const QString MISSING_TABLES =
    QStringLiteral("El archivo no es una copia válida del almacenario. Faltan tablas: %1");
const QString FOREIGN_SCHEMA = QStringLiteral(
    "El archivo no es una copia válida del almacenario: su estructura no coincide con la de este "
    "programa (%1).");
const QString CHECKING = QStringLiteral("Comprobando la integridad de la copia…");

// Checked before the schema comparison, so that a file lacking them gets a message naming them and
// schema_migrations exists by the time its rows are read.
const QStringList REQUIRED_TABLES = {
    QStringLiteral("categories"), QStringLiteral("locations"),         QStringLiteral("materials"),
    QStringLiteral("movements"),  QStringLiteral("schema_migrations"), QStringLiteral("stock_balances"),
    QStringLiteral("units"),
};

constexpr int PAGES_PER_STEP = 1024;
// SQLite virtual machine instructions between two calls of on_progress; a higher value makes
// cancelling slower to take effect.
constexpr int PROGRESS_INSTRUCTIONS = 200000;
constexpr int MAX_LISTED_OBJECTS = 8;

// Ordered by all four fields, so an object of the same name with different SQL counts as a
// different element.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;

    // A tuple of references: it must not outlive the object.
    auto key() const { return std::tie(type, name, table, sql); }
    bool operator<(const SchemaObject& other) const { return key() < other.key(); }
};

using Schema = std::set<SchemaObject>;

// The ledger of migrations is checked by its rows, not its text, so it is left out here.
const QString SCHEMA_QUERY = QStringLiteral(
    "SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master "
    "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> 'schema_migrations'");

Schema read_schema(StandaloneConnection& connection) {
    Schema schema;
    Statement rows = connection.prepare(SCHEMA_QUERY);
    while (rows.step()) {
        schema.insert({rows.text(0), rows.text(1), rows.text(2), rows.text(3)});
    }
    return schema;
}

// The versions recorded in the file, each known to this program with the same text.
std::vector<int> recorded_versions(StandaloneConnection& connection) {
    std::vector<int> versions;
    QStringList unknown;
    Statement rows = connection.prepare(
        QStringLiteral("SELECT version, name, checksum FROM schema_migrations ORDER BY version"));
    while (rows.step()) {
        const int version = static_cast<int>(rows.int64(0));
        const auto& known = builtin_migrations();
        const auto migration = std::find_if(known.begin(), known.end(),
                                            [version](const Migration& m) { return m.version == version; });
        // Unknown versions are gathered so that the error can list them all, whereas a migration
        // whose name or checksum differs throws at once.
        if (migration == known.end()) {
            unknown << QString::number(version);
            continue;
        }
        if (migration->name != rows.text(1) || migration->checksum() != rows.text(2)) {
            throw MigrationError(
                QStringLiteral("La migracion %1 fue modificada despues de aplicarse.").arg(version));
        }
        versions.push_back(version);
    }
    if (!unknown.isEmpty()) {
        throw MigrationError(QStringLiteral("La base de datos contiene migraciones desconocidas: [%1]")
                                 .arg(unknown.join(QStringLiteral(", "))));
    }
    return versions;
}

// What the given migrations create, built once per set of versions in a private database in memory.
const Schema& reference_schema(const std::vector<int>& versions) {
    static std::mutex mutex;
    static std::map<std::vector<int>, Schema> cache;
    const std::lock_guard lock(mutex);
    // The returned reference stays valid after the lock is released: map nodes do not move and
    // nothing is erased.
    if (const auto found = cache.find(versions); found != cache.end()) {
        return found->second;
    }
    StandaloneConnection scratch = StandaloneConnection::in_memory();
    // Only the recorded migrations are run, in the program's order. A file that records 1 and 2 is
    // thus compared with what 1 and 2 create, even if the program has later ones.
    for (const Migration& migration : builtin_migrations()) {
        if (std::find(versions.begin(), versions.end(), migration.version) != versions.end()) {
            scratch.execute(migration.sql);
        }
    }
    return cache.emplace(versions, read_schema(scratch)).first->second;
}

// Names of objects that are missing, extra or different. A changed object is in the difference
// twice, once per side, but is listed once. Eleven names come out as the first eight and "…".
QStringList differing_names(const Schema& actual, const Schema& expected) {
    std::vector<SchemaObject> differences;
    std::set_symmetric_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                                  std::back_inserter(differences));
    QStringList names;
    for (const SchemaObject& object : differences) {
        if (!names.contains(object.name)) {
            names << object.name;
        }
    }
    names.sort();
    if (names.size() > MAX_LISTED_OBJECTS) {
        names = names.mid(0, MAX_LISTED_OBJECTS) << QStringLiteral("…");
    }
    return names;
}

// Reaches on_progress as a bare pointer, so it must live as long as the handler is installed.
struct ProgressContext {
    const ProgressCallback* progress = nullptr;
    QString stage;
    bool cancelled = false;
};

// Called by SQLite during integrity_check; a non-zero result interrupts the query. No exception
// may cross SQLite's C code, so one thrown by the callback counts as a cancellation.
int on_progress(void* data) {
    auto* context = static_cast<ProgressContext*>(data);
    try {
        if (*context->progress && !(*context->progress)({context->stage, 0, 0})) {
            context->cancelled = true;
        }
    } catch (...) {
        context->cancelled = true;
    }
    return context->cancelled ? 1 : 0;
}

void check_open_database(StandaloneConnection& connection, const ProgressCallback& progress) {
    ProgressContext context{&progress, CHECKING};
    report_progress(progress, {CHECKING, 0, 0});
    sqlite3_progress_handler(connection.handle(), PROGRESS_INSTRUCTIONS, &on_progress, &context);
    QString result;
    try {
        result = connection.query_text(QStringLiteral("PRAGMA integrity_check")).value_or(QString());
    } catch (const SqliteError&) {
        // The handler is removed before `context` goes out of scope, since the connection outlives
        // it. An interruption also arrives as a SqliteError; without the test below,
        // check_database_file would report a cancelled check as an invalid file.
        sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
        if (context.cancelled) {
            throw OperationCancelledError();
        }
        throw;
    }
    sqlite3_progress_handler(connection.handle(), 0, nullptr, nullptr);
    // A query without a result gives an empty text, which fails here too.
    if (result.toLower() != QStringLiteral("ok")) {
        throw ValidationError(INTEGRITY_FAILED.arg(result));
    }

    QStringList tables;
    Statement rows =
        connection.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (rows.step()) {
        tables << rows.text(0);
    }
    QStringList missing;
    for (const QString& table : REQUIRED_TABLES) {
        if (!tables.contains(table)) {
            missing << table;
        }
    }
    if (!missing.isEmpty()) {
        missing.sort();
        throw ValidationError(MISSING_TABLES.arg(missing.join(QStringLiteral(", "))));
    }

    const QStringList differences =
        differing_names(read_schema(connection), reference_schema(recorded_versions(connection)));
    if (!differences.isEmpty()) {
        throw ValidationError(FOREIGN_SCHEMA.arg(differences.join(QStringLiteral(", "))));
    }
}

// Finishes the backup if copy_pages is left by an exception.
struct BackupHandle {
    sqlite3_backup* backup;
    ~BackupHandle() {
        if (backup) {
            sqlite3_backup_finish(backup);
        }
    }
};

void copy_file_bytes(const QString& from, const QString& to) {
    // QFile::copy refuses to overwrite an existing file.
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        throw std::runtime_error(QStringLiteral("No se puede copiar %1 en %2").arg(from, to).toStdString());
    }
    // The copy takes on the source's permissions, which may be read-only, yet it has to be opened
    // for writing afterwards.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

void copy_pages(sqlite3* from, sqlite3* to, const ProgressCallback& progress, const QString& stage) {
    BackupHandle handle{sqlite3_backup_init(to, "main", from, "main")};
    if (!handle.backup) {
        // sqlite3_backup_init leaves its error in the destination connection.
        throw_sqlite_error(to, sqlite3_errcode(to));
    }
    while (true) {
        const int rc = sqlite3_backup_step(handle.backup, PAGES_PER_STEP);
        if (rc == SQLITE_DONE) {
            const int total = sqlite3_backup_pagecount(handle.backup);
            report_progress(progress, {stage, total, total});
            break;
        }
        // Busy and locked are passing states: progress is still reported, then the step is tried
        // again after 20 ms.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            throw_sqlite_error(to, rc);
        }
        const int total = sqlite3_backup_pagecount(handle.backup);
        // Both counts are refreshed only by a step, so they are read after it. For 5000 pages the
        // first step leaves 3976, reported as 1024 of 5000.
        report_progress(progress, {stage, total - sqlite3_backup_remaining(handle.backup), total});
        if (rc != SQLITE_OK) {
            sqlite3_sleep(20);
        }
    }
    sqlite3_backup* backup = handle.backup;
    // Cleared first so that the destructor does not finish the backup a second time; finishing by
    // hand is what gives access to its result.
    handle.backup = nullptr;
    if (const int rc = sqlite3_backup_finish(backup); rc != SQLITE_OK) {
        throw_sqlite_error(to, rc);
    }
}

// Judges by the 100-byte header alone, without opening a connection, so an empty or shorter file
// is NotSqlite.
DatabaseFileKind database_file_kind(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return DatabaseFileKind::NotSqlite;
    }
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        return DatabaseFileKind::NotSqlite;
    }
    // Bytes 18 and 19 are the format's write and read versions; 2 means write-ahead logging.
    const bool wal = header.at(18) == 2 || header.at(19) == 2;
    return wal ? DatabaseFileKind::WriteAheadLog : DatabaseFileKind::RollbackJournal;
}

void check_database_file(const QString& path, const ProgressCallback& progress) {
    if (database_file_kind(path) != DatabaseFileKind::RollbackJournal) {
        throw ValidationError(NOT_SQLITE);
    }
    try {
        StandaloneConnection connection(path, StandaloneConnection::Access::ReadOnly);
        check_open_database(connection, progress);
    } catch (const SqliteError&) {
        throw ValidationError(NOT_SQLITE);
    }
}

void copy_database_file(const QString& source, const QString& target, const ProgressCallback& progress,
                        const QString& stage) {
    // Side files left from an earlier target go too, as SQLite could otherwise apply an old
    // journal or log to the new copy.
    remove_database_file(target);
    try {
        switch (database_file_kind(source)) {
            case DatabaseFileKind::NotSqlite:
                throw ValidationError(NOT_SQLITE);
            case DatabaseFileKind::RollbackJournal: {
                StandaloneConnection from(source, StandaloneConnection::Access::ReadOnly);
                StandaloneConnection to(target, StandaloneConnection::Access::Create);
                copy_pages(from.handle(), to.handle(), progress, stage);
                to.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
                break;
            }
            case DatabaseFileKind::WriteAheadLog: {
                // Opening such a file, even read-only, would leave -wal and -shm files beside it (or
                // fail on read-only media), so only its bytes are read.
                report_progress(progress, {stage, 0, 0});
                copy_file_bytes(source, target);
                // The log can hold committed pages not yet in the main file. It must carry the
                // target's name for SQLite to find it on opening; the -shm file is only an index
                // that SQLite rebuilds.
                if (QFileInfo::exists(source + QStringLiteral("-wal"))) {
                    copy_file_bytes(source + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
                }
                StandaloneConnection to(target, StandaloneConnection::Access::ReadWrite);
                // Leaving write-ahead mode moves the log's pages into the main file and deletes
                // the log.
                to.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
                break;
            }
        }
    } catch (const SqliteError&) {
        // The connections were closed as the exception left their block, so the files are no
        // longer open here.
        remove_database_file(target);
        throw ValidationError(NOT_SQLITE);
    } catch (...) {
        remove_database_file(target);
        throw;
    }
    // A remaining log means the mode change did not go through, and the main file alone might lack
    // data.
    if (QFileInfo::exists(target + QStringLiteral("-wal"))) {
        remove_database_file(target);
        throw ValidationError(NOT_SQLITE);
    }
}

// Results are ignored, so a file that does not exist is no error.
void remove_database_file(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

}  // namespace almacenario
