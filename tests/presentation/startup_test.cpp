/*
 * Follows the program's start from building the services to a finished login, and checks the
 * handling of errors that escape event handlers and the choice of language. Dialogs are driven by
 * handlers registered beforehand: each one fills in its dialog and arms the next handler before
 * the click that opens the next window, because that click does not return until the window
 * closes. Several tests change state of the whole process, such as environment variables, the log
 * handler or the registered language switch, so what one leaves behind can reach the next.
 */
#include "presentation/startup/application_startup.h"
#include "shell_test_support.h"

#include "app/logging.h"
#include "app/settings.h"
#include "application/auth/auth_settings.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "presentation/auth/login_dialog.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/startup/headless.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace almacenario {
namespace {

using testing::close_next_message_box;
using testing::SeenMessage;
using testing::when_modal;

// A file that cannot be opened reads as an empty string, so the checks on its content fail with an
// ordinary message. Decoding as UTF-8 matters for the accented words they look for.
QString read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(BuildServices, WiresTheCoreServicesAndTheBootstrapAdministrator) {
    testing::TempDatabase database;
    const AppPaths paths = app_paths_for_root(database.folder());
    const ApplicationServices services = build_services(
        database.shared(), paths, AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
    // ASSERT rather than EXPECT, because the lines below dereference these pointers.
    ASSERT_TRUE(services.catalog && services.inventory && services.auth);

    // The services share the one database: what one writes, the other sees.
    const Unit unit =
        services.catalog->create_unit({.name = QStringLiteral("Metro"), .symbol = QStringLiteral("m")});
    EXPECT_EQ(services.inventory->list_materials().size(), 0u);
    const std::vector<Unit> units = services.catalog->list_units();
    // Looks for the new unit by id instead of counting, as a new database may already hold units
    // of its own.
    EXPECT_TRUE(std::any_of(units.begin(), units.end(), [&](const Unit& u) { return u.id == unit.id; }));

    const AuthSession admin =
        services.auth->authenticate(BOOTSTRAP_ADMIN_USERNAME, bootstrap_admin_password());
    EXPECT_TRUE(admin.must_change_password);
    // Pins the number of roles in a new database, so adding a built-in role means changing this 4.
    EXPECT_EQ(
        services.auth->list_roles(services.auth->system_session(SystemSessionPurpose::SmokeTest)).size(), 4u);
}

TEST(BootstrapServices, CreatesTheFoldersAndAMigratedDatabase) {
    QTemporaryDir root;
    // The folder "nuevo" does not exist yet inside the temporary directory, so bootstrap_services
    // has to create the root as well as the folders below it.
    const AppPaths paths = app_paths_for_root(root.filePath(QStringLiteral("nuevo")));
    const BootstrappedServices started = bootstrap_services(paths);
    for (const QString& folder : {paths.data, paths.backups, paths.exports}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(paths.database));
    EXPECT_TRUE(started.services.auth);
}

TEST(Headless, OnlyTheOffscreenPlatformCountsInAnyCase) {
    const QByteArray previous = qgetenv("QT_QPA_PLATFORM");
    // "  OffScreen \t" must count once blanks and case are set aside, while "offscreen2" shows
    // that a matching beginning is not enough.
    for (const auto& [value, expected] : std::vector<std::pair<QByteArray, bool>>{{"offscreen", true},
                                                                                  {"  OffScreen \t", true},
                                                                                  {"xcb", false},
                                                                                  {"", false},
                                                                                  {"offscreen2", false}}) {
        qputenv("QT_QPA_PLATFORM", value);
        EXPECT_EQ(headless_platform(), expected) << value.constData();
    }
    // Tests that run later in this process read the same variable, so the earlier value is written
    // back.
    qputenv("QT_QPA_PLATFORM", previous);
}

// ---- the last net ----

class UncaughtErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        // A handler left by an earlier test would keep logging to that test's folder, so it is
        // removed before the hook is installed for this one.
        application_logger().remove_handler();
        paths_ = app_paths_for_root(folder_.path());
    }
    // Runs before folder_ is destroyed, so the logger has let go of its handler when the temporary
    // directory is deleted.
    void TearDown() override { application_logger().remove_handler(); }

    QTemporaryDir folder_;
    AppPaths paths_;
};

TEST_F(UncaughtErrorTest, AnErrorEscapingAnEventIsLoggedCountedAndTheLoopGoesOn) {
    install_exception_hook(paths_);
    // The counter belongs to the process and may already have been raised by other tests, so the
    // checks compare with this value and not with zero.
    const int before = uncaught_error_count();

    ::testing::internal::CaptureStderr();
    // deliver_guarded runs the callable, turns an escaping exception into false and raises the
    // counter by one. Standard error is captured around this call alone.
    const bool handled =
        deliver_guarded([]() -> bool { throw std::runtime_error("fallo de prueba en un evento"); });
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(handled);
    EXPECT_EQ(uncaught_error_count(), before + 1);
    // Headless: the message goes to standard error instead of a box nobody could close.
    EXPECT_NE(QString::fromStdString(errors).indexOf(UNCAUGHT_ERROR_MESSAGE), -1) << errors;
    const QString log = read_file(log_file_path(paths_));
    // Contains the program's version and must change along with it.
    EXPECT_TRUE(log.contains(QStringLiteral("Almacenario 1.2.0 iniciado")));
    // The line break right after the message shows that the entry's first line ends there; the
    // error's own text is looked for separately.
    EXPECT_TRUE(log.contains(QStringLiteral("| ERROR | Excepción no controlada\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("fallo de prueba en un evento")));

    // Errors that are not std::exception are caught too; a normal delivery passes its result on.
    EXPECT_FALSE(deliver_guarded([]() -> bool { throw 42; }));
    EXPECT_EQ(uncaught_error_count(), before + 2);
    EXPECT_TRUE(deliver_guarded([] { return true; }));
    EXPECT_EQ(uncaught_error_count(), before + 2);
}

TEST_F(UncaughtErrorTest, ALogFolderThatCannotBeCreatedFailsTheHook) {
    // An ordinary file takes the name of the log folder, so the folder cannot be created. It stays
    // on disk after close(), and the hook has to pass the failure on to its caller.
    QFile blocker(folder_.filePath(QStringLiteral("logs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(install_exception_hook(paths_), std::runtime_error);
}

// An object whose event handler fails, as a faulty page would.
class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        // Fails for the posted User event alone; other events keep their normal handling, so the
        // object can still be set up and destroyed.
        if (event->type() == QEvent::User) {
            throw std::runtime_error("fallo en un manejador de eventos");
        }
        return QObject::event(event);
    }
};

// What main does for the smoke test, with an event pending whose handler fails.
[[noreturn]] void smoke_test_with_a_failing_handler() {
    // Qt keeps a reference to argc and uses argv for as long as the application object lives, so
    // both are static, and the array ends with a null pointer as in main.
    static int argc = 1;
    static char name[] = "almacenario";
    static char* argv[] = {name, nullptr};
    AlmacenarioApplication application(argc, argv);
    FailingReceiver receiver;
    // The event queue takes ownership, so the event must come from new. It is not delivered here
    // but once the smoke test processes events, which makes the handler's exception arise inside
    // event delivery.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    int status = 0;
    try {
        status = run_smoke_test(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    // EXPECT_EXIT needs the process to end with this status. std::exit does not unwind the
    // function, so the destructors of application and receiver do not run.
    std::exit(status);
}

// Runs in a fresh process, where this program's own application object can be created.
TEST(LastNetDeathTest, AnErrorInAnEventHandlerEndsTheSmokeTestWithAFailureAfterLoggingIt) {
    // In this style the child starts the test program anew and runs the test body from its
    // beginning, instead of continuing from a fork of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this body again: it must find the folder the parent made.
    constexpr const char* ROOT_VARIABLE = "ALMACENARIO_LAST_NET_TEST_ROOT";
    std::unique_ptr<QTemporaryDir> folder;
    QString root = qEnvironmentVariable(ROOT_VARIABLE);
    // The parent finds the variable empty, creates the folder and publishes its path. The child
    // inherits the variable, skips this block and leaves `folder` null, so the directory is
    // deleted by the parent alone, after it has read the log.
    if (root.isEmpty()) {
        folder = std::make_unique<QTemporaryDir>();
        root = folder->path();
        qputenv(ROOT_VARIABLE, root.toUtf8());
    }
    qputenv("LOCALAPPDATA", (root + QStringLiteral("/local")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    // The pattern is searched in the child's standard error, and the exit code must be 1.
    EXPECT_EXIT(smoke_test_with_a_failing_handler(), ::testing::ExitedWithCode(1),
                "error inesperado\\. Se ha guardado un informe");
    const QString log = read_file(root + QStringLiteral("/local/Kestrova/Almacenario/logs/almacenario.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("Excepción no controlada\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("fallo en un manejador de eventos")));
    // The folder is deleted when the test ends. Were the root variable still set, a repeated run
    // in this process would take the old path and not create a new folder.
    for (const char* name : {ROOT_VARIABLE, "XDG_CONFIG_HOME", "LOCALAPPDATA"}) {
        qunsetenv(name);
    }
}

// ---- login ----

class LoginSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        auth_ = testing::fast_auth_service(database_.shared());
    }

    testing::TempDatabase database_;
    std::shared_ptr<AuthService> auth_;
};

// The nested handlers mirror the nested modal windows: login, notice, password change, a second
// box, login again. Each is armed before the click that leads to it; armed afterwards, it would
// come too late and the window would wait for input.
TEST_F(LoginSequenceTest, TheInitialPasswordMustBeReplacedAndTheLoginRepeated) {
    QStringList steps;
    when_modal<LoginDialog>([&](LoginDialog* login) {
        steps << QStringLiteral("login");
        login->username_edit()->setText(QStringLiteral("admin"));
        login->password_edit()->setText(bootstrap_admin_password());
        close_next_message_box(nullptr, QMessageBox::NoButton, [&] {
            steps << QStringLiteral("aviso");
            when_modal<ChangePasswordDialog>([&](ChangePasswordDialog* change) {
                steps << QStringLiteral("cambio");
                change->current_password_edit()->setText(bootstrap_admin_password());
                change->new_password_edit()->setText(QStringLiteral("nueva-admin-1"));
                close_next_message_box(nullptr, QMessageBox::NoButton, [&] {
                    when_modal<LoginDialog>([&](LoginDialog* again) {
                        steps << QStringLiteral("login de nuevo");
                        // The second login already carries the user name, so the handler types
                        // just the new password.
                        EXPECT_EQ(again->username_edit()->text(), QStringLiteral("admin"));
                        again->password_edit()->setText(QStringLiteral("nueva-admin-1"));
                        again->login_button()->click();
                    });
                });
                change->accept_button()->click();
            });
        });
        login->login_button()->click();
    });

    const AuthSession session = login_interactively(*auth_);
    // A handler that never ran would take its expectations with it unnoticed. Comparing the steps
    // proves that these four ran once and in this order.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("login"), QStringLiteral("aviso"), QStringLiteral("cambio"),
                                  QStringLiteral("login de nuevo")}));
    EXPECT_EQ(session.username, QStringLiteral("admin"));
    EXPECT_FALSE(session.must_change_password);
    // The services are empty because the point is whether the session is accepted, now that the
    // password has been changed.
    EXPECT_NO_THROW(authorize_services({}, session));
}

TEST_F(LoginSequenceTest, LeavingThePasswordChangeReturnsToTheLoginAndSalirCancels) {
    when_modal<LoginDialog>([&](LoginDialog* login) {
        login->username_edit()->setText(QStringLiteral("admin"));
        login->password_edit()->setText(bootstrap_admin_password());
        close_next_message_box(nullptr, QMessageBox::NoButton, [&] {
            when_modal<ChangePasswordDialog>([&](ChangePasswordDialog* change) {
                // Armed before the cancel click, since leaving the password change opens the login
                // again; quitting there is what makes login_interactively throw.
                when_modal<LoginDialog>([](LoginDialog* again) { again->quit_button()->click(); });
                change->cancel_button()->click();
            });
        });
        login->login_button()->click();
    });
    EXPECT_THROW(login_interactively(*auth_), LoginCancelled);
    // The initial password is still the only one, and it still opens nothing by itself.
    EXPECT_TRUE(
        auth_->authenticate(BOOTSTRAP_ADMIN_USERNAME, bootstrap_admin_password()).must_change_password);
}

// ---- Qt's own texts ----

TEST(QtTranslations, StandardButtonsFollowTheInterfaceLanguage) {
    testing::test_application();
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("es"), QStringLiteral("&Sí")},  {QStringLiteral("de"), QStringLiteral("&Ja")},
        {QStringLiteral("fr"), QStringLiteral("&Oui")}, {QStringLiteral("pt"), QStringLiteral("&Sim")},
        {QStringLiteral("it"), QStringLiteral("&Sì")},  {QStringLiteral("pl"), QStringLiteral("&Tak")},
    };
    for (const auto& [code, yes] : cases) {
        EXPECT_TRUE(load_qt_translations(code)) << code.toStdString();
        // A new box in each round takes its button texts from the translation just loaded. The
        // ampersand marks the shortcut letter and is part of the text.
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), yes) << code.toStdString();
    }
    testing::reset_interface_language();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes);
    // After the reset the button shows Qt's built-in English text, so none of the translations
    // loaded above is still in effect.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
}

TEST(Language, CodesAreNormalised) {
    // Case, region and surrounding blanks are dropped: "EN_us" gives "en" and "pt-BR" gives "pt".
    // An empty, absent or unknown code falls back to "es".
    const std::vector<std::pair<QVariant, QString>> cases = {
        {QStringLiteral("EN_us"), QStringLiteral("en")},
        {QStringLiteral("pt-BR"), QStringLiteral("pt")},
        {QStringLiteral(" de "), QStringLiteral("de")},
        {QString(), QStringLiteral("es")},
        {QVariant(), QStringLiteral("es")},
        {QStringLiteral("xx"), QStringLiteral("es")},
    };
    for (const auto& [value, code] : cases) {
        EXPECT_EQ(normalize_language(value), code) << value.toString().toStdString();
    }
}

// Notes each request, with ":guardar" added when it is to be saved, and answers "de" whatever was
// asked. The caller's result can thus be traced to the switch and not to the code requested.
class RecordingSwitch : public LanguageSwitch {
public:
    QString set_language(const QString& code, bool persist) override {
        calls.append(code + (persist ? QStringLiteral(":guardar") : QString()));
        return QStringLiteral("de");
    }
    QStringList calls;
};

TEST(Language, TheRegisteredSwitchDecidesAndQtTextsFollowItsResult) {
    testing::test_application();
    testing::IsolatedSettings settings;
    LanguageSwitch* const installed = registered_language_switch();  // a translation manager, if any
    RecordingSwitch recording;
    // The registration holds a pointer to a local object, so it must be replaced before the test
    // returns; the calls further down do so and finally put back the switch found at the start.
    register_language_switch(&recording);
    EXPECT_EQ(apply_language(QStringLiteral("de-AT"), true), QStringLiteral("de"));
    // The switch receives "de-AT" as it was given, not shortened to "de".
    EXPECT_EQ(recording.calls, QStringList{QStringLiteral("de-AT:guardar")});
    QMessageBox box;
    box.setStandardButtons(QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));

    // Without a switch the choice itself is still recorded.
    register_language_switch(nullptr);
    EXPECT_EQ(apply_language(QStringLiteral("PL"), true), QStringLiteral("pl"));
    EXPECT_EQ(current_language(), QStringLiteral("pl"));
    EXPECT_EQ(saved_language(), QStringLiteral("pl"));
    // With false the current language changes to "it", while the saved one stays at the "pl"
    // stored before.
    EXPECT_EQ(apply_language(QStringLiteral("it"), false), QStringLiteral("it"));
    EXPECT_EQ(saved_language(), QStringLiteral("pl"));

    register_language_switch(installed);
    testing::reset_interface_language();
}

}  // namespace
}  // namespace almacenario
