/*
 * Turns a failure into a message box and asks the question shown before a deletion. show_failure()
 * chooses from the ErrorStyle: nothing, the common critical box through show_error() or
 * show_unknown_error(), or a warning under the window's own title. show_error() gets its sentence
 * from error_box_text(), which picks it by the dynamic type of the exception.
 */
#include "presentation/dialogs/error_box.h"

#include "app/logging.h"
#include "application/auth/auth_session.h"
#include "domain/errors.h"

#include <QMessageBox>

namespace almacenario {

QString error_box_text(const std::exception& error) {
    if (const auto* business = dynamic_cast<const InventoryError*>(&error)) {
        return business->message();
    }
    // A refusal of the permission proxy is expected, not a fault: its own sentence says it all.
    if (const auto* refused = dynamic_cast<const PermissionDeniedError*>(&error)) {
        return refused->message();
    }
    if (const auto* storage = dynamic_cast<const StorageError*>(&error)) {
        return storage->user_message();
    }
    return QStringLiteral("Se ha producido un error inesperado.\n\n") + QString::fromUtf8(error.what());
}

void show_error(QWidget* parent, const std::exception& error) {
    if (dynamic_cast<const StorageError*>(&error) != nullptr) {
        // The box shows user_message() for a storage error, so the what() text is logged, before
        // the modal box blocks.
        log_error(QStringLiteral("Error de la base de datos: %1").arg(QString::fromUtf8(error.what())));
    }
    QMessageBox::critical(parent, QStringLiteral("Almacenario"), error_box_text(error));
}

void show_unknown_error(QWidget* parent) {
    QMessageBox::critical(parent, QStringLiteral("Almacenario"),
                          QStringLiteral("Se ha producido un error inesperado."));
}

void show_failure(QWidget* parent, const ErrorStyle& style, const std::exception* error) {
    if (!style.shown) {
        return;
    }
    if (style.warning_title.isEmpty()) {
        if (error != nullptr) {
            show_error(parent, *error);
        } else {
            show_unknown_error(parent);
        }
        return;
    }
    // This style bypasses error_box_text(): what() appears without the generic prefix, which
    // replaces it only when there is no exception object.
    QMessageBox::warning(parent, style.warning_title,
                         error != nullptr ? QString::fromUtf8(error->what())
                                          : QStringLiteral("Se ha producido un error inesperado."));
}

bool confirm_structural_delete(QWidget* parent, const QString& label, const QString& details) {
    // Composed by concatenation so that "%1" or "{}" inside a name is shown as typed.
    const QString text = QStringLiteral("¿Eliminar ") + label + QStringLiteral("?\n\n") + details;
    // No is the default button, so a stray Enter deletes nothing, and Escape counts as No too.
    return QMessageBox::question(parent, QStringLiteral("Almacenario"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace almacenario
