#pragma once

#include "app/installer_request.h"

#include <QDialog>
#include <QIcon>
#include <QString>
#include <map>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace almacenario {

class AuthApi;

// The flag of an interface language, 96 × 64; an empty icon for an unknown code or an unreadable image.
QIcon _flag_icon(const QString& code);

// Shown once when an installer asks for it: the interface language and the administrator's own
// password, which replaces the shipped initial one before anyone can log in.
class FirstRunDialog : public QDialog {
    Q_OBJECT

public:
    explicit FirstRunDialog(AuthApi& auth, QWidget* parent = nullptr);

    // Switches the interface to `code` (normalised) at once and saves the choice.
    void select_language(const QString& code);
    const QString& selected_language() const { return language_; }

    QAbstractButton* language_button(const QString& code) const;
    QLineEdit* password_edit() const { return password_; }
    QLineEdit* repeat_edit() const { return repeat_; }
    QPushButton* continue_button() const { return continue_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void confirm();
    // Writes what marks the first start as done; false when the settings store refused it.
    bool save_completion();

    AuthApi& auth_;
    QString language_;
    QButtonGroup* languages_;
    std::map<QString, QAbstractButton*> buttons_;
    QLineEdit* password_;
    QLineEdit* repeat_;
    QPushButton* continue_;
    QPushButton* cancel_;
};

// True when start-up may go on, false when the user left the first-start dialog. The dialog appears
// only when install/fresh_start is "1" and there is a screen to show it on.
bool run_first_start_if_needed(AuthApi& auth, QWidget* parent = nullptr);

}  // namespace almacenario
