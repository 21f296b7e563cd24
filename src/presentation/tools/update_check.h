#pragma once

#include "app/app_paths.h"
#include "application/updates/update_channel.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace almacenario {

class MaintenanceApi;

inline const QString UPDATES_TITLE = QStringLiteral("Actualizaciones");
inline constexpr int STARTUP_UPDATE_CHECK_DELAY_MS = 6000;

enum class UpdateMessageKind { Information, Warning };

// Everything an update check talks to besides the maintenance service: the server, the user and the
// desktop. The defaults are the shipped server, message boxes and the system's package installer.
struct UpdateCheckEnvironment {
    UpdateEndpoint endpoint;
    QString running_version;
    std::function<std::shared_ptr<UpdateChannel>(const UpdateEndpoint&)> make_channel;
    std::function<void(QWidget* parent, UpdateMessageKind kind, const QString& text)> show_message;
    // True for Yes.
    std::function<bool(QWidget* parent, const QString& text)> ask;
    // Hands the verified package on to the desktop's installer; false when nothing took it.
    std::function<bool(const QString& package)> open_package;
    std::function<void()> quit;
    std::function<QDateTime()> clock;
};

UpdateCheckEnvironment default_update_check_environment();

// Plain-text boxes titled "Actualizaciones": the release notes are the server's text, never markup.
void show_update_message(QWidget* parent, UpdateMessageKind kind, const QString& text);
bool ask_update_question(QWidget* parent, const QString& text);

// Replaces the environment of the checks started from the menu and at start-up while it lives.
class ScopedUpdateCheckEnvironment {
public:
    explicit ScopedUpdateCheckEnvironment(UpdateCheckEnvironment environment);
    ~ScopedUpdateCheckEnvironment();
    ScopedUpdateCheckEnvironment(const ScopedUpdateCheckEnvironment&) = delete;
    ScopedUpdateCheckEnvironment& operator=(const ScopedUpdateCheckEnvironment&) = delete;

private:
    std::optional<UpdateCheckEnvironment> previous_;
};

// One full check: fetch the manifest, offer a newer signed package, download and verify it, back the
// database up through `maintenance`, hand the package to the system's installer and quit. `silent`
// suppresses the up-to-date message and every error box; failures are logged either way.
void check_for_updates(QWidget* parent, const AppPaths& paths, MaintenanceApi& maintenance, bool silent);
void check_for_updates(QWidget* parent, const AppPaths& paths, MaintenanceApi& maintenance, bool silent,
                       const UpdateCheckEnvironment& environment);

// When updates/check_on_start is on, one silent check 6 s later; the timer belongs to `parent`.
// Returns the timer, or null when nothing was scheduled.
QTimer* schedule_startup_update_check(QWidget* parent, const AppPaths& paths,
                                      std::shared_ptr<MaintenanceApi> maintenance);

}  // namespace almacenario
