#pragma once

#include "domain/errors.h"

#include <QString>

namespace almacenario {

// A failure reported by SQLite: the extended result code and SQLite's own message (what(), for the
// log), and the Spanish sentence for the user chosen by the code.
class SqliteError : public StorageError {
public:
    SqliteError(int extended_code, const QString& message);
    // For failures of our own making, with their own sentence for the user.
    SqliteError(int extended_code, const QString& message, const QString& user_message)
        : StorageError(message, user_message), extended_code_(extended_code) {}

    int extended_code() const noexcept { return extended_code_; }
    int primary_code() const noexcept { return extended_code_ & 0xff; }
    bool is_constraint() const noexcept;
    QString message() const { return QString::fromUtf8(what()); }

private:
    int extended_code_;
};

// The Spanish sentence shown to the user for an SQLite result code.
QString sqlite_user_message(int extended_code);

}  // namespace almacenario
