#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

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

}  // namespace almacenario
