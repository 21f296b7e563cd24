/*
 * Looks for a newer version and, if the user agrees, downloads the package, backs up the database,
 * opens the package with the desktop and quits. check_for_updates() is the entry point: it admits
 * one check at a time and turns exceptions into a log entry and, unless silent, a message. Below
 * it, run_check() finds and offers the update and install() carries it out. Server, prompts, clock
 * and quitting come from an UpdateCheckEnvironment, which a scoped object can replace. A start-up
 * timer uses the same path silently.
 */
#include "presentation/tools/update_check.h"

#include "app/constants.h"
#include "app/logging.h"
#include "app/settings.h"
#include "app/update_endpoint.h"
#include "application/maintenance/maintenance_api.h"
#include "application/updates/update_service.h"
#include "presentation/i18n/translation_manager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace almacenario {
namespace {

// Returns a reference to one shared slot, so the scoped class can write it and
// current_environment() can read it. Empty means that the default environment applies.
std::optional<UpdateCheckEnvironment>& replaced_environment() {
    static std::optional<UpdateCheckEnvironment> environment;
    return environment;
}

// Returns a copy, so a running check keeps its environment even if the replacement ends meanwhile.
UpdateCheckEnvironment current_environment() {
    return replaced_environment() ? *replaced_environment() : default_update_check_environment();
}

// One check at a time: a check asked for while another is under way (its question or progress window
// is on screen, or it waits for the server) is not started; the one under way speaks for both.
bool check_running = false;

// Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor does
// it even when the search throws, and copying is forbidden because a copy would restore twice.
class BusyCursor {
public:
    explicit BusyCursor(bool shown) : shown_(shown) {
        if (shown_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    }
    ~BusyCursor() {
        if (shown_) {
            QApplication::restoreOverrideCursor();
        }
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_;
};

// The release notes are appended as received, without translation; empty notes leave out their
// paragraph.
QString offer_text(const UpdateOffer& offer) {
    QString text = translate_text(QStringLiteral("Nueva versión disponible: %1").arg(offer.version));
    if (!offer.notes.isEmpty()) {
        text += QStringLiteral("\n\n") + offer.notes;
    }
    return text + QStringLiteral("\n\n") + translate_text(QStringLiteral("¿Descargar e instalar ahora?"));
}

QString updates_folder(const AppPaths& paths) {
    const QString folder = QDir(paths.root).filePath(UPDATES_FOLDER);
    if (!QDir().mkpath(folder)) {
        throw UpdateError(
            QStringLiteral("No se ha podido crear la carpeta %1.").arg(QDir::toNativeSeparators(folder)));
    }
    return folder;
}

// Downloads with a cancellable progress window; kibibytes keep large packages within an int.
void download_with_progress(QWidget* parent, UpdateService& service, const UpdateOffer& offer,
                            const QString& file) {
    QProgressDialog progress(translate_text(QStringLiteral("Descargando la actualización…")),
                             translate_text(QStringLiteral("Cancelar")), 0, 0, parent);
    progress.setWindowTitle(translate_text(UPDATES_TITLE));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Reaching the maximum must not close or reset the window while the download is still
    // finishing; it goes away when this function returns or throws.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    service.download(offer, file, [&progress](qint64 received, qint64 total) {
        // With an unknown total the range stays 0 to 0, which Qt shows as a busy bar. For
        // 5,242,880 bytes the maximum is 5120, and 1,048,576 received give 1024, or 20 %. A total
        // of 500 bytes would divide to 0 and look busy again, hence the minimum of 1.
        if (total > 0) {
            progress.setMaximum(static_cast<int>(qMax<qint64>(1, total / 1024)));
            progress.setValue(static_cast<int>(qMin(received, total) / 1024));
        }
        // False tells the service that the user has cancelled.
        return !progress.wasCanceled();
    });
}

// The steps run in a fixed order and each one that throws stops the rest: download, backup,
// confirmation, opening, quitting. The program therefore does not hand over a package without a
// fresh backup, and it keeps running if nothing opens the package.
void install(QWidget* parent, const AppPaths& paths, MaintenanceApi& maintenance,
             const UpdateCheckEnvironment& environment, UpdateService& service, const UpdateOffer& offer) {
    const QString package = QDir(updates_folder(paths)).filePath(update_package_file_name(offer.version));
    download_with_progress(parent, service, offer, package);
    // If the backup fails or is refused, the downloaded package is removed and the error passed on
    // to check_for_updates().
    try {
        maintenance.create_backup(QDir(paths.backups).filePath(pre_update_backup_name(environment.clock())));
    } catch (...) {
        QFile::remove(package);
        throw;
    }
    // Called after the backup and directly before opening, so the check applies to the file as it
    // is at that point.
    service.confirm_package(offer, package);
    if (!environment.open_package(package)) {
        throw UpdateError(
            QStringLiteral(
                "No se ha podido abrir el paquete de actualización %1 con el instalador de paquetes "
                "del sistema.")
                .arg(QDir::toNativeSeparators(package)));
    }
    environment.show_message(
        parent, UpdateMessageKind::Information,
        translate_text(
            QStringLiteral("El paquete de actualización %1 se ha abierto con el instalador de "
                           "paquetes del sistema. Almacenario se cerrará para que pueda instalarse.")
                .arg(QDir::toNativeSeparators(package))));
    environment.quit();
}

void run_check(QWidget* parent, const AppPaths& paths, MaintenanceApi& maintenance, bool silent,
               const UpdateCheckEnvironment& environment) {
    UpdateService service(environment.make_channel(environment.endpoint), environment.endpoint.allowed_hosts,
                          environment.running_version);
    std::optional<UpdateOffer> offer;
    {
        // The inner block ends the busy cursor before a message or question appears. A silent
        // check leaves the cursor alone.
        const BusyCursor busy(!silent);
        offer = service.find_update();
    }
    if (!offer) {
        if (!silent) {
            environment.show_message(parent, UpdateMessageKind::Information,
                                     translate_text(QStringLiteral("Ya tienes la versión más reciente.")));
        }
        return;
    }
    if (!environment.ask(parent, offer_text(*offer))) {
        return;
    }
    install(parent, paths, maintenance, environment, service, *offer);
}

}  // namespace

UpdateCheckEnvironment default_update_check_environment() {
    return {
        .endpoint = shipped_update_endpoint(),
        .running_version = PACKAGE_VERSION,
        .make_channel = &make_update_channel,
        .show_message = &show_update_message,
        .ask = &ask_update_question,
        .open_package =
            [](const QString& package) { return QDesktopServices::openUrl(QUrl::fromLocalFile(package)); },
        .quit = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); },
        .clock = [] { return QDateTime::currentDateTime(); }};
}

void show_update_message(QWidget* parent, UpdateMessageKind kind, const QString& text) {
    QMessageBox box(kind == UpdateMessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    translate_text(UPDATES_TITLE), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool ask_update_question(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, translate_text(UPDATES_TITLE), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

ScopedUpdateCheckEnvironment::ScopedUpdateCheckEnvironment(UpdateCheckEnvironment environment)
    : previous_(replaced_environment()) {
    replaced_environment() = std::move(environment);
}

ScopedUpdateCheckEnvironment::~ScopedUpdateCheckEnvironment() {
    replaced_environment() = previous_;
}

void check_for_updates(QWidget* parent, const AppPaths& paths, MaintenanceApi& maintenance, bool silent) {
    check_for_updates(parent, paths, maintenance, silent, current_environment());
}

void check_for_updates(QWidget* parent, const AppPaths& paths, MaintenanceApi& maintenance, bool silent,
                       const UpdateCheckEnvironment& environment) {
    if (check_running) {
        return;
    }
    check_running = true;
    QString failure;
    try {
        run_check(parent, paths, maintenance, silent, environment);
    } catch (const UpdateCancelled&) {
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Error desconocido.");
    }
    check_running = false;
    if (failure.isEmpty()) {
        return;
    }
    log_warning(QStringLiteral("Actualización: ") + failure);
    if (!silent) {
        environment.show_message(parent, UpdateMessageKind::Warning, translate_text(failure));
    }
}

QTimer* schedule_startup_update_check(QWidget* parent, const AppPaths& paths,
                                      std::shared_ptr<MaintenanceApi> maintenance) {
    const auto settings = open_settings();
    if (!read_setting(*settings, Setting::UpdatesCheckOnStart).toBool() || !maintenance) {
        return nullptr;
    }
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(STARTUP_UPDATE_CHECK_DELAY_MS);
    QPointer<QWidget> owner(parent);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, owner, paths, maintenance] {
        timer->deleteLater();
        check_for_updates(owner.data(), paths, *maintenance, true);
    });
    timer->start();
    return timer;
}

}  // namespace almacenario
