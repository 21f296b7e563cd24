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

// How a window shows the failure of a service call: the common error box, or a warning titled by the
// window that shows the error's own text (the account windows).
struct ErrorStyle {
    QString warning_title{};  // empty: the common error box
    bool shown = true;        // false: the failure is only reported as false (a load nobody asked for)
};

// Shows a failure in the window's style; `error` is null for a failure that is not a std::exception.
void show_failure(QWidget* parent, const ErrorStyle& style, const std::exception* error);

// Runs the service call of a user action. A failure is shown (in the common error box, or in the
// given style) and reported as false, so that no exception ever reaches the event loop.
template <typename F>
bool report_errors(QWidget* parent, const ErrorStyle& style, F&& body) {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& error) {
        show_failure(parent, style, &error);
    } catch (...) {
        show_failure(parent, style, nullptr);
    }
    return false;
}

template <typename F>
bool report_errors(QWidget* parent, F&& body) {
    return report_errors(parent, ErrorStyle{}, std::forward<F>(body));
}

// Asked before any record is deleted: "¿Eliminar {label}?\n\n{details}", No by default.
// True only for Yes.
bool confirm_structural_delete(QWidget* parent, const QString& label, const QString& details);

}  // namespace almacenario
