/*
 * Fills the tools menu and starts the automatic backups with their notice in the status bar. Each
 * menu entry is a function taking the main window; add() ties it to an action, and a trigger runs
 * a modal dialog or the update check. The settings entry reads the store back after a save, and
 * the transfer entry ends the program after an import. The backup part keeps one label in step
 * with the controller's signals and sets its first state from the stored times.
 */
#include "presentation/tools/tools_menu.h"

#include "app/settings.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/main_window.h"
#include "presentation/reports/report_center_dialog.h"
#include "presentation/tools/about_dialog.h"
#include "presentation/tools/auto_backup_controller.h"
#include "presentation/tools/diagnostics_dialog.h"
#include "presentation/tools/label_center_dialog.h"
#include "presentation/tools/replenishment_dialog.h"
#include "presentation/tools/settings_dialog.h"
#include "presentation/tools/update_check.h"
#include "presentation/tools/transfer_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

namespace almacenario {
namespace {

// Builds the dialog (a failure to build it is shown) and runs it modally.
template <typename Dialog, typename Make>
void run_dialog(MainWindow& window, Make make) {
    // Only the construction runs inside report_errors: if make() throws, the pointer stays null
    // and exec() is skipped. An exception thrown later, while the dialog runs, is not handled
    // here.
    std::unique_ptr<Dialog> dialog;
    if (report_errors(&window, [&] { dialog = make(); })) {
        dialog->exec();
    }
}

// Takes a plain function pointer, so a lambda passed in must not capture anything and gets the
// window as its argument. The window is also the connection's context, so the connection ends with
// it and the captured reference is not used afterwards.
void add(QMenu* menu, MainWindow& window, const QString& text, void (*open)(MainWindow&)) {
    QAction* action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, &window, [&window, open] { open(window); });
}

}  // namespace

void open_public_settings(MainWindow& window) {
    SettingsDialog dialog(&window);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Opened after the dialog has closed, so the values read are the ones save() has just flushed.
    auto settings = open_settings();
    window.change_language(read_setting(*settings, Setting::UiLanguage).toString());
    window.change_theme(read_setting(*settings, Setting::UiTheme).toString());
}

void add_tools_actions(QMenu* menu, MainWindow& window) {
    add(menu, window, QStringLiteral("Configuración"), &open_public_settings);
    add(menu, window, QStringLiteral("Centro de etiquetas"), [](MainWindow& owner) {
        run_dialog<LabelCenterDialog>(owner, [&] {
            return std::make_unique<LabelCenterDialog>(owner.services(), owner.paths(), &owner);
        });
    });
    add(menu, window, QStringLiteral("Reposición de stock"), [](MainWindow& owner) {
        run_dialog<ReplenishmentDialog>(owner, [&] {
            return std::make_unique<ReplenishmentDialog>(owner.services(), owner.paths(), &owner);
        });
    });
    add(menu, window, QStringLiteral("Centro de informes"), [](MainWindow& owner) {
        run_dialog<ReportCenterDialog>(owner, [&] {
            return std::make_unique<ReportCenterDialog>(owner.services(), owner.paths(), &owner);
        });
    });
    menu->addSeparator();
    add(menu, window, QStringLiteral("Diagnóstico"), [](MainWindow& owner) {
        run_dialog<DiagnosticsDialog>(owner, [&] {
            return std::make_unique<DiagnosticsDialog>(owner.paths(), owner.services().maintenance, &owner);
        });
    });
    add(menu, window, QStringLiteral("Buscar actualizaciones"), [](MainWindow& owner) {
        // The window's own maintenance service: a user who may not back up gets the refusal here.
        check_for_updates(&owner, owner.paths(), *owner.services().maintenance, false);
    });
    add(menu, window, QStringLiteral("Transferir a otro PC"), [](MainWindow& owner) {
        // Built on the stack instead of through run_dialog, because imported() has to be asked
        // after exec() returns. An export or a cancelled import leaves it false and the program
        // goes on.
        TransferDialog dialog(owner.services(), owner.paths(), &owner);
        dialog.exec();
        if (dialog.imported()) {
            // The restored data are loaded by the next start.
            owner.close_without_confirmation();
            QCoreApplication::quit();
        }
    });
    menu->addSeparator();
    add(menu, window, QStringLiteral("Ayuda"), [](MainWindow& owner) {
        HelpDialog dialog(&owner);
        dialog.exec();
    });
    add(menu, window, QStringLiteral("Acerca de Almacenario"), [](MainWindow& owner) {
        AboutDialog dialog(&owner);
        dialog.exec();
    });
}

AutoBackupController* start_auto_backups(MainWindow& window, std::shared_ptr<MaintenanceApi> maintenance) {
    // The window is the parent and deletes the controller, so the caller must not delete the
    // returned pointer.
    auto* controller = new AutoBackupController(window.paths(), std::move(maintenance), &window);
    // A permanent label: a message would be hidden by the database path and erased by menu tips.
    auto* failure = new QLabel(window.statusBar());
    failure->setObjectName(QStringLiteral("AutoBackupFailure"));
    failure->setProperty(USER_DATA_PROPERTY, true);
    failure->hide();
    window.statusBar()->addPermanentWidget(failure);
    const auto show_failure = [failure](const QDateTime& when) {
        failure->setText(auto_backup_failure_message(when));
        failure->show();
    };
    QObject::connect(controller, &AutoBackupController::backup_failed, failure,
                     [show_failure](const QDateTime& when, const QString&) { show_failure(when); });
    QObject::connect(controller, &AutoBackupController::backup_made, failure, [failure] { failure->hide(); });
    // A failure of an earlier run that no automatic backup has made good since.
    auto settings = open_settings();
    const QDateTime failed = QDateTime::fromString(
        read_setting(*settings, Setting::BackupLastFailureAt).toString(), Qt::ISODateWithMs);
    const QDateTime made =
        QDateTime::fromString(read_setting(*settings, Setting::BackupLastAuto).toString(), Qt::ISODateWithMs);
    // A failure at 10:00 is shown when the last automatic backup was at 09:00, but not when it was
    // at 10:00 or 11:00. A text that does not parse gives an invalid time: without a valid failure
    // nothing is shown, and a failure without a valid backup time is shown.
    if (failed.isValid() && (!made.isValid() || made < failed)) {
        show_failure(failed);
    }
    return controller;
}

}  // namespace almacenario
