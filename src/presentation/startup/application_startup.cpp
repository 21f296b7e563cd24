/*
 * Takes the program from process start to a main window and holds the last nets for errors nobody
 * else caught. create_application prepares the application object, then services and error hooks,
 * then first start and login, and at the end the window over the authorized services. run and
 * run_smoke_test both go through it; the first enters the event loop, the second walks the pages
 * itself. The error handlers share the hook paths, the previous handlers and a counter, and the
 * smoke test reads that counter to notice errors that notify has already swallowed.
 */
#include "presentation/startup/application_startup.h"

#include "app/constants.h"
#include "app/installer_request.h"
#include "app/logging.h"
#include "app/settings.h"
#include "application/auth/auth_api.h"
#include "domain/errors.h"
#include "presentation/auth/login_dialog.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/main_window.h"
#include "presentation/pages/material_pages_setup.h"
#include "presentation/pages/structure_pages_setup.h"
#include "presentation/startup/first_run_dialog.h"
#include "presentation/startup/headless.h"
#include "presentation/theme/interactive_header_policy.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/white_spin_arrow_style.h"
#include "presentation/tools/tools_menu.h"
#include "presentation/tools/update_check.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");

// Empty until install_exception_hook fills it, so an error caught earlier is recorded without
// paths. The function-local static is built on first use, whichever handler asks for it first.
std::optional<AppPaths>& hook_paths() {
    static std::optional<AppPaths> paths;
    return paths;
}

std::atomic<int> caught_errors{0};
bool showing_uncaught_message = false;
std::terminate_handler previous_terminate = nullptr;

void print_line(const QString& text) noexcept {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// std::terminate can also be called with no exception in flight, and then a fixed text is logged
// instead. The handler that was installed before gets its turn after the record is written;
// std::abort covers the case where there is none or it returns, because a terminate handler must
// not return.
[[noreturn]] void terminate_with_record() {
    if (std::exception_ptr error = std::current_exception()) {
        record_exception(error, hook_paths());
    } else {
        log_error(QStringLiteral("Terminación inesperada del programa"));
    }
    print_line(UNCAUGHT_ERROR_MESSAGE);
    if (previous_terminate != nullptr) {
        previous_terminate();
    }
    std::abort();
}

QtMessageHandler previous_message_handler = nullptr;

// Messages below fatal go on to the handler that was there before, so installing this one does not
// change ordinary Qt output.
void handle_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previous_message_handler != nullptr) {
            previous_message_handler(type, context, message);
        }
        return;
    }
    log_error(QStringLiteral("Error fatal de Qt: %1").arg(message));
    print_line(QStringLiteral("No se ha podido iniciar la aplicación.\n\n%1").arg(message));
    // Qt aborts the process once a handler returns from a fatal message, so the exit has to happen
    // here. std::_Exit runs no destructors and no atexit functions, which could otherwise touch a
    // half-built application; print_line has flushed its text by then.
    std::_Exit(1);
}

// Resources are compiled into the program, so an installed copy needs nothing from the source tree.
QString resource_folder() {
    return QStringLiteral(":/");
}

void set_window_icon(QApplication& application) {
    const QString path = QDir(resource_folder()).filePath(APPLICATION_ICON);
    if (QFileInfo::exists(path)) {
        application.setWindowIcon(QIcon(path));
    }
}

// The policy is a direct child of the application, and that is how a second create_application on
// the same object finds it. Without the check each call would add one more event filter.
void install_header_policy(QApplication& application) {
    if (application.findChild<InteractiveHeaderPolicy*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    auto* policy = new InteractiveHeaderPolicy(&application);
    application.installEventFilter(policy);
}

// Rethrowing is how an exception_ptr gets its type back. The first matching clause wins, so
// StorageError stands ahead of std::exception to give its user message rather than what().
QString error_text(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StorageError& caught) {
        return caught.user_message();  // the technical text is in the log
    } catch (const std::exception& caught) {
        return QString::fromUtf8(caught.what());
    } catch (...) {
        return QStringLiteral("Error desconocido.");
    }
}

// Standard error comes first because it works without a screen or an application object. The box
// needs a QApplication, which may be the very thing that failed to start, and an error from the
// box itself is dropped so that the caller can still return its status.
void report_startup_failure(const QString& message) {
    const QString text = QStringLiteral("No se ha podido iniciar la aplicación.\n\n%1").arg(message);
    print_line(text);
    if (headless_platform()) {
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    try {
        QMessageBox::critical(nullptr, APP_TITLE, text);
    } catch (...) {
    }
}

}  // namespace

AlmacenarioApplication::AlmacenarioApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool AlmacenarioApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report_uncaught_error(std::current_exception());
        return false;
    }
}

// Counting and recording come before any message, so neither depends on the box being shown. The
// box runs its own event loop, in which another handler may fail: that inner call finds the flag
// set, prints a line and returns while the first box stays open.
void report_uncaught_error(std::exception_ptr error) noexcept {
    ++caught_errors;
    record_exception(error, hook_paths());
    try {
        // Nobody can close a message box on a headless run, and a second error while one is shown
        // must not stack boxes: standard error is enough there.
        if (headless_platform() || showing_uncaught_message ||
            qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            print_line(UNCAUGHT_ERROR_MESSAGE);
            return;
        }
        showing_uncaught_message = true;
        QMessageBox::critical(nullptr, APP_TITLE, UNCAUGHT_ERROR_MESSAGE);
    } catch (...) {
    }
    // Reached when the box closes and also when it throws. The early return above skips it, so an
    // inner error cannot clear the flag under an open box.
    showing_uncaught_message = false;
}

bool deliver_guarded(const std::function<bool()>& deliver) noexcept {
    try {
        return deliver();
    } catch (...) {
        report_uncaught_error(std::current_exception());
        return false;
    }
}

int uncaught_error_count() noexcept {
    return caught_errors.load();
}

void install_fatal_message_handler() {
    const QtMessageHandler previous = qInstallMessageHandler(handle_qt_message);
    // On a second call Qt returns this same handler. Storing it as the previous one would make
    // handle_qt_message call itself without end on the next ordinary message.
    if (previous != handle_qt_message) {
        previous_message_handler = previous;
    }
}

void install_exception_hook(const AppPaths& paths) {
    // Logging and the paths are set before the terminate handler that uses them goes in. The
    // comparison below keeps a repeated call from making the handler its own predecessor.
    configure_logging(paths);
    hook_paths() = paths;
    const std::terminate_handler previous = std::set_terminate(terminate_with_record);
    if (previous != terminate_with_record) {
        previous_terminate = previous;
    }
}

AuthSession login_interactively(AuthApi& auth, QWidget* parent) {
    QString username;
    for (;;) {
        LoginDialog dialog(auth, parent);
        // Set only after a round that asked for a password change, so the user does not retype the
        // name.
        if (!username.isEmpty()) {
            dialog.set_username(username);
        }
        if (dialog.exec() != QDialog::Accepted || !dialog.session()) {
            throw LoginCancelled();
        }
        const AuthSession session = *dialog.session();
        if (!session.must_change_password) {
            return session;
        }
        // The shipped initial password is public: it opens nothing until it has been replaced, and
        // the next login with the new password proves the change.
        username = session.username;
        QMessageBox::information(parent, QStringLiteral("Cambiar contraseña"),
                                 QStringLiteral("Debes cambiar la contraseña inicial antes de continuar."));
        ChangePasswordDialog change(auth, auth.current_user(session), parent);
        // The dialog's result is not looked at. If the user leaves without changing the password,
        // the next login gives a session that still requires the change, and the loop asks again.
        change.exec();
    }
}

// The special members are defined here because the unique_ptr needs the complete MainWindow to
// delete it, and the header only declares that class.
StartedApplication::StartedApplication() = default;
StartedApplication::StartedApplication(StartedApplication&&) noexcept = default;
StartedApplication& StartedApplication::operator=(StartedApplication&&) noexcept = default;
StartedApplication::~StartedApplication() {
    // The window goes before the services and the application object it uses.
    window.reset();
}

StartedApplication create_application(int& argc, char** argv, StartupMode mode) {
    StartedApplication started;
    started.application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (started.application == nullptr) {
        // Qt allows one application object per process. If a plain QCoreApplication is already
        // there, a widget application cannot be added beside it, so the call stops here.
        if (QCoreApplication::instance() != nullptr) {
            throw std::logic_error("create_application needs a widget application");
        }
        started.owned_application = std::make_unique<AlmacenarioApplication>(argc, argv);
        started.application = started.owned_application.get();
    }
    QApplication& application = *started.application;
    // A QSettings built without explicit names takes the organization and application names from
    // here, so they are set ahead of the calls below that deal with settings.
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setOrganizationName(VENDOR_NAME);
    QGuiApplication::setDesktopFileName(DESKTOP_ENTRY_ID);
    configure_portable_qsettings();
    apply_first_start_option(QCoreApplication::arguments());
    set_window_icon(application);
    // The application takes ownership of the style, so nobody deletes it here.
    QApplication::setStyle(new WhiteSpinArrowStyle());
    apply_application_font(application);
    install_translation_manager(application);
    load_qt_translations(current_language());
    apply_theme(application, saved_theme(), false);
    install_header_policy(application);

    started.bootstrap = bootstrap_services();
    // The paths come out of bootstrap_services, so the hook cannot be installed any earlier.
    install_exception_hook(started.bootstrap.paths);

    const std::shared_ptr<AuthApi>& auth = started.bootstrap.services.auth;
    if (!auth) {
        throw std::runtime_error("El servicio de autenticación no está disponible.");
    }
    if (mode == StartupMode::SmokeTest) {
        // The smoke test never waits for a person, whatever the platform.
        started.session = auth->system_session(SystemSessionPurpose::SmokeTest);
    } else {
        // The first start runs before the login, so the administrator's password can be replaced
        // first. On a headless platform it returns true without a dialog, and the check below then
        // ends the start.
        if (!run_first_start_if_needed(*auth)) {
            throw LoginCancelled();
        }
        // Without a screen nobody can log in, and nothing is granted in their place.
        if (headless_platform()) {
            throw LoginCancelled();
        }
        started.session = login_interactively(*auth);
    }

    // Needs the session, so it follows the login. The window gets these authorized services, with
    // the plain authentication service passed beside them.
    started.authorized = authorize_services(started.bootstrap.services, started.session);
    started.window = std::make_unique<MainWindow>(started.bootstrap.paths, started.authorized,
                                                  started.session, started.bootstrap.services.auth);
    install_material_pages(*started.window);
    install_structure_pages(*started.window);
    start_auto_backups(*started.window, started.bootstrap.services.maintenance);
    // A smoke test schedules no update check, while automatic backups are started in both modes.
    if (mode == StartupMode::Interactive) {
        schedule_startup_update_check(started.window.get(), started.bootstrap.paths,
                                      started.bootstrap.services.maintenance);
    }
    return started;
}

int run(int& argc, char** argv) {
    std::unique_ptr<QApplication> owned;
    try {
        // Created out here rather than inside create_application so that it outlives `started`.
        // When start-up throws, `started` is unwound before the catch clauses run, and
        // report_startup_failure still finds an application for its message box.
        if (QCoreApplication::instance() == nullptr) {
            owned = std::make_unique<AlmacenarioApplication>(argc, argv);
        }
        StartedApplication started = create_application(argc, argv, StartupMode::Interactive);
        started.window->show();
        return QApplication::exec();
    } catch (const LoginCancelled&) {
        return 0;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        record_exception(error);
        report_startup_failure(error_text(error));
        return 1;
    }
}

int run_smoke_test(int& argc, char** argv) {
    // Qt reads the platform when the application object is constructed, so this has to come first.
    // A platform already chosen in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::unique_ptr<QApplication> owned;
    if (QCoreApplication::instance() == nullptr) {
        owned = std::make_unique<AlmacenarioApplication>(argc, argv);
    }
    // Only errors from here on count against the test; a process that already caught two starts
    // from two.
    const int errors_before = uncaught_error_count();
    const auto settle = [errors_before] {
        // Delivers the pending events, where a page's delayed work may fail. notify catches such
        // an error and the loop goes on, so the counter is what reveals it: from 0 before to 1
        // after, settle throws and the OK line is not printed.
        QCoreApplication::processEvents();
        if (uncaught_error_count() != errors_before) {
            throw std::runtime_error("La prueba de arranque ha encontrado un error no controlado.");
        }
    };

    StartedApplication started = create_application(argc, argv, StartupMode::SmokeTest);
    MainWindow& window = *started.window;
    window.show();
    settle();
    for (int index = 0; index < window.page_count(); ++index) {
        window.show_page(index);
        settle();
    }
    // Nobody is there to answer a question on closing. The last settle still catches errors raised
    // while the window closes.
    window.close_without_confirmation();
    settle();
    std::fputs("FROZEN SMOKE TEST: OK\n", stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace almacenario
