#pragma once

#include "infrastructure/database/connection.h"

#include <QString>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace almacenario {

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
class Database {
public:
    explicit Database(QString path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }

    // Creates the file if it is missing and applies every pending migration.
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
        Connection connection = open();
        connection.execute_script(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, Connection&>>) {
                std::forward<F>(body)(connection);
                connection.execute_script(QStringLiteral("COMMIT"));
            } else {
                auto result = std::forward<F>(body)(connection);
                connection.execute_script(QStringLiteral("COMMIT"));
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

    QString path_;
    std::unique_ptr<Connection> anchor_;
};

// Constructs a Database on `path` and initializes it.
std::shared_ptr<Database> initialize_database(const QString& path);

}  // namespace almacenario
