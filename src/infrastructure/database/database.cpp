/*
 * Hands out connections to one SQLite file and notices when another process has put a different
 * file at its path. initialize() inspects an existing file, then migrates it and narrows its
 * permissions. Later, open() sets up the anchor connection together with the identities of the
 * file and its companions, and returns a new connection per call. open_for_writing() and commit()
 * compare identities again, under the write lock and after COMMIT. The anchor and its identities
 * form one shared state that this class does not lock, so calls must come one at a time.
 */
#include "infrastructure/database/database.h"

#include "infrastructure/database/migrations.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <utility>

namespace almacenario {
namespace {

// Bounds the loops in open() and open_for_writing() separately. Since the second calls the first,
// one write may open an anchor up to 3 x 3 = 9 times before it gives up.
constexpr int REPLACEMENT_ATTEMPTS = 3;
const QString WAL_SUFFIX = QStringLiteral("-wal");
const QString SHM_SUFFIX = QStringLiteral("-shm");

// Absent when stat fails, for instance because nothing is at the path. stat follows symbolic
// links, so the identity is that of the target.
std::optional<FileIdentity> file_identity(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

SqliteError replaced_file_error(const QString& path, const char* detail) {
    return SqliteError(
        SQLITE_BUSY,
        QStringLiteral("El archivo %1 ha sido sustituido por otro proceso %2.")
            .arg(path, QString::fromLatin1(detail)),
        QStringLiteral("Otro proceso ha sustituido el archivo de la base de datos mientras se "
                       "guardaba el cambio: el cambio no se ha guardado. Inténtalo de nuevo."));
}

// Compares primary codes so that extended variants count too: SQLITE_CORRUPT_INDEX is 779, and 779
// & 0xff gives 11, SQLITE_CORRUPT.
bool is_damage(const SqliteError& error) {
    return error.primary_code() == SQLITE_CORRUPT || error.primary_code() == SQLITE_NOTADB;
}

// PRAGMA quick_check on the file as it is; a damaged file becomes DamagedDatabaseError.
void check_not_damaged(Connection& connection, const QString& path) {
    QString result;
    try {
        // The argument 1 stops the check at the first problem, so one row is enough: "ok" or a
        // description of the damage.
        Statement check = connection.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        // Without a row the result stays a null string, which differs from "ok", so the file is
        // refused as damaged.
        result = check.step() ? check.text(0) : QString();
    } catch (const SqliteError& error) {
        if (is_damage(error)) {
            throw DamagedDatabaseError(error.extended_code(), error.message());
        }
        throw;
    }
    if (result != QLatin1String("ok")) {
        throw DamagedDatabaseError(SQLITE_CORRUPT, QStringLiteral("quick_check de %1: %2").arg(path, result));
    }
}

// The database and its companion files readable by their owner only, also when an older version
// left them readable by everybody.
void restrict_to_owner(const QString& path) {
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (QFileInfo::exists(file)) {
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

// Looks at the folder and not at the file, because SQLite creates the -wal and -shm files there.
bool folder_is_read_only(const QString& path) {
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0;
}

}  // namespace

Database::Database(QString path) : path_(std::move(path)) {}

Database::~Database() = default;

void Database::initialize() {
    if (QFileInfo::exists(path_)) {
        try {
            // Lives only inside the try block, so the inspection is closed before the writable
            // connection below is opened.
            Connection inspection(path_, Connection::OpenMode::Inspect);
            check_not_damaged(inspection, path_);
            check_recorded_migrations(inspection, builtin_migrations());
        } catch (const SqliteError& error) {
            // A WAL database needs its -shm index beside it: in a folder that cannot be written to,
            // SQLite can only say that it cannot open the file, which names the wrong cause.
            if (error.primary_code() == SQLITE_CANTOPEN && folder_is_read_only(path_)) {
                throw SqliteError(SQLITE_READONLY, error.message());
            }
            throw;
        }
    }
    {
        Connection connection(path_, Connection::OpenMode::CreateIfMissing);
        apply_migrations(connection);
    }
    restrict_to_owner(path_);
}

// anchor_file_ means something only while anchor_ is set, so callers make sure of that first. A
// path with no file counts as not held.
bool Database::anchor_holds_file_at_path() const {
    const std::optional<FileIdentity> current = file_identity(path_);
    return current && *current == anchor_file_;
}

Connection Database::open() {
    if (anchor_ && !anchor_holds_file_at_path()) {
        // Closing the last connection to the old file first keeps its WAL, still named after the
        // path, from ever being read as part of the new file.
        anchor_.reset();
        discard_stale_companions();
    }
    // Skipped while a valid anchor exists. The identity is read on both sides of the opening:
    // inode 10 before and 11 after means the anchor could hold either file, so it is dropped and
    // the next round tries again.
    for (int attempt = 0; !anchor_; ++attempt) {
        const std::optional<FileIdentity> before = file_identity(path_);
        auto anchor = std::make_unique<Connection>(path_, Connection::OpenMode::ExistingFile);
        const std::optional<FileIdentity> after = file_identity(path_);
        if (before && after && *before == *after) {
            anchor_ = std::move(anchor);
            anchor_file_ = *after;
            // A companion that does not exist at this moment is recorded as absent, and
            // discard_stale_companions() then leaves its name alone.
            anchor_wal_ = file_identity(path_ + WAL_SUFFIX);
            anchor_shm_ = file_identity(path_ + SHM_SUFFIX);
        } else if (attempt + 1 == REPLACEMENT_ATTEMPTS) {
            throw replaced_file_error(path_, "mientras se abría");
        }
    }
    return Connection(path_, Connection::OpenMode::ExistingFile);
}

Connection Database::open_for_writing() {
    for (int attempt = 0; attempt < REPLACEMENT_ATTEMPTS; ++attempt) {
        Connection connection = open();
        connection.execute_script(QStringLiteral("BEGIN IMMEDIATE"));
        // Holding the write lock, a replacement that waited for it is seen before anything is written.
        if (anchor_holds_file_at_path()) {
            return connection;
        }
        // Gives up the write lock on the old file. The connection itself ends with this iteration,
        // before the next open() resets the anchor, so the anchor is closed after it.
        connection.rollback_quietly();
    }
    throw replaced_file_error(path_, "antes de escribir");
}

// When the identity check throws, COMMIT has already ended the transaction in the old file. The
// exception is what tells the caller of write() that the file now at the path lacks the change.
void Database::commit(Connection& connection) {
    connection.execute_script(QStringLiteral("COMMIT"));
    if (!anchor_holds_file_at_path()) {
        throw replaced_file_error(path_, "durante la escritura");
    }
}

void Database::discard_stale_companions() {
    const std::pair<QString, std::optional<FileIdentity>> companions[] = {{path_ + WAL_SUFFIX, anchor_wal_},
                                                                          {path_ + SHM_SUFFIX, anchor_shm_}};
    for (const auto& [companion, held] : companions) {
        // The test of held comes first because two absent identities compare equal.
        if (held && file_identity(companion) == held) {
            QFile::remove(companion);
        }
    }
    anchor_wal_.reset();
    anchor_shm_.reset();
}

void Database::release_anchor() {
    // Worked out before the reset, as it needs to know whether there was an anchor. The companions
    // go only after the anchor is closed.
    const bool replaced = anchor_ && !anchor_holds_file_at_path();
    anchor_.reset();
    if (replaced) {
        discard_stale_companions();
    }
}

std::shared_ptr<Database> initialize_database(const QString& path) {
    auto database = std::make_shared<Database>(path);
    database->initialize();
    return database;
}

}  // namespace almacenario
