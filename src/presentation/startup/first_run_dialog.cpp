/*
 * Shows the one-time welcome dialog, in which the interface language is picked and the
 * administrator's initial password is replaced. run_first_start_if_needed decides from a setting
 * whether the dialog is due. A language click takes effect at once, while confirm checks the typed
 * password, logs in with the initial one, changes it and then marks the first start as done. That
 * order matters: the mark is written last, so a failed password change leaves the dialog due again
 * at the next start.
 */
#include "presentation/startup/first_run_dialog.h"

#include "app/settings.h"
#include "application/auth/auth_api.h"
#include "application/auth/auth_settings.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/startup/headless.h"
#include "presentation/theme/theme.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");
const QString SECURITY_TITLE = QStringLiteral("Seguridad");
// The warning in confirm spells out the same 8, so both have to change together.
constexpr int MINIMUM_PASSWORD_LENGTH = 8;

// Counts code points, not UTF-16 units. Four emoji outside the basic plane have a size() of 8 but
// count as 4 here, so they do not pass as an eight-character password.
qsizetype character_count(const QString& text) {
    return text.toUcs4().size();
}

}  // namespace

// An unknown code or an unreadable image gives an empty icon, and the language button then shows
// just its name.
QIcon _flag_icon(const QString& code) {
    if (native_language_name(code).isEmpty()) {
        return {};
    }
    const QImage image(QStringLiteral(":/flags/%1.png").arg(code), "PNG");
    if (image.isNull()) {
        return {};
    }
    return QIcon(QPixmap::fromImage(image));
}

FirstRunDialog::FirstRunDialog(AuthApi& auth, QWidget* parent) : QDialog(parent), auth_(auth) {
    setWindowTitle(QStringLiteral("Bienvenido a Almacenario"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // The left and right margins return in the strut below: 820 - 28 - 28 leaves 764 for the
    // content. Change one and the other must follow to keep the total width.
    layout->setContentsMargins(28, 24, 28, 20);
    // At least 820 pixels wide, wider when the language buttons need it: a minimum set on the dialog
    // itself would let the layout squeeze them.
    layout->addStrut(820 - 28 - 28);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Selecciona el idioma de Almacenario"), this);
    title->setObjectName(OBJECT_SECTION_TITLE);
    auto* subtitle =
        new QLabel(QStringLiteral("Puedes cambiar el idioma más tarde desde Configuración."), this);
    subtitle->setObjectName(OBJECT_PAGE_SUBTITLE);
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);

    auto* language_row = new QHBoxLayout();
    language_row->setSpacing(8);
    languages_ = new QButtonGroup(this);
    languages_->setExclusive(true);
    for (const InterfaceLanguage& language : interface_languages()) {
        auto* button = new QPushButton(_flag_icon(language.code), language.native_name, this);
        button->setCheckable(true);
        button->setIconSize(QSize(48, 32));
        button->setProperty("languageCode", language.code);
        languages_->addButton(button);
        buttons_[language.code] = button;
        language_row->addWidget(button);
        // The lambda keeps its own copy of the code, so a later click does not depend on the
        // loop's reference.
        connect(button, &QPushButton::clicked, this, [this, code = language.code] { select_language(code); });
    }
    layout->addSpacing(4);
    layout->addLayout(language_row);
    layout->addSpacing(8);

    auto* security = new QGroupBox(QStringLiteral("Seguridad del administrador"), this);
    auto* form = new QFormLayout(security);
    password_ = new QLineEdit(security);
    password_->setEchoMode(QLineEdit::Password);
    password_->setPlaceholderText(QStringLiteral("Nueva contraseña del administrador"));
    repeat_ = new QLineEdit(security);
    repeat_->setEchoMode(QLineEdit::Password);
    repeat_->setPlaceholderText(QStringLiteral("Repite la nueva contraseña"));
    form->addRow(QStringLiteral("Contraseña"), password_);
    form->addRow(QStringLiteral("Repetir contraseña"), repeat_);
    layout->addWidget(security);

    auto* note =
        new QLabel(QStringLiteral("La contraseña inicial se sustituirá antes de permitir el acceso."), this);
    note->setObjectName(OBJECT_PAGE_SUBTITLE);
    note->setWordWrap(true);
    layout->addWidget(note);

    // "Continuar" is not a standard button: Qt would put its own "OK" back at every language change.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    continue_ = buttons->addButton(QStringLiteral("Continuar"), QDialogButtonBox::AcceptRole);
    continue_->setObjectName(OBJECT_PRIMARY_BUTTON);
    continue_->setDefault(true);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    cancel_->setIcon(QIcon());  // like "Continuar", which has none
    layout->addSpacing(4);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FirstRunDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Runs after the buttons exist, because select_language looks one up to check it. The language
    // recorded by the installer is thus applied and marked before the user touches anything.
    select_language(language_for_installer_word(read_setting(Setting::InstallLanguage).toString()));
    password_->setFocus();
}

// Null for a code without a button, so callers have to test the result.
QAbstractButton* FirstRunDialog::language_button(const QString& code) const {
    const auto found = buttons_.find(code);
    return found == buttons_.end() ? nullptr : found->second;
}

void FirstRunDialog::select_language(const QString& code) {
    // Keeps the code that apply_language returns, which need not be the one asked for, so the
    // checked button and the saved setting follow the language in use. setChecked does not emit
    // clicked, so marking the button does not come back into this method.
    language_ = apply_language(normalize_language(code), true);
    if (QAbstractButton* button = language_button(language_)) {
        button->setChecked(true);
    }
}

// The fresh-start value "0" is what keeps run_first_start_if_needed from opening the dialog again.
// sync writes the values out now; without it status() could still report no error for a write that
// fails later.
bool FirstRunDialog::save_completion() {
    auto settings = open_settings();
    write_setting(*settings, Setting::InstallFreshStart, QStringLiteral("0"));
    write_setting(*settings, Setting::SetupFirstRunCompleted, true);
    write_setting(*settings, Setting::UiLanguage, language_);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void FirstRunDialog::confirm() {
    const QString password = password_->text();
    // Both checks on the typed text come before any call to the authentication service, so a
    // typing mistake changes nothing and the dialog stays open.
    if (character_count(password) < MINIMUM_PASSWORD_LENGTH) {
        QMessageBox::warning(this, SECURITY_TITLE,
                             QStringLiteral("La contraseña debe tener al menos 8 caracteres."));
        password_->setFocus();
        return;
    }
    if (password != repeat_->text()) {
        QMessageBox::warning(this, SECURITY_TITLE, QStringLiteral("Las contraseñas no coinciden."));
        repeat_->selectAll();
        repeat_->setFocus();
        return;
    }

    // Used twice: to open the account, and as the current password that change_password asks for.
    const QString initial = bootstrap_admin_password();
    std::optional<AuthSession> session;
    try {
        session = auth_.authenticate(BOOTSTRAP_ADMIN_USERNAME, initial);
    } catch (const AuthenticationError&) {
        // The initial password no longer opens the account: this installation runs over data whose
        // administrator already chose a password. Asking again at every start would lock the program,
        // so the first start counts as done and the existing password stays.
        if (!save_completion()) {
            QMessageBox::critical(this, APP_TITLE, QStringLiteral("No se han podido guardar los ajustes."));
            return;
        }
        QMessageBox::information(
            this, APP_TITLE,
            QStringLiteral("La cuenta del administrador ya tiene una contraseña propia y se "
                           "conserva. Inicia sesión con ella."));
        accept();
        return;
    } catch (const std::exception&) {
        QMessageBox::critical(this, APP_TITLE,
                              QStringLiteral("No se ha podido inicializar la cuenta del administrador."));
        return;
    }

    try {
        // The session supplies the user id, so this can only follow a successful login. On an
        // error the settings stay as they were and the message is shown over the open dialog.
        auth_.change_password(session->user_id, initial, password);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, APP_TITLE, QString::fromUtf8(error.what()));
        return;
    }
    if (!save_completion()) {
        QMessageBox::critical(this, APP_TITLE, QStringLiteral("No se han podido guardar los ajustes."));
        return;
    }
    // The typed passwords are removed from the fields once they are no longer needed; on the
    // failure paths above they stay for another attempt.
    password_->clear();
    repeat_->clear();
    accept();
}

// True means that start-up may go on, whether the dialog was completed or not needed; false means
// the user left it. Without a screen the dialog is skipped, since exec would wait for a person.
// The setting is trimmed before the comparison, so " 1 " opens the dialog and "0" does not.
bool run_first_start_if_needed(AuthApi& auth, QWidget* parent) {
    if (headless_platform()) {
        return true;
    }
    if (read_setting(Setting::InstallFreshStart).toString().trimmed() !=
        QLatin1String("1")) {
        return true;
    }
    FirstRunDialog dialog(auth, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace almacenario
