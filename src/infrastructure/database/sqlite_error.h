#pragma once

#include <QString>
#include <stdexcept>

namespace almacenario {

// A failure reported by SQLite: the extended result code and SQLite's own message.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int extended_code, const QString& message)
        : std::runtime_error(message.toStdString()), extended_code_(extended_code) {}

    int extended_code() const noexcept { return extended_code_; }
    int primary_code() const noexcept { return extended_code_ & 0xff; }
    bool is_constraint() const noexcept;
    QString message() const { return QString::fromUtf8(what()); }

private:
    int extended_code_;
};

}  // namespace almacenario
