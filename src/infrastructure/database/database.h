#pragma once

#include "infrastructure/database/connection.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace almacenario {

// Device and inode of a file: tells whether the file at a path is still the one a connection holds.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The one database file of the program. Every operation opens its own connection and closes it
// before returning; reads go through `read`, every write through `write` (BEGIN IMMEDIATE).
//
// Two things keep a connection per operation cheap:
// - While the object lives it holds one idle "anchor" connection. Without it, closing the last
//   connection checkpoints and deletes the WAL and the next open rebuilds it.
// - Connections open in SQLite's shared-cache mode, so the parsed schema (about 100 tables,
//   indexes and triggers, roughly 0.45 ms to parse) is kept by the anchor and reused by every new
//   connection instead of being parsed again by each one. Connections of this process are used
//   one at a time, so the table-level locking of shared cache never makes one wait for another;
//   other processes still see ordinary WAL locking.
//
// Shared cache is found by path, so if another process replaced the file (a restore renames a
// new file over it) new connections would still reach the anchor's old file and every write would
// vanish with it. Before each operation, and again once a write holds the write lock, the file at
// the path is compared with the anchor's by device and inode; on a difference every connection to
// the old file is closed, the old file's stale -wal and -shm are removed, and the operation runs on
// the new one. A write whose file is replaced
// while it commits is reported as failed, never as done.
class Database {
public:
    explicit Database(QString path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }

    // Creates the file if it is missing and applies every pending migration. An existing file is
    // first checked as it is (its journal mode untouched): a damaged file is refused with
    // DamagedDatabaseError and a file with migrations this program does not know with
    // MigrationError, both leaving it byte for byte as it was.
    void initialize();

    template <typename F>
    auto read(F&& body) {
        Connection connection = open();
        return std::forward<F>(body)(connection);
    }

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT. Any failure rolls back and propagates unchanged;
    // a failing rollback never replaces it.
    template <typename F>
    auto write(F&& body) {
        Connection connection = open_for_writing();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, Connection&>>) {
                std::forward<F>(body)(connection);
                commit(connection);
            } else {
                auto result = std::forward<F>(body)(connection);
                commit(connection);
                return result;
            }
        } catch (...) {
            connection.rollback_quietly();
            throw;
        }
    }

    // Closes the anchor connection, so that no connection of this process holds the file
    // (a restore replaces the file). The next operation opens it again.
    void release_anchor();

private:
    Connection open();
    // A connection inside BEGIN IMMEDIATE on the file that is at the path now.
    Connection open_for_writing();
    // COMMIT, then a check that the file committed to is still the one at the path.
    void commit(Connection& connection);
    bool anchor_holds_file_at_path() const;
    // After the file was replaced: SQLite leaves the old file's -wal and -shm under the path's name
    // (it never removes them once the file has moved), and opening the new file would read that old
    // log as its own. They are removed, but only while they are still the very files the anchor used.
    void discard_stale_companions();

    QString path_;
    std::unique_ptr<Connection> anchor_;
    FileIdentity anchor_file_;
    std::optional<FileIdentity> anchor_wal_;
    std::optional<FileIdentity> anchor_shm_;
};

// The file fails SQLite's quick check: it is refused before anything writes to it.
class DamagedDatabaseError : public SqliteError {
public:
    using SqliteError::SqliteError;
};

// Constructs a Database on `path` and initializes it.
std::shared_ptr<Database> initialize_database(const QString& path);

}  // namespace almacenario
