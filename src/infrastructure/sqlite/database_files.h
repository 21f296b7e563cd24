#pragma once

#include "application/maintenance/progress.h"

#include <QString>

struct sqlite3;

namespace almacenario {

// Copies every page of `from` into `to` with SQLite's online backup, a slice at a time, reporting
// the pages copied under `stage`. The copy is one committed state of `from`: when another
// connection changes it meanwhile, SQLite starts the copy again.
void copy_pages(sqlite3* from, sqlite3* to, const ProgressCallback& progress, const QString& stage);

// Checks of a database file that is to become this program's database (a backup or a restore
// candidate). Every failure is a ValidationError with a sentence for the user, except a ledger of
// migrations this program does not know or that were changed, which is the migration runner's
// MigrationError.

// Whether the file starts with SQLite's header and, if so, whether it is in write-ahead-log mode.
enum class DatabaseFileKind { NotSqlite, RollbackJournal, WriteAheadLog };
DatabaseFileKind database_file_kind(const QString& path);

// Opens `path` read-only and checks, in this order: `PRAGMA integrity_check`, the tables every copy
// must have, and that its tables, indexes, views and triggers are exactly those the migrations
// recorded in it create. The file must not be in write-ahead-log mode.
void check_database_file(const QString& path, const ProgressCallback& progress);

// Copies the database at `source` into `target` (replaced), leaving `target` in rollback-journal
// mode with no -wal or -shm file beside it. `source` is only read: a rollback-journal source
// through SQLite's online backup, a write-ahead-log source (with its -wal file) as bytes, the copy
// then brought to one file by SQLite. Cancellable through `progress`.
void copy_database_file(const QString& source, const QString& target, const ProgressCallback& progress,
                        const QString& stage);

// Removes `path` and the -journal, -wal and -shm files SQLite may have left beside it.
void remove_database_file(const QString& path);

}  // namespace almacenario
