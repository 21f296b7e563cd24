#pragma once

#include "infrastructure/database/sqlite_error.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace almacenario {

// A prepared statement. Parameters are bound 1-based; columns are read 0-based or by name.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::nullptr_t);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const char* value) { return bind(index, QString::fromUtf8(value)); }
    Statement& bind(int index, const QByteArray& value);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, nullptr);
    }

    // Binds the arguments to parameters 1, 2, 3, ...
    template <typename... Args>
    Statement& bind_all(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Advances to the next row; false when the statement has finished.
    bool step();
    // Runs the statement to its end, ignoring any rows.
    void run();
    void reset();

    int column_count() const;
    int column(const char* name) const;  // index of a result column by name
    bool is_null(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    bool boolean(int column) const { return int64(column) != 0; }
    QString text(int column) const;
    QByteArray blob(int column) const;
    std::optional<std::int64_t> optional_int64(int column) const;
    std::optional<QString> optional_text(int column) const;

    std::int64_t int64(const char* name) const { return int64(column(name)); }
    double real(const char* name) const { return real(column(name)); }
    bool boolean(const char* name) const { return boolean(column(name)); }
    QString text(const char* name) const { return text(column(name)); }
    std::optional<std::int64_t> optional_int64(const char* name) const {
        return optional_int64(column(name));
    }
    std::optional<QString> optional_text(const char* name) const { return optional_text(column(name)); }

private:
    [[noreturn]] void fail(int code) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One open SQLite connection with the program's settings applied. Closed on destruction.
class Connection {
public:
    // Inspect opens an existing file with the busy wait only: no journal mode or other setting is
    // changed, so checks made before the file is accepted leave it as it was.
    enum class OpenMode { ExistingFile, CreateIfMissing, Inspect };

    Connection(const QString& path, OpenMode mode);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs a script of one or more statements.
    void execute_script(const QString& sql);
    Statement prepare(const QString& sql);

    template <typename... Args>
    void execute(const QString& sql, const Args&... args) {
        Statement statement = prepare(sql);
        statement.bind_all(args...);
        statement.run();
    }

    // First column of the first row, or nothing when there is no row or it is null.
    template <typename... Args>
    std::optional<std::int64_t> query_int64(const QString& sql, const Args&... args) {
        Statement statement = prepare(sql);
        statement.bind_all(args...);
        if (!statement.step()) {
            return std::nullopt;
        }
        return statement.optional_int64(0);
    }

    template <typename... Args>
    std::optional<QString> query_text(const QString& sql, const Args&... args) {
        Statement statement = prepare(sql);
        statement.bind_all(args...);
        if (!statement.step()) {
            return std::nullopt;
        }
        return statement.optional_text(0);
    }

    std::int64_t last_insert_id() const;
    int changes() const;
    bool in_transaction() const;
    // Rolls back an open transaction and swallows any failure of the rollback itself.
    void rollback_quietly() noexcept;

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

[[noreturn]] void throw_sqlite_error(sqlite3* db, int code);

}  // namespace almacenario
