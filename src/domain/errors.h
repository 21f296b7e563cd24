#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <stdexcept>

namespace almacenario {

// Base of every business error: one finished Spanish sentence meant for the user.
class InventoryError : public std::exception {
public:
    explicit InventoryError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

class ValidationError : public InventoryError {
public:
    using InventoryError::InventoryError;
};

class NotFoundError : public InventoryError {
public:
    using InventoryError::InventoryError;
};

class DuplicateError : public InventoryError {
public:
    using InventoryError::InventoryError;
};

class ConflictError : public InventoryError {
public:
    using InventoryError::InventoryError;
};

class InsufficientStockError : public InventoryError {
public:
    using InventoryError::InventoryError;
};

// A failure of the storage beneath the program (busy after the wait, disk full, read-only, damaged
// file). what() keeps the technical text for the log; user_message() is the Spanish sentence shown.
class StorageError : public std::runtime_error {
public:
    StorageError(const QString& technical_message, QString user_message)
        : std::runtime_error(technical_message.toStdString()), user_message_(std::move(user_message)) {}
    const QString& user_message() const noexcept { return user_message_; }

private:
    QString user_message_;
};

}  // namespace almacenario
