#pragma once

// Helpers of the shell's widget tests: one application object, settings kept in a temporary folder,
// and answering the modal dialogs that the code under test opens.

#include "application/auth/auth_service.h"
#include "infrastructure/sqlite/sqlite_auth_gateway.h"
#include "presentation/i18n/language_switch.h"
#include "support/temp_database.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace almacenario::testing {

// Points the user settings store at a fresh temporary folder while it lives.
class IsolatedSettings {
public:
    IsolatedSettings() { use_folder(folder_.path()); }

    static void use_folder(const QString& folder) {
        QSettings::setDefaultFormat(QSettings::NativeFormat);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }
    QString folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

// Back to Spanish texts and Qt's built-in English button texts, as the tests of other widgets expect.
inline void reset_interface_language() {
    apply_language(QStringLiteral("es"), false);
    load_qt_translations(QStringLiteral("en"));
}

// Runs `action` on the next visible modal widget of type W (polling the event loop, which the modal
// dialog under test keeps running). Gives up with a test failure after about five seconds.
// Returns the watcher; deleting it cancels the wait.
template <typename W = QWidget>
QPointer<QTimer> when_modal(std::function<void(W*)> action, QWidget* besides = nullptr) {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, action, besides] {
        QWidget* modal = QApplication::activeModalWidget();
        W* widget = qobject_cast<W*>(modal);
        if (widget != nullptr && modal != besides && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(widget);
            return;
        }
        if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog appeared";
        }
    });
    timer->start(10);
    return timer;
}

struct SeenMessage {
    QString title;
    QString text;
    int count = 0;
};

// Closes the next message box, recording its title and text. `button` picks a standard button;
// NoButton takes the box's escape (or default) button. `then` runs just before the click, so that a
// box the click opens next can be answered too.
inline QPointer<QTimer> close_next_message_box(SeenMessage* seen,
                                               QMessageBox::StandardButton button = QMessageBox::NoButton,
                                               std::function<void()> then = {}) {
    return when_modal<QMessageBox>([seen, button, then](QMessageBox* box) {
        if (seen != nullptr) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            ++seen->count;
        }
        QAbstractButton* target = button != QMessageBox::NoButton ? box->button(button) : nullptr;
        if (target == nullptr) {
            target = box->escapeButton() != nullptr ? box->escapeButton()
                                                    : static_cast<QAbstractButton*>(box->defaultButton());
        }
        if (then) {
            then();
        }
        if (target != nullptr) {
            target->click();
        } else {
            box->reject();
        }
    });
}

// An account service on `database` whose hashes are as cheap as the store allows.
inline std::shared_ptr<AuthService> fast_auth_service(const std::shared_ptr<Database>& database) {
    auto service =
        std::make_shared<AuthService>(std::make_shared<SQLiteAuthGateway>(database),
                                      AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
    service->ensure_defaults();
    return service;
}

}  // namespace almacenario::testing
