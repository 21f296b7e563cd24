/*
 * Turns the steps that a long operation reports into a QProgressDialog and answers whether to
 * continue.
 */
#include "presentation/maintenance/progress_window.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <limits>

namespace almacenario {

ProgressWindow::ProgressWindow(QWidget* parent)
    : dialog_(std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancelar"), 0, 0, parent)) {
    dialog_->setWindowTitle(QStringLiteral("Almacenario"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(300);
    // With auto-close and auto-reset off, a stage that reaches its maximum does not reset or hide
    // the dialog before the next one.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setMinimumWidth(420);
}

ProgressWindow::~ProgressWindow() = default;

ProgressCallback ProgressWindow::callback() {
    // The callback holds this bare pointer, so it must not be called after the ProgressWindow is
    // destroyed.
    QProgressDialog* dialog = dialog_.get();
    return [dialog](const ProgressStep& step) {
        if (dialog->labelText() != step.stage) {
            dialog->setLabelText(step.stage);
        }
        if (step.total <= 0) {
            dialog->setRange(0, 0);
        } else {
            // Scaled to per mille, so that large page or row counts fit the dialog's int range.
            dialog->setRange(0, 1000);
            dialog->setValue(static_cast<int>(step.done * 1000 / step.total));
        }
        // Delivers a waiting click before wasCanceled() is read.
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    };
}

}  // namespace almacenario
