/*
 * A modal dialog that takes one account and reports the outcome through the usual QDialog result.
 * The AuthApi is held by reference and has to outlive it.
 */
#pragma once

#include "application/auth/auth_records.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace almacenario {

class AuthApi;

// Replaces the password of one account; the current password is the proof.
class ChangePasswordDialog : public QDialog {
    Q_OBJECT

public:
    ChangePasswordDialog(AuthApi& auth, User user, QWidget* parent = nullptr);

    QLineEdit* current_password_edit() const { return current_; }
    QLineEdit* new_password_edit() const { return new_; }
    QPushButton* accept_button() const { return accept_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void change();

    AuthApi& auth_;
    // Own copy, so the caller may reload its user list while the dialog is open.
    User user_;
    QLineEdit* current_;
    QLineEdit* new_;
    QPushButton* accept_;
    QPushButton* cancel_;
};

}  // namespace almacenario
