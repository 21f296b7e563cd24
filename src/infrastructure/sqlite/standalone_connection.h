#pragma once

#include "infrastructure/database/connection.h"

#include <QString>
#include <optional>

struct sqlite3;

namespace almacenario {

// A connection to a database file that is not opened through `Database`: backups, restore
// candidates and their working copies. Such files may come from anywhere, so every one is opened
// the safe way: by its absolute path without URI parsing (a name with "?", "#" or "%" stays a file
// name), with SQLite's defensive setting on and schema-defined functions untrusted, and with a
// private cache. Closed on destruction.
class StandaloneConnection {
public:
    enum class Access { ReadOnly, ReadWrite, Create };

    StandaloneConnection(const QString& path, Access access);
    ~StandaloneConnection();
    StandaloneConnection(StandaloneConnection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    StandaloneConnection& operator=(StandaloneConnection&&) = delete;
    StandaloneConnection(const StandaloneConnection&) = delete;
    StandaloneConnection& operator=(const StandaloneConnection&) = delete;

    // A private database in memory.
    static StandaloneConnection in_memory();

    sqlite3* handle() const { return db_; }
    void execute(const QString& sql);
    Statement prepare(const QString& sql) { return Statement(db_, sql); }
    std::optional<QString> query_text(const QString& sql);
    void set_busy_timeout(int milliseconds);

private:
    StandaloneConnection() = default;
    void open(const QByteArray& name, int flags);

    sqlite3* db_ = nullptr;
};

}  // namespace almacenario
