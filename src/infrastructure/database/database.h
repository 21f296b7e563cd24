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
// While the object lives it also holds one idle "anchor" connection that never runs a statement
// after opening. Without it, closing the last connection checkpoints and deletes the WAL and the
// next open rebuilds it, which makes a connection per operation about ten times slower.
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
