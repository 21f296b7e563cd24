/*
 * Opens a SQLite file or an in-memory database and runs SQL on it, turning failures to open or
 * execute into SqliteError. Both ways of constructing a connection end in open(), which sets db_
 * and applies the same settings before any SQL can run. The other methods work on that handle
 * until the destructor closes it.
 */
#include "infrastructure/sqlite/standalone_connection.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

namespace almacenario {

StandaloneConnection::StandaloneConnection(const QString& path, Access access) {
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one object
    // at the same time.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    switch (access) {
        case Access::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
        case Access::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Access::Create:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
    }
    if (access != Access::Create && !QFileInfo(path).isFile()) {
        throw SqliteError(SQLITE_CANTOPEN, QStringLiteral("No existe el archivo %1").arg(path));
    }
    // With Create, a file that already exists is opened as it stands, keeping its contents and
    // permissions.
    if (access == Access::Create && !QFileInfo::exists(path)) {
        // A copy holds everything the database does, password hashes included: only its owner may
        // read it. SQLite gives the -journal, -wal and -shm files the same mode.
        QFile file(path);
        // NewOnly fails if the file has appeared since the check above. SQLite accepts the
        // resulting empty file as an empty database.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw SqliteError(
                SQLITE_CANTOPEN,
                QStringLiteral("No se puede crear el archivo %1: %2").arg(path, file.errorString()));
        }
    }
    // An absolute path never begins with "file:", so SQLite never reads it as a URI, even in a
    // build that enables URI names by default.
    open(QFileInfo(path).absoluteFilePath().toUtf8(), flags);
}

StandaloneConnection StandaloneConnection::in_memory() {
    StandaloneConnection connection;
    connection.open(QByteArrayLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE);
    return connection;
}

void StandaloneConnection::open(const QByteArray& name, int flags) {
    const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite can hand back a handle even when opening fails. The constructor's throw skips the
        // destructor, so the handle is closed here, after its message has been copied.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

StandaloneConnection::~StandaloneConnection() {
    if (db_) {
        // With statements still unfinalized, close_v2 defers the real close until the last one is
        // finalized.
        sqlite3_close_v2(db_);
    }
}

void StandaloneConnection::execute(const QString& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(db_), message);
    }
}

// Reads only the first column of the first row; no row gives nullopt.
std::optional<QString> StandaloneConnection::query_text(const QString& sql) {
    Statement statement = prepare(sql);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.optional_text(0);
}

// Replaces the 10000 ms set by open(); zero or less makes a locked database fail at once.
void StandaloneConnection::set_busy_timeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

}  // namespace almacenario
