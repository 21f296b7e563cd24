/*
 * Runs the export, backup and restore handlers of the file menu on a temporary database, with
 * scripted answers in place of the dialogs. A test takes a session, builds a window whose services
 * are limited to that session, and passes the window and the prompts to a handler; the script then
 * tells what was asked and said. Preparation goes through services_ directly, which is not bound
 * to the window's session. A backup has to be made before the change that its restore is expected
 * to undo.
 */
#include "presentation/maintenance/data_menu.h"
#include "shell_test_support.h"

#include "app/build_services.h"
#include "application/auth/auth_settings.h"
#include "application/catalog/catalog_api.h"
#include "application/maintenance/maintenance_api.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/main_window.h"
#include "presentation/maintenance/progress_window.h"
#include "presentation/page.h"
#include "presentation/theme/theme.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTest>

namespace almacenario {
namespace {

// Lets a test see that a handler reloaded the window's pages without giving them any content.
class RefreshCounter : public Page {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// What the handlers asked and said, with the answers the test gives.
struct ScriptedPrompts {
    QString file_answer{};
    bool confirm_answer = true;
    QStringList asked{};
    QStringList said{};

    // The callbacks capture this, so the script has to outlive the prompts made from it. Answers
    // are read when a callback runs, and asked and said keep growing when one script serves
    // several handlers.
    DataMenuPrompts prompts() {
        DataMenuPrompts p;
        // Saving and opening share this lambda, so both return the same answer. An empty
        // file_answer plays the part of a cancelled dialog.
        const auto choose = [this](QWidget*, const QString& title, const QString&, const QString&) {
            asked << title;
            return file_answer;
        };
        p.save_file = choose;
        p.open_file = choose;
        p.confirm_restore = [this](QWidget*) {
            asked << QStringLiteral("confirm");
            return confirm_answer;
        };
        // The prefixes let one list hold all three kinds of message, so a test can tell a warning
        // from a notice.
        p.inform = [this](QWidget*, const QString& text) { said << QStringLiteral("info: ") + text; };
        p.warn = [this](QWidget*, const QString& text) { said << QStringLiteral("warn: ") + text; };
        p.fail = [this](QWidget*, const QString& text) { said << QStringLiteral("fail: ") + text; };
        return p;
    }
};

class DataMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        // The lowest permitted number of iterations keeps creating accounts and logging in quick.
        services_ = build_services(database_.shared(), paths(),
                                   AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
        system_ = services_.auth->system_session(SystemSessionPurpose::SmokeTest);
    }

    // The root is the folder of the temporary database, the same one that file() uses for the
    // backups named in the tests.
    AppPaths paths() const { return app_paths_for_root(database_.folder()); }

    // role_id stays 0 when no role has the given name, so role_name has to be an existing one. The
    // account is then logged in for real, so the session comes from authenticate() and not from
    // values set by hand.
    AuthSession user_with_role(const QString& username, const QString& role_name) {
        Id role_id = 0;
        for (const Role& role : services_.auth->list_roles(system_)) {
            if (role.name == role_name) {
                role_id = role.id;
            }
        }
        services_.auth->create_user(system_, {.username = username,
                                              .display_name = username,
                                              .password = QStringLiteral("clave-segura-1"),
                                              .role_ids = {role_id}});
        return services_.auth->authenticate(username, QStringLiteral("clave-segura-1"));
    }

    // pages_ is overwritten on each call and refers to the window made last. The window gets the
    // services wrapped for the given session, while the tests keep the unwrapped ones.
    std::unique_ptr<MainWindow> make_window(const AuthSession& session) {
        auto window = std::make_unique<MainWindow>(paths(), authorize_services(services_, session), session,
                                                   services_.auth);
        for (int index = 0; index < PAGE_COUNT; ++index) {
            pages_[static_cast<size_t>(index)] = new RefreshCounter();
            window->install_page(index, pages_[static_cast<size_t>(index)]);
        }
        return window;
    }

    QString file(const QString& name) const { return database_.folder() + QStringLiteral("/") + name; }

    testing::IsolatedSettings settings_;
    testing::TempDatabase database_;
    // Declared after database_ and so destroyed before it: the services must not outlive the
    // database they work on.
    ApplicationServices services_;
    AuthSession system_;
    std::array<RefreshCounter*, PAGE_COUNT> pages_{};
};

// Finds the menu by its position, so it has to stay the first one in the menu bar.
QMenu* file_menu(MainWindow& window) {
    return window.menuBar()->actions().front()->menu();
}

TEST_F(DataMenuTest, FileMenuListsTheDataEntriesAndDisablesThoseTheSessionMayNotUse) {
    const AuthSession reader = user_with_role(QStringLiteral("lectora"), QStringLiteral("Consulta"));
    auto window = make_window(reader);
    QStringList texts;
    for (QAction* action : file_menu(*window)->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Closing the program stays open to a reader, so that entry is left out of the check, as
        // are the separators.
        if (!action->isSeparator() && action->text() != QStringLiteral("Cerrar aplicación")) {
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
            EXPECT_EQ(action->toolTip(), QStringLiteral("No tienes permisos para realizar esta acción."));
        }
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Exportar almacenario a Excel…"),
                                  QStringLiteral("Exportar artículos a CSV…"), QStringLiteral("-"),
                                  QStringLiteral("Crear copia de seguridad…"),
                                  QStringLiteral("Restaurar copia de seguridad…"), QStringLiteral("-"),
                                  QStringLiteral("Cerrar aplicación")}));
    auto everything = make_window(system_);
    for (QAction* action : file_menu(*everything)->actions()) {
        EXPECT_TRUE(action->isEnabled());
    }

    // The proxy still refuses a call that reaches it, with the entry's own error text.
    ScriptedPrompts script{.file_answer = file(QStringLiteral("libro.xlsx"))};
    // Goes past the disabled action by calling the handler itself. The script supplies a file
    // name, so the handler gets beyond its dialog and the refusal comes from the service.
    export_workbook(*window, script.prompts());
    EXPECT_EQ(script.said, QStringList{QStringLiteral("fail: No se ha podido exportar el almacenario.\n\n"
                                                      "No tienes permisos para realizar esta acción.")});
}

TEST_F(DataMenuTest, CancellingADialogOrTheRestoreWarningDoesNothing) {
    auto window = make_window(system_);
    ScriptedPrompts script;  // every file dialog answers with an empty name
    for (auto handler : {&export_workbook, &export_articles_csv, &create_backup, &restore_backup}) {
        handler(*window, script.prompts());
    }
    // One file dialog for each of the four handlers. Restoring has to stop at the empty name,
    // since its confirmation would add a fifth entry.
    EXPECT_EQ(script.asked.size(), 4);
    EXPECT_TRUE(script.said.isEmpty());

    ScriptedPrompts declined{.file_answer = file(QStringLiteral("copia.db")), .confirm_answer = false};
    // With a real backup in place, the declined confirmation is what stops the restore, not a
    // missing file.
    services_.maintenance->create_backup(declined.file_answer);
    restore_backup(*window, declined.prompts());
    EXPECT_TRUE(declined.said.isEmpty());
    EXPECT_TRUE(QDir(paths().backups).entryList(QDir::Files).isEmpty()) << "no emergency copy was taken";
}

TEST_F(DataMenuTest, BackupAndRestoreFromTheMenuRefreshEveryPage) {
    auto window = make_window(system_);
    ScriptedPrompts backup{.file_answer = file(QStringLiteral("copia.db"))};
    create_backup(*window, backup.prompts());
    EXPECT_EQ(backup.said, QStringList{QStringLiteral("info: Copia de seguridad creada correctamente:\n\n") +
                                       QDir::toNativeSeparators(file(QStringLiteral("copia.db")))});

    // Created after the backup, so the unit has to be gone once the restore is done.
    services_.catalog->create_unit({.name = QStringLiteral("Saco")});
    // Read just before the restore, because the page may have been refreshed earlier. Exactly one
    // more is expected, so refreshing twice would fail as well.
    const int refreshes_before = pages_[3]->refreshes;
    ScriptedPrompts restore{.file_answer = file(QStringLiteral("copia.db"))};
    restore_backup(*window, restore.prompts());
    ASSERT_EQ(restore.said.size(), 1);
    EXPECT_TRUE(restore.said.front().startsWith(QStringLiteral(
        "info: Restauración completada correctamente.\n\nCopia de emergencia conservada en:\n")));
    EXPECT_TRUE(restore.said.front().contains(QStringLiteral("antes_de_restaurar_")));
    EXPECT_EQ(pages_[3]->refreshes, refreshes_before + 1);
    // Asks the same catalogue service as before, which has to see the restored data without being
    // built again.
    for (const Unit& unit : services_.catalog->list_units(true)) {
        EXPECT_NE(unit.name, QStringLiteral("Saco"));
    }
}

TEST_F(DataMenuTest, ARestoreThatRemovesTheLoggedInAccountEndsTheSession) {
    ScriptedPrompts backup{.file_answer = file(QStringLiteral("sin_usuaria.db"))};
    // Made before the account exists, so restoring it removes the user who is logged in. It goes
    // through the service and not the menu, which leaves said empty until the restore.
    services_.maintenance->create_backup(backup.file_answer);
    const AuthSession manager = user_with_role(QStringLiteral("gestora"), QStringLiteral("Gestor"));
    auto window = make_window(manager);
    // Without this the last check would hold for a window that was never visible.
    window->show();

    restore_backup(*window, backup.prompts());
    ASSERT_EQ(backup.said.size(), 1);
    // The restore itself succeeded, but it is reported as a warning and not as info, because the
    // session ends with it.
    EXPECT_TRUE(
        backup.said.front().startsWith(QStringLiteral("warn: Restauración completada correctamente.")));
    EXPECT_TRUE(backup.said.front().endsWith(QStringLiteral(
        "Tu usuario no existe en la copia restaurada. Almacenario se cerrará; vuelve a iniciar sesión.")));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(DataMenuTest, Screenshots) {
    // Writes pictures to look at and asserts nothing, so it runs just on request. The folder has
    // to exist already, as saving an image does not create it.
    const QString folder = qEnvironmentVariable("ALMACENARIO_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ALMACENARIO_SCREENSHOT_DIR not set";
    }
    QApplication& application = testing::test_application();
    apply_application_font(application);
    apply_theme(application, THEME_DARK, false);
    install_translation_manager(application);
    const AuthSession reader = user_with_role(QStringLiteral("lectora"), QStringLiteral("Consulta"));
    for (const QString& language : {QStringLiteral("es"), QStringLiteral("de")}) {
        apply_language(language, false);
        auto window = make_window(reader);
        window->show();
        QMenu* menu = file_menu(*window);
        // popup() returns at once, where exec() would hold the test until an entry is chosen.
        menu->popup(window->mapToGlobal(QPoint(10, 30)));
        ProgressWindow progress(window.get());
        progress.callback()({QStringLiteral("Comprobando la integridad de la copia…"), 420, 1000});
        // Ten waits of 40 ms, about 0.4 s in all, give the menu and the progress dialog time to
        // appear and be painted before they are grabbed.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(40);
        }
        menu->grab().save(QDir(folder).filePath(QStringLiteral("file_menu_%1.png").arg(language)));
        // The dialog is looked up among the window's children, so progress has to be alive at this
        // point.
        window->findChild<QProgressDialog*>()->grab().save(
            QDir(folder).filePath(QStringLiteral("progress_%1.png").arg(language)));
        menu->hide();
    }
    // The application object is shared with the other tests, so the style sheet and the language
    // must not stay behind.
    application.setStyleSheet(QString());
    testing::reset_interface_language();
}

}  // namespace
}  // namespace almacenario
