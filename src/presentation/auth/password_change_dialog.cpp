/*
 * Asks for the current and the new password and hands both to AuthApi::change_password() for the
 * account given at construction. The dialog closes as accepted only after that call succeeds; each
 * failure shows a message and leaves it open. Whether the current password is right is decided by
 * the service, not here.
 */
#include "presentation/auth/password_change_dialog.h"

#include "application/auth/auth_api.h"
#include "presentation/theme/theme.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Cambiar contraseña");

}  // namespace

ChangePasswordDialog::ChangePasswordDialog(AuthApi& auth, User user, QWidget* parent)
    : QDialog(parent), auth_(auth), user_(std::move(user)) {
    setWindowTitle(QStringLiteral("Cambiar contraseña · %1").arg(user_.username));
    setModal(true);
    setMinimumWidth(440);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    auto* form = new QFormLayout();
    current_ = new QLineEdit(this);
    current_->setEchoMode(QLineEdit::Password);
    new_ = new QLineEdit(this);
    new_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Contraseña actual"), current_);
    form->addRow(QStringLiteral("Contraseña nueva"), new_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    accept_ = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    accept_->setObjectName(OBJECT_PRIMARY_BUTTON);
    accept_->setDefault(true);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    connect(accept_, &QPushButton::clicked, this, &ChangePasswordDialog::change);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    current_->setFocus();
}

// An AuthenticationError is reported as a wrong current password with a fixed text; other
// exceptions show their own message, read as UTF-8. Neither path clears the new password, so it
// need not be typed again.
void ChangePasswordDialog::change() {
    try {
        auth_.change_password(user_.id, current_->text(), new_->text());
    } catch (const AuthenticationError&) {
        QMessageBox::warning(this, TITLE, QStringLiteral("Contraseña actual incorrecta."));
        // With the wrong password selected, the next key typed replaces it.
        current_->selectAll();
        current_->setFocus();
        return;
    } catch (const std::exception& error) {
        QMessageBox::warning(this, TITLE, QString::fromUtf8(error.what()));
        return;
    }
    // The message below blocks until it is dismissed, so both passwords are removed from the
    // fields before it opens.
    current_->clear();
    new_->clear();
    QMessageBox::information(this, TITLE, QStringLiteral("Contraseña cambiada correctamente."));
    accept();
}

}  // namespace almacenario
