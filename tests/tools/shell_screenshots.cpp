// Not a test: writes pictures of the shell (main window, login, first start, password change, user
// management) in both themes, and the main window and first start in German at the smallest size,
// for a person to look at. Runs on a fresh database with settings in a temporary folder.
//
// Usage: almacenario_shell_screenshots FOLDER
// Offscreen unless QT_QPA_PLATFORM says otherwise; under xvfb-run with QT_QPA_PLATFORM=xcb the pictures
// show the real platform.
#include "app/build_services.h"
#include "application/auth/auth_settings.h"
#include "presentation/auth/login_dialog.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/auth/user_management_dialog.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/main_window.h"
#include "presentation/shell_test_support.h"
#include "presentation/startup/first_run_dialog.h"
#include "presentation/theme/theme.h"

#include <QDir>
#include <QListWidget>
#include <QTest>
#include <cstdio>
#include <map>

namespace almacenario {
namespace {

// Returns the process exit code: 0 when all 14 pictures were saved (six per theme in two themes,
// plus two in German), 1 when at least one could not be written.
int write_screenshots(const QString& folder) {
    QApplication& application = testing::test_application();
    const testing::IsolatedSettings settings;
    // Declared before the services so that it outlives them: locals are destroyed in reverse
    // order, and the services work on this database.
    testing::TempDatabase database;
    // The lowest permitted iteration count keeps password hashing quick; the accounts made here
    // exist only in the temporary database.
    ApplicationServices services =
        build_services(database.shared(), app_paths_for_root(database.folder()),
                       AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
    const AuthSession system = services.auth->system_session(SystemSessionPurpose::SmokeTest);
    // Role ids by name, so the new user can be given a role without relying on a fixed id. The
    // name looked up below must match a listed role exactly, because operator[] answers an absent
    // name with a default Id instead of failing.
    std::map<QString, Id> roles;
    for (const Role& role : services.auth->list_roles(system)) {
        roles[role.name] = role.id;
    }
    services.auth->create_user(system, {.username = QStringLiteral("gestora"),
                                        .display_name = QStringLiteral("Gema Gestora"),
                                        .password = QStringLiteral("gestora-1"),
                                        .role_ids = {roles[QStringLiteral("Gestor")]}});
    // A session obtained by a real login; the password change dialog below takes its user from it,
    // while the windows and user management run on the system session.
    const AuthSession manager =
        services.auth->authenticate(QStringLiteral("gestora"), QStringLiteral("gestora-1"));
    // Builds a fresh window on each call, so each one is constructed under the theme and language
    // in force at that moment. It captures by reference and must not outlive this function's
    // locals.
    const auto make_window = [&] {
        return std::make_unique<MainWindow>(app_paths_for_root(database.folder()),
                                            authorize_services(services, system), system, services.auth);
    };

    QDir().mkpath(folder);
    int failures = 0;
    // Writes one picture of an already shown widget. A failed write is counted and reported on
    // stderr, and the run goes on, so one bad file does not cost the remaining pictures.
    const auto save = [&](QWidget& widget, const QString& name) {
        // Five rounds of at least 30 ms, about 150 ms in total, let pending layout, paint and
        // timer events run before the grab.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(30);
        }
        // The suffix also selects the image format: folder "out" and name "first_run_de_oscuro"
        // give out/first_run_de_oscuro.png.
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        if (widget.grab().save(file)) {
            std::printf("%s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            ++failures;
        }
    };

    apply_application_font(application);
    for (const QString& theme : {THEME_DARK, THEME_LIGHT}) {
        // Applied before the widgets of this round are built; the inner blocks then destroy each
        // widget before the next one appears.
        apply_theme(application, theme, false);
        {
            auto window = make_window();
            window->show();
            save(*window, QStringLiteral("main_%1").arg(theme));
            window->resize(window->minimumSize());
            window->show_page(4);
            save(*window, QStringLiteral("main_minimum_%1").arg(theme));
        }
        {
            LoginDialog login(*services.auth);
            login.show();
            save(login, QStringLiteral("login_%1").arg(theme));
        }
        {
            FirstRunDialog first(*services.auth);
            first.show();
            save(first, QStringLiteral("first_run_%1").arg(theme));
        }
        {
            ChangePasswordDialog change(*services.auth, services.auth->current_user(manager));
            change.show();
            save(change, QStringLiteral("change_password_%1").arg(theme));
        }
        {
            UserManagementDialog users(*services.auth, system);
            users.show();
            // Row 1 is the second entry, as rows count from zero; selecting it shows the dialog
            // with a current user.
            users.user_list()->setCurrentIndex(users.user_list()->model()->index(1, 0));
            save(users, QStringLiteral("users_%1").arg(theme));
        }
    }
    // Longer texts: German, through the real translation manager, at the smallest window size.
    apply_theme(application, THEME_DARK, false);
    install_translation_manager(application);
    // Needs the translation manager installed above, and comes before the window and dialog are
    // constructed so that their texts are created in German.
    apply_language(QStringLiteral("de"), false);
    {
        auto window = make_window();
        window->show();
        window->resize(window->minimumSize());
        save(*window, QStringLiteral("main_minimum_de_oscuro"));
        FirstRunDialog first(*services.auth);
        // The dialog has its own language choice, set here before it is shown so that the picture
        // matches the German main window.
        first.select_language(QStringLiteral("de"));
        first.show();
        save(first, QStringLiteral("first_run_de_oscuro"));
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace almacenario

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Must happen before write_screenshots obtains the QApplication, since Qt reads the platform
    // when the application is constructed. A variable that is set but empty counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return almacenario::write_screenshots(QString::fromLocal8Bit(argv[1]));
}
