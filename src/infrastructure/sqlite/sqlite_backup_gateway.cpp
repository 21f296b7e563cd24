#include "infrastructure/sqlite/sqlite_backup_gateway.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/sqlite/database_files.h"
#include "infrastructure/sqlite/standalone_connection.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace almacenario {
namespace {

const QString BACKUP_MISSING = QStringLiteral("La copia de seguridad no existe.");
const QString OVERWRITES_ACTIVE =
    QStringLiteral("La copia de seguridad no puede sobrescribir la base activa.");
const QString RESTORES_ITSELF = QStringLiteral("No se puede restaurar usando la propia base activa.");
const QString DATABASE_IN_USE = QStringLiteral(
    "No se puede restaurar mientras otra ventana o programa tiene abierto el almacenario. Cierra los "
    "demás programas que lo usen y vuelve a intentarlo.");
const QString DOUBLE_FAILURE =
    QStringLiteral("La restauración falló y también falló la recuperación de emergencia: %1");

const QString COPYING = QStringLiteral("Copiando la base de datos…");
const QString PREPARING = QStringLiteral("Preparando la copia seleccionada…");
const QString REPLACING = QStringLiteral("Reemplazando el almacenario…");

// How long a restore waits for other connections to let go of the active database.
constexpr int HOLD_WAIT_MS = 2000;

// The path with links and relative parts resolved, also for a file that does not exist yet.
QString resolved(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        return info.canonicalFilePath();
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

bool same_file(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    return resolved(a).compare(resolved(b), Qt::CaseInsensitive) == 0;
#else
    return resolved(a) == resolved(b);
#endif
}

void require_regular_file(const QString& path) {
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile()) {
        throw ValidationError(BACKUP_MISSING);
    }
}

// Moves `from` over `to`, replacing it in one step.
void replace_file(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    if (error) {
        throw std::runtime_error(
            QStringLiteral("No se puede escribir %1: %2")
                .arg(QDir::toNativeSeparators(to), QString::fromStdString(error.message()))
                .toStdString());
    }
}

// Progress that can no longer be cancelled: the callback still keeps the window responsive.
ProgressCallback uncancellable(const ProgressCallback& progress) {
    if (!progress) {
        return {};
    }
    return [progress](const ProgressStep& step) {
        progress(step);
        return true;
    };
}

}  // namespace

SQLiteBackupGateway::SQLiteBackupGateway(std::shared_ptr<Database> database)
    : database_(std::move(database)) {
    if (!database_) {
        throw std::invalid_argument("SQLiteBackupGateway needs a database");
    }
}

QString SQLiteBackupGateway::restore_working_file() const {
    const QFileInfo active(database_->path());
    return QDir(active.absolutePath())
        .filePath(active.completeBaseName() + QStringLiteral(".restore.partial"));
}

QString SQLiteBackupGateway::create_backup(const QString& destination, const ProgressCallback& progress) {
    if (same_file(destination, database_->path())) {
        throw ValidationError(OVERWRITES_ACTIVE);
    }
    const QString target = QFileInfo(destination).absoluteFilePath();
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString working = target + QStringLiteral(".partial");
    remove_database_file(working);
    try {
        {
            StandaloneConnection copy(working, StandaloneConnection::Access::Create);
            database_->read(
                [&](Connection& live) { copy_pages(live.handle(), copy.handle(), progress, COPYING); });
            // A copy in rollback-journal mode can be opened read-only anywhere, read-only media
            // included, and never grows -wal or -shm files beside it.
            copy.execute(QStringLiteral("PRAGMA journal_mode = DELETE"));
        }
        check_database_file(working, progress);
        replace_file(working, target);
    } catch (...) {
        remove_database_file(working);
        throw;
    }
    return target;
}

void SQLiteBackupGateway::verify_backup(const QString& source, const ProgressCallback& progress) {
    require_regular_file(source);
    if (database_file_kind(source) == DatabaseFileKind::WriteAheadLog) {
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            throw std::runtime_error("No se puede crear una carpeta temporal");
        }
        const QString copy = scratch.filePath(QStringLiteral("verificacion.db"));
        copy_database_file(source, copy, progress, PREPARING);
        check_database_file(copy, progress);
        return;
    }
    check_database_file(source, progress);
}

QString SQLiteBackupGateway::restore_backup(const QString& source, const QString& emergency_backup,
                                            const ProgressCallback& progress) {
    if (same_file(source, database_->path())) {
        throw ValidationError(RESTORES_ITSELF);
    }
    verify_backup(source, progress);
    const QString emergency = create_backup(emergency_backup, progress);

    const QString working = restore_working_file();
    try {
        copy_database_file(source, working, progress, PREPARING);
        check_database_file(working, progress);
        replace_active_database(working, uncancellable(progress));
        remove_database_file(working);
        database_->initialize();
        return emergency;
    } catch (const OperationCancelledError&) {
        // Cancelling is only possible before the active database is touched.
        remove_database_file(working);
        throw;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        remove_database_file(working);
        try {
            recover_from(emergency);
        } catch (const std::exception& recovery) {
            throw ConflictError(DOUBLE_FAILURE.arg(QString::fromUtf8(recovery.what())));
        }
        std::rethrow_exception(failure);
    }
}

void SQLiteBackupGateway::replace_active_database(const QString& prepared, const ProgressCallback& progress) {
    database_->release_anchor();
    QDir().mkpath(QFileInfo(database_->path()).absolutePath());
    StandaloneConnection live(database_->path(), StandaloneConnection::Access::ReadWrite);
    live.set_busy_timeout(HOLD_WAIT_MS);
    // Leaving write-ahead-log mode needs the database to itself: SQLite then folds the log in and
    // removes the -wal and -shm files. While another connection holds the file this fails and the
    // log stays where it is, so the restored data is never put beside the old database's log.
    try {
        live.execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        const QString mode =
            live.query_text(QStringLiteral("PRAGMA journal_mode = DELETE")).value_or(QString());
        live.execute(QStringLiteral("BEGIN EXCLUSIVE; COMMIT;"));
        if (mode.toLower() != QStringLiteral("delete")) {
            throw ConflictError(DATABASE_IN_USE);
        }
    } catch (const SqliteError& error) {
        if (error.primary_code() == SQLITE_BUSY || error.primary_code() == SQLITE_LOCKED) {
            throw ConflictError(DATABASE_IN_USE);
        }
        throw;
    }
    // The lock is kept until `live` closes, so no other connection sees a half-written file.
    StandaloneConnection from(prepared, StandaloneConnection::Access::ReadOnly);
    copy_pages(from.handle(), live.handle(), progress, REPLACING);
}

void SQLiteBackupGateway::recover_from(const QString& emergency_backup) {
    database_->release_anchor();
    {
        StandaloneConnection from(emergency_backup, StandaloneConnection::Access::ReadOnly);
        StandaloneConnection live(database_->path(), StandaloneConnection::Access::Create);
        copy_pages(from.handle(), live.handle(), {}, REPLACING);
    }
    database_->initialize();
}

}  // namespace almacenario
