/*
 * Drives the first-start dialog as a user would, by filling its fields and clicking its buttons,
 * and then checks what it left behind. The outcome is read from two places outside the dialog: the
 * stored settings, and the authentication service, which is asked whether a given password still
 * opens the administrator account. Fixture tests start with the installer's request stored as "1"
 * over isolated settings and a temporary database. Message boxes and modal dialogs block their
 * caller, so whatever answers them has to be armed before the click or call that opens them. Flag
 * images, the mapping of installer words to language codes, and the decision to show the dialog
 * are covered too.
 */
#include "presentation/startup/first_run_dialog.h"
#include "shell_test_support.h"

#include "app/settings.h"
#include "application/auth/auth_settings.h"
#include "presentation/i18n/language_switch.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace almacenario {
namespace {

using testing::close_next_message_box;
using testing::SeenMessage;

// Tries a real login, so the answer comes from the stored credentials and not from dialog state.
// Only AuthenticationError counts as a refusal; another exception, such as a database failure,
// escapes and fails the test instead of passing for a wrong password.
bool password_opens(AuthApi& auth, const QString& password) {
    try {
        auth.authenticate(BOOTSTRAP_ADMIN_USERNAME, password);
        return true;
    } catch (const AuthenticationError&) {
        return false;
    }
}

// Opens the settings anew on each call, so a check sees what was stored and not a value remembered
// by the dialog. A missing key gives an invalid QVariant, whose toString() is empty.
QVariant stored(const QString& key) {
    return open_settings()->value(key);
}

void store(const QString& key, const QVariant& value) {
    auto settings = open_settings();
    settings->setValue(key, value);
    // Writes the value out now, so that settings objects opened later by the dialog or by stored()
    // find it.
    settings->sync();
}

// Sets an environment variable for the test and restores it afterwards.
class ScopedEnvironment {
public:
    // The name is kept as a bare pointer, so it must outlive the object; string literals do. The
    // old value is read in the initialiser list, before the body overwrites it.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        // An unset variable and one set to an empty value both read back as an empty QByteArray.
        // The flag tells them apart, so an unset variable is removed again and not left behind
        // empty.
        if (had_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_;
    QByteArray previous_;
};

// Members are destroyed in reverse order: the service goes before the database it was built on,
// and the isolated settings go last.
class FirstRunDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        auth_ = testing::fast_auth_service(database_.shared());
        // Puts the installer's request in place. Tests that expect "1" at the end are checking
        // that the dialog left this value alone, and those that expect "0" that it was replaced.
        store(setting_key(Setting::InstallFreshStart), QStringLiteral("1"));
    }
    void TearDown() override { testing::reset_interface_language(); }

    // Fills both fields and presses "Continuar", answering the message box it may show.
    SeenMessage confirm(FirstRunDialog& dialog, const QString& password, const QString& repeat) {
        dialog.password_edit()->setText(password);
        dialog.repeat_edit()->setText(repeat);
        SeenMessage seen;
        // Armed before the click because the box runs its own event loop inside click(), which
        // returns only once the box is closed. The QPointer becomes null if the timer has already
        // been destroyed, and deleting null does nothing. The watcher was also given the address
        // of the local result, another reason not to let it outlive this call.
        QPointer<QTimer> watcher = close_next_message_box(&seen);
        dialog.continue_button()->click();
        delete watcher;  // nothing was shown: it must not catch a later box
        return seen;
    }

    testing::IsolatedSettings settings_;
    testing::TempDatabase database_;
    std::shared_ptr<AuthService> auth_;
};

// Column 48 is the middle of the 96 pixel image. Rows 4 and 60 lie equally far from the middle row
// 32, so the Spanish flag must match at top and bottom and differ between them. An unknown or
// empty code gives a null icon.
TEST(FlagIcon, EveryLanguageHasItsFlagAndUnknownCodesNone) {
    testing::test_application();
    for (const InterfaceLanguage& language : interface_languages()) {
        const QImage image(QStringLiteral(":/flags/%1.png").arg(language.code));
        ASSERT_FALSE(image.isNull()) << language.code.toStdString();
        EXPECT_EQ(image.size(), QSize(96, 64));
        EXPECT_FALSE(_flag_icon(language.code).isNull());
    }
    EXPECT_TRUE(_flag_icon(QStringLiteral("xx")).isNull());
    EXPECT_TRUE(_flag_icon(QString()).isNull());
    // Spain: red, yellow, red bands.
    const QImage spain(QStringLiteral(":/flags/es.png"));
    EXPECT_EQ(spain.pixelColor(48, 4), spain.pixelColor(48, 60));
    EXPECT_NE(spain.pixelColor(48, 4), spain.pixelColor(48, 32));
}

// Case and surrounding spaces don't matter: "POLISH" gives "pl" and "German " gives "de". A word
// without a translation, or none at all, falls back to "es".
TEST(InstallerLanguage, WordsSelectTheirCodes) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("spanish"), QStringLiteral("es")},
        {QStringLiteral("English"), QStringLiteral("en")},
        {QStringLiteral("french"), QStringLiteral("fr")},
        {QStringLiteral("portuguese"), QStringLiteral("pt")},
        {QStringLiteral("German "), QStringLiteral("de")},
        {QStringLiteral(" italian"), QStringLiteral("it")},
        {QStringLiteral("POLISH"), QStringLiteral("pl")},
        {QStringLiteral("klingon"), QStringLiteral("es")},
        {QString(), QStringLiteral("es")},
    };
    for (const auto& [word, code] : cases) {
        EXPECT_EQ(language_for_installer_word(word), code) << word.toStdString();
    }
}

// Building the dialog is enough to select and save the language: it is neither shown nor clicked
// here, yet UiLanguage already holds "de". The trailing space in the stored word checks that the
// raw installer value is normalised on the way.
TEST_F(FirstRunDialogTest, OpensWithTheInstallerLanguageSelectedAndSaved) {
    store(setting_key(Setting::InstallLanguage), QStringLiteral("German "));
    FirstRunDialog dialog(*auth_);
    EXPECT_EQ(dialog.selected_language(), QStringLiteral("de"));
    EXPECT_TRUE(dialog.language_button(QStringLiteral("de"))->isChecked());
    EXPECT_FALSE(dialog.language_button(QStringLiteral("es"))->isChecked());
    EXPECT_EQ(stored(setting_key(Setting::UiLanguage)).toString(), QStringLiteral("de"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bienvenido a Almacenario"));
    EXPECT_GE(dialog.minimumSizeHint().width(), 820);
    EXPECT_EQ(dialog.continue_button()->text(), QStringLiteral("Continuar"));
    // Qt's own buttons follow the language; the dialog's own text stays for the translation manager.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(dialog.cancel_button()->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog.continue_button()->text(), QStringLiteral("Continuar"));
}

// Both refusals use the same dialog, which shows that the first one leaves it usable. Seven equal
// characters can only fail the length rule; eight against eight with a different last character
// can only fail the comparison.
TEST_F(FirstRunDialogTest, ShortOrMismatchedPasswordsAreRefusedAndNothingChanges) {
    FirstRunDialog dialog(*auth_);
    dialog.show();

    const SeenMessage short_one = confirm(dialog, QStringLiteral("1234567"), QStringLiteral("1234567"));
    EXPECT_EQ(short_one.title, QStringLiteral("Seguridad"));
    EXPECT_EQ(short_one.text, QStringLiteral("La contraseña debe tener al menos 8 caracteres."));

    // Eight characters in the first field pass the length rule and reach the comparison.
    const SeenMessage mismatch = confirm(dialog, QStringLiteral("12345678"), QStringLiteral("12345679"));
    EXPECT_EQ(mismatch.title, QStringLiteral("Seguridad"));
    EXPECT_EQ(mismatch.text, QStringLiteral("Las contraseñas no coinciden."));

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // A refusal must leave the request pending and the initial password working, so that a later
    // start can ask again.
    EXPECT_EQ(stored(setting_key(Setting::InstallFreshStart)).toString(), QStringLiteral("1"));
    EXPECT_TRUE(password_opens(*auth_, bootstrap_admin_password()));
}

// The password has exactly eight characters, the minimum, but ten bytes in UTF-8 because ñ and ú
// take two each. It then has to work in a login, so the accented letters must survive the way from
// the field to the stored credentials.
TEST_F(FirstRunDialogTest, ContinuingReplacesTheInitialPasswordAndMarksTheStartDone) {
    FirstRunDialog dialog(*auth_);
    dialog.show();
    dialog.language_button(QStringLiteral("it"))->click();

    const SeenMessage seen = confirm(dialog, QStringLiteral("ñandú-12"), QStringLiteral("ñandú-12"));
    // No box may appear on success; if one does, its text is printed with the failure.
    EXPECT_EQ(seen.count, 0) << seen.text.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    EXPECT_EQ(stored(setting_key(Setting::InstallFreshStart)).toString(), QStringLiteral("0"));
    EXPECT_TRUE(read_setting(Setting::SetupFirstRunCompleted).toBool());
    EXPECT_EQ(stored(setting_key(Setting::UiLanguage)).toString(), QStringLiteral("it"));
    EXPECT_TRUE(password_opens(*auth_, QStringLiteral("ñandú-12")));
    EXPECT_FALSE(password_opens(*auth_, bootstrap_admin_password()));
}

// With 129 equal characters in both fields the length minimum and the comparison are met, and the
// text is one over the limit of 128 named in the message. The title differs from the "Seguridad"
// of the two earlier refusals.
TEST_F(FirstRunDialogTest, ServiceRefusalOfTheNewPasswordKeepsTheDialogOpen) {
    FirstRunDialog dialog(*auth_);
    dialog.show();
    const QString too_long(129, QLatin1Char('x'));
    const SeenMessage seen = confirm(dialog, too_long, too_long);
    EXPECT_EQ(seen.title, QStringLiteral("Almacenario"));
    EXPECT_EQ(seen.text, QStringLiteral("La contraseña no puede superar 128 caracteres."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(stored(setting_key(Setting::InstallFreshStart)).toString(), QStringLiteral("1"));
}

// The password is changed before the dialog exists, so the initial one no longer opens the
// account. Continuing shows one message and still accepts: the request is cleared and the language
// kept, while the password typed in the dialog is dropped.
TEST_F(FirstRunDialogTest, OverDataWhoseAdministratorHasAPasswordTheStartCountsAsDone) {
    // A reinstall: the account already has its own password, which must stay.
    auth_->change_password(auth_->authenticate(BOOTSTRAP_ADMIN_USERNAME, bootstrap_admin_password()).user_id,
                           bootstrap_admin_password(), QStringLiteral("propia-123"));
    FirstRunDialog dialog(*auth_);
    dialog.show();
    dialog.language_button(QStringLiteral("fr"))->click();

    const SeenMessage seen = confirm(dialog, QStringLiteral("otra-1234"), QStringLiteral("otra-1234"));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(setting_key(Setting::InstallFreshStart)).toString(), QStringLiteral("0"));
    EXPECT_EQ(stored(setting_key(Setting::UiLanguage)).toString(), QStringLiteral("fr"));
    EXPECT_TRUE(password_opens(*auth_, QStringLiteral("propia-123")));
    EXPECT_FALSE(password_opens(*auth_, QStringLiteral("otra-1234")));
}

// The dialog is built while the settings can still be written, because its constructor already
// saves a language. Only then is the folder redirected, so the failure is met on pressing the
// button.
TEST_F(FirstRunDialogTest, SettingsThatCannotBeWrittenKeepTheDialogOpen) {
    FirstRunDialog dialog(*auth_);
    dialog.show();
    // A regular file where the settings folder should be: nothing can be stored below it.
    QFile blocker(settings_.folder() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testing::IsolatedSettings::use_folder(blocker.fileName());

    const SeenMessage seen = confirm(dialog, QStringLiteral("segura-123"), QStringLiteral("segura-123"));
    EXPECT_EQ(seen.text, QStringLiteral("No se han podido guardar los ajustes."));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// The language is stored on the click itself, and cancelling doesn't take it back. The request
// stays at "1" and the initial password stays valid.
TEST_F(FirstRunDialogTest, CancellingAfterChoosingPolskiKeepsTheLanguageAndTheRequest) {
    FirstRunDialog dialog(*auth_);
    dialog.show();
    dialog.language_button(QStringLiteral("pl"))->click();
    EXPECT_TRUE(dialog.language_button(QStringLiteral("pl"))->isChecked());
    EXPECT_FALSE(dialog.language_button(QStringLiteral("es"))->isChecked());
    dialog.cancel_button()->click();

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(stored(setting_key(Setting::UiLanguage)).toString(), QStringLiteral("pl"));
    EXPECT_EQ(stored(setting_key(Setting::InstallFreshStart)).toString(), QStringLiteral("1"));
    EXPECT_TRUE(password_opens(*auth_, bootstrap_admin_password()));
}

// The return value is true when no dialog is needed and false when the user cancels it. The
// request from SetUp is still "1" during the headless check, so only the platform name can
// suppress the dialog there; " OffScreen " also shows that case and spaces are ignored. The inner
// block restores the variable before the second value is set.
TEST_F(FirstRunDialogTest, TheDialogAppearsOnlyOnAnInstallerRequestWithAScreen) {
    {
        // Headless: never a dialog, whatever the installer asked for.
        ScopedEnvironment platform("QT_QPA_PLATFORM", " OffScreen ");
        EXPECT_TRUE(run_first_start_if_needed(*auth_));
    }
    ScopedEnvironment platform("QT_QPA_PLATFORM",
                               "xcb");  // only what the program reads; Qt keeps its platform
    // The invalid QVariant stands for a missing key and is turned into a removal below. "yes"
    // shows that only the value 1 counts as a request, not just some non-empty text.
    for (const QVariant& value :
         {QVariant(), QVariant(QStringLiteral("0")), QVariant(QStringLiteral("yes"))}) {
        auto settings = open_settings();
        if (value.isValid()) {
            settings->setValue(setting_key(Setting::InstallFreshStart), value);
        } else {
            settings->remove(setting_key(Setting::InstallFreshStart));
        }
        settings->sync();
        EXPECT_TRUE(run_first_start_if_needed(*auth_)) << value.toString().toStdString();
    }

    // The spaces around the 1 must not hide the request.
    store(setting_key(Setting::InstallFreshStart), QStringLiteral(" 1 "));
    bool shown = false;
    // Registered before the call because run_first_start_if_needed returns only after the dialog
    // has closed. The flag proves that the false result came from a cancelled dialog.
    testing::when_modal<FirstRunDialog>([&](FirstRunDialog* dialog) {
        shown = true;
        dialog->cancel_button()->click();
    });
    EXPECT_FALSE(run_first_start_if_needed(*auth_));
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace almacenario
