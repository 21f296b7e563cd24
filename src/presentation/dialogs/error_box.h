#pragma once

#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace almacenario {

// The text the error box shows: a business error's own message, otherwise the generic prefix
// followed by a blank line and the error's text.
QString error_box_text(const std::exception& error);

// Modal critical box titled "Almacenario" over `parent`; returns when it is closed.
void show_error(QWidget* parent, const std::exception& error);
// For failures that are not std::exception (catch (...)).
void show_unknown_error(QWidget* parent);

// Runs the service call of a user action. A failure is shown in the error box and reported as
// false, so that no exception ever reaches the event loop.
template <typename F>
bool report_errors(QWidget* parent, F&& body) {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& error) {
        show_error(parent, error);
    } catch (...) {
        show_unknown_error(parent);
    }
    return false;
}

// Asked before any record is deleted: "¿Eliminar {label}?\n\n{details}", No by default.
// True only for Yes.
bool confirm_structural_delete(QWidget* parent, const QString& label, const QString& details);

}  // namespace almacenario
