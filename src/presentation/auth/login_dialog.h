#pragma once

#include "application/auth/auth_session.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace almacenario {

class AuthApi;

// Asks for a user name and a password until they are right or the user leaves.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    explicit LoginDialog(AuthApi& auth, QWidget* parent = nullptr);

    // The session of the accepted login; empty while none succeeded.
    const std::optional<AuthSession>& session() const { return session_; }

    // Fills the user name and puts the focus on the password (a repeated login).
    void set_username(const QString& username);

    QLineEdit* username_edit() const { return username_; }
    QLineEdit* password_edit() const { return password_; }
    QPushButton* login_button() const { return login_; }
    QPushButton* quit_button() const { return quit_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attempt_login();

    AuthApi& auth_;
    std::optional<AuthSession> session_;
    QLineEdit* username_;
    QLineEdit* password_;
    QPushButton* login_;
    QPushButton* quit_;
};

}  // namespace almacenario
