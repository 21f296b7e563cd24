/*
 * Runs the login: the typed name and password go to AuthApi::authenticate(), and the dialog closes
 * as accepted only when that returns a session. A rejected login shows the service's message and
 * leaves the dialog open for another try. The caller reads session() after the dialog has been
 * accepted; set_username() prepares it for a repeated login.
 */
#include "presentation/auth/login_dialog.h"

#include "application/auth/auth_api.h"
#include "presentation/theme/theme.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace almacenario {

LoginDialog::LoginDialog(AuthApi& auth, QWidget* parent) : QDialog(parent), auth_(auth) {
    setWindowTitle(QStringLiteral("Iniciar sesión"));
    setModal(true);
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    auto* title = new QLabel(QStringLiteral("ALMACENARIO"), this);
    title->setObjectName(OBJECT_PAGE_TITLE);
    auto* subtitle = new QLabel(QStringLiteral("Identifícate para acceder a la aplicación"), this);
    subtitle->setObjectName(OBJECT_PAGE_SUBTITLE);
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(12);

    auto* form = new QFormLayout();
    username_ = new QLineEdit(this);
    username_->setPlaceholderText(QStringLiteral("Usuario"));
    password_ = new QLineEdit(this);
    password_->setPlaceholderText(QStringLiteral("Contraseña"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Usuario"), username_);
    form->addRow(QStringLiteral("Contraseña"), password_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    login_ = buttons->addButton(QStringLiteral("Entrar"), QDialogButtonBox::AcceptRole);
    quit_ = buttons->addButton(QStringLiteral("Salir"), QDialogButtonBox::RejectRole);
    login_->setObjectName(OBJECT_PRIMARY_BUTTON);
    // Return anywhere in the dialog presses this button, unless eventFilter() takes the key first.
    login_->setDefault(true);
    layout->addSpacing(6);
    layout->addWidget(buttons);

    // The accept role would close the dialog by itself; the login decides.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(login_, &QPushButton::clicked, this, &LoginDialog::attempt_login);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    username_->installEventFilter(this);

    username_->setFocus();
}

void LoginDialog::set_username(const QString& username) {
    username_->setText(username);
    // A password typed for another name must not be sent with this one.
    password_->clear();
    password_->setFocus();
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    // Return in the user name field moves on to the password instead of trying an empty one.
    if (watched == username_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers both the main Return key and the keypad's Enter. Once a password has been typed,
        // the key passes through and reaches the default button, so Return in the name field then
        // logs in.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && password_->text().isEmpty()) {
            password_->setFocus();
            // Reporting the event as handled keeps it from the default button, which would
            // otherwise call attempt_login() with an empty password.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::attempt_login() {
    try {
        session_ = auth_.authenticate(username_->text(), password_->text());
    } catch (const AuthenticationError& error) {
        // The assignment above does not happen when authenticate() throws, so a session from an
        // earlier login would still be there without this reset.
        session_.reset();
        // The user name is kept, so only the password has to be typed again.
        password_->clear();
        QMessageBox::warning(this, QStringLiteral("Inicio de sesión"), error.message());
        password_->setFocus();
        return;
    }
    // The dialog object can outlive its closing, so the password is not left in the field.
    password_->clear();
    accept();
}

}  // namespace almacenario
