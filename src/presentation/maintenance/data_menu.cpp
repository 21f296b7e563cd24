#include "presentation/maintenance/data_menu.h"

#include "application/auth/auth_api.h"
#include "application/authorization/permission_table.h"
#include "application/maintenance/maintenance_api.h"
#include "application/maintenance/restored_session.h"
#include "presentation/main_window.h"
#include "presentation/maintenance/progress_window.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Almacenario");

// The text of a failure as the file-menu boxes quote it.
QString message_of(const std::exception& error) {
    if (const auto* business = dynamic_cast<const InventoryError*>(&error)) {
        return business->message();
    }
    if (const auto* account = dynamic_cast<const AuthError*>(&error)) {
        return account->message();
    }
    return QString::fromUtf8(error.what());
}

QString filled(QString templ, const QString& value) {
    return templ.replace(QStringLiteral("{}"), value);
}

// Runs `call` behind a progress window. Returns the path it gave, or nothing after a failure (shown
// with `failure_text`) or a cancellation (which changed nothing and needs no message).
std::optional<QString> run_with_progress(MainWindow& window, const DataMenuPrompts& prompts,
                                         const QString& failure_text,
                                         const std::function<QString(const ProgressCallback&)>& call) {
    try {
        ProgressWindow progress(&window);
        return call(progress.callback());
    } catch (const OperationCancelledError&) {
        return std::nullopt;
    } catch (const std::exception& error) {
        prompts.fail(&window, filled(failure_text, message_of(error)));
    } catch (...) {
        prompts.fail(&window, filled(failure_text, QStringLiteral("Se ha producido un error inesperado.")));
    }
    return std::nullopt;
}

QString session_ended_text(RestoredSessionProblem problem) {
    switch (problem) {
        case RestoredSessionProblem::UserMissing:
            return QStringLiteral(
                "Restauración completada correctamente.\n\nCopia de emergencia conservada en:\n{}"
                "\n\nTu usuario no existe en la copia restaurada. Almacenario se cerrará; vuelve "
                "a iniciar sesión.");
        case RestoredSessionProblem::UserInactive:
            return QStringLiteral(
                "Restauración completada correctamente.\n\nCopia de emergencia conservada en:\n{}"
                "\n\nTu usuario está desactivado en la copia restaurada. Almacenario se cerrará; "
                "vuelve a iniciar sesión.");
        case RestoredSessionProblem::RightsChanged:
            break;
    }
    return QStringLiteral(
        "Restauración completada correctamente.\n\nCopia de emergencia conservada en:\n{}\n\n"
        "Tus permisos son distintos en la copia restaurada. Almacenario se cerrará; vuelve a "
        "iniciar sesión.");
}

QAction* add_entry(QMenu* menu, MainWindow& window, const QString& text, std::string_view operation,
                   void (*handler)(MainWindow&, const DataMenuPrompts&)) {
    QAction* action = menu->addAction(text);
    const std::optional<QString> permission = required_permission(SERVICE_MAINTENANCE, operation);
    if (permission && !window.session().has_permission(*permission)) {
        action->setEnabled(false);
        action->setToolTip(PERMISSION_DENIED_MESSAGE);
    }
    QObject::connect(action, &QAction::triggered, &window,
                     [&window, handler] { handler(window, DataMenuPrompts::interactive()); });
    return action;
}

}  // namespace

DataMenuPrompts DataMenuPrompts::interactive() {
    DataMenuPrompts prompts;
    prompts.save_file = [](QWidget* parent, const QString& title, const QString& start,
                           const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, start, filter);
    };
    prompts.open_file = [](QWidget* parent, const QString& title, const QString& start,
                           const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    };
    prompts.confirm_restore = [](QWidget* parent) {
        return QMessageBox::warning(
                   parent, QStringLiteral("Restaurar almacenario"),
                   QStringLiteral("Se reemplazará el almacenario actual por la copia seleccionada."
                                  "\n\nAntes de restaurar se creará automáticamente una copia de "
                                  "emergencia del estado actual.\n\n¿Continuar?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    prompts.inform = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, TITLE, text);
    };
    prompts.warn = [](QWidget* parent, const QString& text) { QMessageBox::warning(parent, TITLE, text); };
    prompts.fail = [](QWidget* parent, const QString& text) { QMessageBox::critical(parent, TITLE, text); };
    return prompts;
}

void add_data_actions(QMenu* menu, MainWindow& window) {
    menu->setToolTipsVisible(true);
    add_entry(menu, window, QStringLiteral("Exportar almacenario a Excel…"), "export_xlsx", &export_workbook);
    add_entry(menu, window, QStringLiteral("Exportar artículos a CSV…"), "export_materials_csv",
              &export_articles_csv);
    menu->addSeparator();
    add_entry(menu, window, QStringLiteral("Crear copia de seguridad…"), "create_backup", &create_backup);
    add_entry(menu, window, QStringLiteral("Restaurar copia de seguridad…"), "restore_backup",
              &restore_backup);
}

void export_workbook(MainWindow& window, const DataMenuPrompts& prompts) {
    const QString file =
        prompts.save_file(&window, QStringLiteral("Exportar almacenario a Excel"),
                          QDir(window.paths().exports).filePath(QStringLiteral("almacenario.xlsx")),
                          QStringLiteral("Excel (*.xlsx)"));
    if (file.isEmpty()) {
        return;
    }
    const auto written =
        run_with_progress(window, prompts, QStringLiteral("No se ha podido exportar el almacenario.\n\n{}"),
                          [&](const ProgressCallback& progress) {
                              return window.services().maintenance->export_xlsx(file, progress);
                          });
    if (written) {
        prompts.inform(&window, filled(QStringLiteral("Exportación completada:\n\n{}"),
                                       QDir::toNativeSeparators(*written)));
    }
}

void export_articles_csv(MainWindow& window, const DataMenuPrompts& prompts) {
    const QString file =
        prompts.save_file(&window, QStringLiteral("Exportar artículos a CSV"),
                          QDir(window.paths().exports).filePath(QStringLiteral("articulos.csv")),
                          QStringLiteral("CSV (*.csv)"));
    if (file.isEmpty()) {
        return;
    }
    const auto written =
        run_with_progress(window, prompts, QStringLiteral("No se han podido exportar los artículos.\n\n{}"),
                          [&](const ProgressCallback& progress) {
                              return window.services().maintenance->export_materials_csv(file, progress);
                          });
    if (written) {
        prompts.inform(&window, filled(QStringLiteral("Exportación completada:\n\n{}"),
                                       QDir::toNativeSeparators(*written)));
    }
}

void create_backup(MainWindow& window, const DataMenuPrompts& prompts) {
    const QString file =
        prompts.save_file(&window, QStringLiteral("Crear copia de seguridad"),
                          QDir(window.paths().backups).filePath(QStringLiteral("almacenario_backup.db")),
                          QStringLiteral("Copia de Almacenario (*.db)"));
    if (file.isEmpty()) {
        return;
    }
    const auto written = run_with_progress(
        window, prompts, QStringLiteral("No se ha podido crear la copia de seguridad.\n\n{}"),
        [&](const ProgressCallback& progress) {
            return window.services().maintenance->create_backup(file, progress);
        });
    if (written) {
        prompts.inform(&window, filled(QStringLiteral("Copia de seguridad creada correctamente:\n\n{}"),
                                       QDir::toNativeSeparators(*written)));
    }
}

void restore_backup(MainWindow& window, const DataMenuPrompts& prompts) {
    const QString file =
        prompts.open_file(&window, QStringLiteral("Restaurar copia de seguridad"), window.paths().backups,
                          QStringLiteral("Copia de Almacenario (*.db);;Todos los archivos (*.*)"));
    if (file.isEmpty() || !prompts.confirm_restore(&window)) {
        return;
    }
    const auto emergency =
        run_with_progress(window, prompts, QStringLiteral("No se ha podido restaurar la copia.\n\n{}"),
                          [&](const ProgressCallback& progress) {
                              return window.services().maintenance->restore_backup(file, progress);
                          });
    if (!emergency) {
        return;
    }
    // The rights of this session were granted by the accounts that were just replaced.
    std::optional<RestoredSessionProblem> problem;
    try {
        if (window.services().auth) {
            problem = restored_session_problem(*window.services().auth, window.session());
        }
    } catch (const std::exception&) {
        problem = RestoredSessionProblem::UserMissing;
    }
    const QString emergency_path = QDir::toNativeSeparators(*emergency);
    if (problem) {
        prompts.warn(&window, filled(session_ended_text(*problem), emergency_path));
        window.close_without_confirmation();
        return;
    }
    try {
        window.refresh_all_pages();
    } catch (const std::exception& error) {
        prompts.fail(&window,
                     filled(QStringLiteral("La copia se ha restaurado, pero no se han podido actualizar "
                                           "las vistas.\n\n{}"),
                            message_of(error)));
    }
    prompts.inform(
        &window,
        filled(QStringLiteral("Restauración completada correctamente.\n\nCopia de emergencia conservada "
                              "en:\n{}"),
               emergency_path));
}

}  // namespace almacenario
