/*
 * Wraps SQLite's C handles in owning objects and turns its error codes into exceptions. A
 * Connection opens and configures the database, then hands out Statements that borrow its handle;
 * a Statement is bound, stepped and read, and finalizes itself. Failures carry two texts: SQLite's
 * own for the log and a Spanish sentence chosen from the code. Moving either object empties the
 * source, so each handle is released once.
 */
#include "infrastructure/database/connection.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace almacenario {

QString sqlite_user_message(int extended_code) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR. One case therefore covers all variants of an error.
    switch (extended_code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral(
                "La base de datos está ocupada por otro proceso. Inténtalo de nuevo en unos segundos.");
        case SQLITE_FULL:
            return QStringLiteral(
                "No queda espacio en el disco para guardar los datos. Libera espacio e inténtalo de nuevo.");
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return QStringLiteral(
                "No se puede escribir en la base de datos porque el archivo o su carpeta son de solo "
                "lectura.");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral(
                "El archivo de la base de datos está dañado. Restaura una copia de seguridad.");
        case SQLITE_CANTOPEN:
            return QStringLiteral("No se puede abrir el archivo de la base de datos.");
        case SQLITE_IOERR:
            return QStringLiteral(
                "No se ha podido leer o escribir el archivo de la base de datos. Comprueba el disco e "
                "inténtalo "
                "de nuevo.");
        case SQLITE_NOMEM:
            return QStringLiteral("No hay memoria suficiente para completar la operación.");
        default:
            return QStringLiteral(
                "Se ha producido un error en la base de datos. Los detalles se han guardado en el registro.");
    }
}

SqliteError::SqliteError(int extended_code, const QString& message)
    : StorageError(message, sqlite_user_message(extended_code)), extended_code_(extended_code) {}

bool SqliteError::is_constraint() const noexcept {
    return primary_code() == SQLITE_CONSTRAINT;
}

// Must run before any other call on the same connection, because SQLite keeps only the latest
// error there. Without a connection, the code passed in is all there is to go on.
void throw_sqlite_error(sqlite3* db, int code) {
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw SqliteError(extended, QString::fromUtf8(message));
}

// ---- Statement ----

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is compiled; scripts of several go through
    // execute_script. On failure SQLite leaves stmt_ null, so throwing from the constructor leaks
    // nothing.
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        throw_sqlite_error(db_, rc);
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    // Finalizing null does nothing, so the emptied source can be destroyed without touching the
    // statement that moved.
    other.stmt_ = nullptr;
}

void Statement::fail(int code) const {
    throw_sqlite_error(db_, code);
}

Statement& Statement::bind(int index, std::nullptr_t) {
    if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this method returns,
    // long before the statement is stepped.
    const int rc =
        sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& value) {
    // Copied as well, so the caller's array need not outlive the call.
    const int rc = sqlite3_bind_blob64(stmt_, index, value.constData(),
                                       static_cast<sqlite3_uint64>(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        fail(rc);
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // SQLITE_BUSY also ends up here, once the busy wait has run out.
    fail(rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // The result is ignored because sqlite3_reset only repeats the error of the last step, which
    // step() has already thrown.
    sqlite3_reset(stmt_);
    // Bindings survive a reset. Clearing them makes a parameter that is not bound again NULL
    // instead of keeping the previous run's value.
    sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const {
    return sqlite3_column_count(stmt_);
}

// Searches the names on each call and takes the first exact match, so of two result columns with
// the same name only the first can be reached. In a long loop, look the index up once beforehand.
int Statement::column(const char* name) const {
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(sqlite3_column_name(stmt_, i), name) == 0) {
            return i;
        }
    }
    throw SqliteError(SQLITE_RANGE, QStringLiteral("Columna desconocida: %1").arg(QString::fromUtf8(name)));
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

QString Statement::text(int column) const {
    // The text must be fetched before its size: the fetch may convert the value, and the size then
    // refers to the converted form. An integer 12 becomes "12", 2 bytes.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray Statement::blob(int column) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns a null pointer for an empty blob too, so NULL and an empty blob both give a
    // null array; is_null tells them apart.
    return data ? QByteArray(data, size) : QByteArray();
}

std::optional<std::int64_t> Statement::optional_int64(int column) const {
    // SQLite reads NULL as 0, so without this test a missing id would look like id 0.
    if (is_null(column)) {
        return std::nullopt;
    }
    return int64(column);
}

std::optional<QString> Statement::optional_text(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return text(column);
}

// ---- Connection ----

namespace {

// SQLite gives its -wal and -shm files the mode of the database file, so a file created private
// keeps the whole database private whatever the umask.
void create_private_file(const QString& path) {
    QFile file(path);
    // NewOnly refuses a file that already exists. If another process created it after the caller's
    // check, the open fails but the file is there, and that counts as success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        !QFileInfo::exists(path)) {
        throw SqliteError(SQLITE_CANTOPEN,
                          QStringLiteral("No se puede crear el archivo de base de datos %1: %2")
                              .arg(path, file.errorString()));
    }
}

}  // namespace

// SQLITE_OPEN_NOMUTEX drops SQLite's lock on the connection, so two threads must not use one
// Connection at the same time. The flags leave out SQLITE_OPEN_CREATE: creating the file is left
// to the code below.
Connection::Connection(const QString& path, OpenMode mode) {
    // Inspection connections leave out shared cache: they must see the file on disk as it is.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode != OpenMode::Inspect) {
        flags |= SQLITE_OPEN_SHAREDCACHE;
    }
    if (mode == OpenMode::CreateIfMissing) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFileInfo::exists(path)) {
            // The file starts with zero bytes, which SQLite accepts as an empty database.
            create_private_file(path);
        }
    } else if (!QFileInfo::exists(path)) {
        // Opening must never leave an empty, unmigrated database behind.
        throw SqliteError(SQLITE_CANTOPEN,
                          QStringLiteral("No existe el archivo de base de datos: %1").arg(path));
    }
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open can still leave a handle to release, and the destructor does not run when
        // a constructor throws. The message is copied first because it belongs to that handle.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, QStringLiteral("%1: %2").arg(message, path));
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
    if (mode == OpenMode::Inspect) {
        return;
    }
    try {
        // WAL mode is stored in the file, but foreign key checks and the synchronous level belong
        // to the connection and must be set on each open. With WAL, NORMAL may lose the latest
        // commits in a power cut but does not corrupt the database.
        execute_script(
            QStringLiteral("PRAGMA foreign_keys = ON;"
                           "PRAGMA journal_mode = WAL;"
                           "PRAGMA synchronous = NORMAL;"
                           "PRAGMA busy_timeout = 10000;"));
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

Connection::~Connection() {
    if (db_) {
        // If statements are still open, close_v2 puts off the real close until the last one is
        // finalized.
        sqlite3_close_v2(db_);
    }
}

Connection::Connection(Connection&& other) noexcept : db_(other.db_) {
    other.db_ = nullptr;
}

void Connection::execute_script(const QString& sql) {
    char* error = nullptr;
    // Stops at the first failing statement. The ones before it stay in effect unless the script or
    // its caller opened a transaction.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite allocated this text, so it must be freed with sqlite3_free, after the copy above.
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(db_), message);
    }
}

Statement Connection::prepare(const QString& sql) {
    return Statement(db_, sql);
}

std::int64_t Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

// Counts the rows the latest INSERT, UPDATE or DELETE changed directly; rows changed by triggers
// or foreign key actions are not included.
int Connection::changes() const {
    return sqlite3_changes(db_);
}

bool Connection::in_transaction() const {
    // Autocommit is off from BEGIN until COMMIT or ROLLBACK.
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::rollback_quietly() noexcept {
    // Some errors, such as a full disk, can make SQLite roll back by itself, leaving no
    // transaction to end here.
    if (db_ && in_transaction()) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

}  // namespace almacenario
