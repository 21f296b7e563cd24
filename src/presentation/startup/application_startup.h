#pragma once

#include "app/build_services.h"
#include "application/auth/auth_session.h"
#include "application/authorization/authorized_services.h"

#include <QApplication>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace almacenario {

class AuthApi;
class MainWindow;

// The user left the first-start dialog or the login without completing it. Never shown: it ends the
// program quietly with status 0.
class LoginCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "login cancelled"; }
};

enum class StartupMode {
    Interactive,  // a person logs in
    SmokeTest,    // headless walk through every page with the system session
};

// The application object of the program. notify() is the last net for errors that escape an event
// handler: it records them and tells the user, and the event loop goes on with the next event.
class AlmacenarioApplication : public QApplication {
    Q_OBJECT

public:
    AlmacenarioApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs one event delivery behind the last net: an error escaping `deliver` is recorded
// (record_exception), reported (a message box, or standard error on a headless run) and counted;
// the delivery then counts as not handled.
bool deliver_guarded(const std::function<bool()>& deliver) noexcept;
// What the last net does with an error it caught.
void report_uncaught_error(std::exception_ptr error) noexcept;
// Errors the last net has caught since the process started.
int uncaught_error_count() noexcept;

// Turns Qt's fatal errors (no display to connect to, for instance) into a record, a message on
// standard error and exit status 1 instead of an abort. Installed first thing by main.
void install_fatal_message_handler();

// Starts logging to paths.root/logs and installs the handlers for errors that escape an event handler
// (the application's notify) or the main code (std::terminate).
void install_exception_hook(const AppPaths& paths);

// Shows the login until it succeeds or the user leaves (LoginCancelled). A login with the shipped
// initial password first has to replace it; the login is then asked again with the new password.
AuthSession login_interactively(AuthApi& auth, QWidget* parent = nullptr);

// Everything start-up built, kept for the life of the process. Members are destroyed in reverse
// order: the window first, the application object last.
struct StartedApplication {
    std::unique_ptr<QApplication> owned_application;  // empty when the application already existed
    QApplication* application = nullptr;
    BootstrappedServices bootstrap;
    AuthSession session;
    AuthorizedServices authorized;
    std::unique_ptr<MainWindow> window;

    StartedApplication();
    StartedApplication(StartedApplication&&) noexcept;
    StartedApplication& operator=(StartedApplication&&) noexcept;
    ~StartedApplication();
};

// The application object (the running one, or a new one from the arguments), styled and themed, with
// data folders, database, services, logging, first start and session, and the main window (not yet
// shown). LoginCancelled when nobody logged in: always so for an interactive start without a screen.
StartedApplication create_application(int& argc, char** argv, StartupMode mode);

// The interactive program; returns the process exit status.
int run(int& argc, char** argv);
// Visits every page headlessly and prints "FROZEN SMOKE TEST: OK"; any failure propagates.
int run_smoke_test(int& argc, char** argv);

}  // namespace almacenario
