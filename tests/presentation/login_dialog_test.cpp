/*
 * Drives the login, password-change and user-administration dialogs through their own widgets,
 * against a real auth service on a temporary database, then checks messages, dialog results and
 * stored accounts. A click that opens a message box returns only after the box is closed, so the
 * tests arm close_next_message_box first and read the captured title and text afterwards. The
 * login tests share one database and account through static members. The other two fixtures build
 * a new database for each test, since their tests change passwords, roles and accounts. What was
 * stored is confirmed by logging in with it or by listing the users again.
 */
#include "presentation/auth/login_dialog.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/auth/user_management_dialog.h"
#include "shell_test_support.h"

#include "application/auth/auth_settings.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace almacenario {
namespace {

using testing::close_next_message_box;
using testing::SeenMessage;

// Accounts are created with role ids while the tests speak of role names, so this walks the role
// list under a system session and compares names. An unknown name records a failure and yields 0,
// and the caller goes on with that id.
Id role_id(AuthApi& auth, const QString& name) {
    for (const Role& role : auth.list_roles(auth.system_session(SystemSessionPurpose::SmokeTest))) {
        if (role.name == name) {
            return role.id;
        }
    }
    // FAIL() would return without a value, which cannot compile in a function that returns Id,
    // hence the non-fatal macro and an explicit return.
    ADD_FAILURE() << "no role " << name.toStdString();
    return 0;
}

// A stored password cannot be compared with plain text, so a login attempt serves as the probe.
// Only AuthenticationError counts as "no"; another exception passes through and fails the test
// instead of looking like a wrong password.
bool password_opens(AuthApi& auth, const QString& username, const QString& password) {
    try {
        auth.authenticate(username, password);
        return true;
    } catch (const AuthenticationError&) {
        return false;
    }
}

// One database and one ordinary account for every login test: hashing is the slow part.
class LoginDialogTest : public ::testing::Test {
protected:
    // Runs once before the first login test. The application comes first because widgets cannot
    // exist without it, then the database, then the service that works on it.
    static void SetUpTestSuite() {
        testing::test_application();
        database_ = new testing::TempDatabase();
        auth_ = testing::fast_auth_service(database_->shared());
        const AuthSession system = auth_->system_session(SystemSessionPurpose::SmokeTest);
        // The returned user is kept so that a test can compare the id in a session with the id
        // given at creation.
        ana_ = auth_->create_user(system, {.username = QStringLiteral("ana"),
                                           .display_name = QStringLiteral("Ana Ruiz"),
                                           .password = QStringLiteral("clave-ana-1"),
                                           .role_ids = {role_id(*auth_, QStringLiteral("Gestor"))}});
    }
    // The service goes before the database it was built on. Without the explicit reset the static
    // pointer would hold it until the program ends, long after the database was deleted.
    static void TearDownTestSuite() {
        auth_.reset();
        delete database_;
    }

    // Static because SetUpTestSuite is static and the values must outlive the single test objects.
    // The raw pointer leaves the moment of deletion to TearDownTestSuite.
    static inline testing::TempDatabase* database_ = nullptr;
    static inline std::shared_ptr<AuthService> auth_;
    static inline User ana_;
};

TEST_F(LoginDialogTest, CorrectCredentialsAcceptWithTheSession) {
    LoginDialog dialog(*auth_);
    dialog.show();
    // The blanks around the name are deliberate: "  ana " has to log in as "ana", and the session
    // checked below carries the stored spelling.
    dialog.username_edit()->setText(QStringLiteral("  ana "));
    dialog.password_edit()->setText(QStringLiteral("clave-ana-1"));
    // click() runs the connected code before it returns, and the dialog was opened with show()
    // instead of exec(), so the result can be read on the next line without an event loop.
    dialog.login_button()->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // ASSERT stops the test here, because reading through an empty optional in the lines below
    // would be undefined.
    ASSERT_TRUE(dialog.session().has_value());
    EXPECT_EQ(dialog.session()->username, QStringLiteral("ana"));
    EXPECT_EQ(dialog.session()->display_name, QStringLiteral("Ana Ruiz"));
    EXPECT_FALSE(dialog.session()->must_change_password);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Iniciar sesión"));
}

TEST_F(LoginDialogTest, WrongPasswordWarnsEmptiesOnlyThePasswordAndStaysOpen) {
    LoginDialog dialog(*auth_);
    dialog.show();
    dialog.activateWindow();
    // Activation arrives asynchronously and a widget gets real keyboard focus only in an active
    // window, so the focus check below has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.username_edit()->setText(QStringLiteral("ana"));
    // The second round starts from what the first refusal left behind, so it also shows that the
    // dialog is still usable after an error.
    for (int attempt = 0; attempt < 2; ++attempt) {  // no limit on attempts
        dialog.password_edit()->setText(QStringLiteral("incorrecta"));
        SeenMessage seen;
        close_next_message_box(&seen);
        dialog.login_button()->click();

        EXPECT_EQ(seen.title, QStringLiteral("Inicio de sesión"));
        EXPECT_EQ(seen.text, QStringLiteral("Usuario o contraseña incorrectos."));
        // Together with the focus check this fixes what the user meets after a refusal: the name
        // stays, the password is gone, and the cursor waits where it must be typed again.
        EXPECT_TRUE(dialog.password_edit()->text().isEmpty());
        EXPECT_EQ(dialog.username_edit()->text(), QStringLiteral("ana"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.session().has_value());
        EXPECT_EQ(dialog.focusWidget(), dialog.password_edit());
    }
}

TEST_F(LoginDialogTest, ReturnInThePasswordFieldLogsInLikeEntrar) {
    LoginDialog dialog(*auth_);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.username_edit()->setText(QStringLiteral("ana"));
    // Return with an empty password only moves on to the password field.
    dialog.username_edit()->setFocus();
    QTest::keyClick(dialog.username_edit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.password_edit());

    dialog.password_edit()->setText(QStringLiteral("clave-ana-1"));
    // The same key as before, but now both fields are filled and the focus is on the password, so
    // it must log in and not just move on.
    QTest::keyClick(dialog.password_edit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.session().has_value());
    // Compares with the id from SetUpTestSuite, which proves the session belongs to that account
    // and not merely to a similar name.
    EXPECT_EQ(dialog.session()->user_id, ana_.id);
}

TEST_F(LoginDialogTest, SalirRejectsWithoutSession) {
    LoginDialog dialog(*auth_);
    dialog.show();
    // Both fields hold valid credentials on purpose: leaving must reject even when a login would
    // have succeeded.
    dialog.username_edit()->setText(QStringLiteral("ana"));
    dialog.password_edit()->setText(QStringLiteral("clave-ana-1"));
    dialog.quit_button()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.session().has_value());
}

TEST_F(LoginDialogTest, TheInitialPasswordGivesASessionThatMustChangeIt) {
    LoginDialog dialog(*auth_);
    dialog.show();
    // No fixture creates this account; it is already there once the service runs on a new
    // database. Its session carries must_change_password, while the one for "ana" above does not.
    dialog.username_edit()->setText(QStringLiteral("admin"));
    dialog.password_edit()->setText(bootstrap_admin_password());
    dialog.login_button()->click();
    ASSERT_TRUE(dialog.session().has_value());
    EXPECT_TRUE(dialog.session()->must_change_password);
}

// ---- password change ----

class ChangePasswordDialogTest : public ::testing::Test {
protected:
    // Built anew for every test, because a successful change replaces the stored password and the
    // next test would no longer get in with "antigua-1".
    void SetUp() override {
        testing::test_application();
        auth_ = testing::fast_auth_service(database_.shared());
        const AuthSession system = auth_->system_session(SystemSessionPurpose::SmokeTest);
        user_ = auth_->create_user(system, {.username = QStringLiteral("luis"),
                                            .display_name = QStringLiteral("Luis"),
                                            .password = QStringLiteral("antigua-1"),
                                            .role_ids = {role_id(*auth_, QStringLiteral("Consulta"))}});
    }

    // Declared before auth_ so that it is destroyed after it: members go in reverse order, and the
    // service must not outlive its database.
    testing::TempDatabase database_;
    std::shared_ptr<AuthService> auth_;
    User user_;
};

TEST_F(ChangePasswordDialogTest, RefusalsKeepTheDialogOpenAndSuccessCloses) {
    ChangePasswordDialog dialog(*auth_, user_);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Cambiar contraseña · luis"));

    struct Case {
        QString current;
        QString replacement;
        QString message;
    };
    // Each row breaks one rule and keeps the other, so the message tells which check refused. The
    // first pairs a wrong current password with a good new one; the second has the right current
    // password, but "corta" has 5 characters where 6 are needed.
    const std::vector<Case> refusals = {
        {QStringLiteral("equivocada"), QStringLiteral("nueva-clave-1"),
         QStringLiteral("Contraseña actual incorrecta.")},
        {QStringLiteral("antigua-1"), QStringLiteral("corta"),
         QStringLiteral("La contraseña debe tener al menos 6 caracteres.")},
    };
    for (const Case& refusal : refusals) {
        dialog.current_password_edit()->setText(refusal.current);
        dialog.new_password_edit()->setText(refusal.replacement);
        SeenMessage seen;
        close_next_message_box(&seen);
        dialog.accept_button()->click();
        EXPECT_EQ(seen.title, QStringLiteral("Cambiar contraseña"));
        EXPECT_EQ(seen.text, refusal.message) << refusal.current.toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    // The old password still opens the account, so neither refusal wrote anything.
    EXPECT_TRUE(password_opens(*auth_, QStringLiteral("luis"), QStringLiteral("antigua-1")));

    dialog.current_password_edit()->setText(QStringLiteral("antigua-1"));
    dialog.new_password_edit()->setText(QStringLiteral("nueva-clave-1"));
    SeenMessage done;
    // Success is reported in a message box too, so it needs a closer just like the refusals.
    close_next_message_box(&done);
    dialog.accept_button()->click();
    EXPECT_EQ(done.text, QStringLiteral("Contraseña cambiada correctamente."));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(password_opens(*auth_, QStringLiteral("luis"), QStringLiteral("nueva-clave-1")));
}

// ---- user administration ----

class UserManagementDialogTest : public ChangePasswordDialogTest {
protected:
    // Logs in as a stored account instead of taking the system session, so that there is an own
    // account whose deletion can be refused. Works only after SetUp has created that account.
    AuthSession admin() {
        return auth_->authenticate(QStringLiteral("luis-admin"), QStringLiteral("admin-clave-1"));
    }

    // The base SetUp has to run first, as it creates auth_. Afterwards the database holds three
    // accounts, admin, luis and luis-admin, and the user counts in the tests below start from that
    // number.
    void SetUp() override {
        ChangePasswordDialogTest::SetUp();
        auth_->create_user(auth_->system_session(SystemSessionPurpose::SmokeTest),
                           {.username = QStringLiteral("luis-admin"),
                            .display_name = QStringLiteral("Luis Admin"),
                            .password = QStringLiteral("admin-clave-1"),
                            .role_ids = {role_id(*auth_, QStringLiteral("Administrador"))}});
    }

    // Finds the box by its visible text. The result is null for an unknown role and the callers
    // use it unchecked, so pass only names of roles that exist.
    static QCheckBox* role_check(UserManagementDialog& dialog, const QString& name) {
        for (QCheckBox* check : dialog.role_checks()) {
            if (check->text() == name) {
                return check;
            }
        }
        return nullptr;
    }
    // Reads the texts from the model in row order, so comparing the whole list checks wording and
    // sorting at once.
    static QStringList entries(UserManagementDialog& dialog) {
        QStringList texts;
        const QAbstractItemModel& list = *dialog.user_list()->model();
        for (int row = 0; row < list.rowCount(); ++row) {
            texts << list.index(row, 0).data().toString();
        }
        return texts;
    }
    // The separator is part of the match because one name can begin another: "luis · " fits "luis
    // · Consulta" but not "luis-admin · Administrador". Returns -1 when the user is not listed,
    // which the deletion test relies on.
    static int row_of(UserManagementDialog& dialog, const QString& username) {
        const QStringList texts = entries(dialog);
        for (int row = 0; row < texts.size(); ++row) {
            if (texts[row].startsWith(username + QStringLiteral(" · "))) {
                return row;
            }
        }
        return -1;
    }
    // Makes a row current as a click on it does.
    static void select_row(UserManagementDialog& dialog, int row) {
        dialog.user_list()->setCurrentIndex(dialog.user_list()->model()->index(row, 0));
    }
    // Asks for the selected rows and not for the current index, so a row that is current without
    // being selected does not count. -1 means nothing is selected.
    static int current_row(UserManagementDialog& dialog) {
        const QModelIndexList rows = dialog.user_list()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
};

TEST_F(UserManagementDialogTest, ASessionWithoutUserAdministrationCannotOpenIt) {
    const AuthSession reader = auth_->authenticate(QStringLiteral("luis"), QStringLiteral("antigua-1"));
    try {
        // The account "luis" has only the role Consulta, so the constructor itself has to throw;
        // the FAIL below is reached only when it returns normally.
        UserManagementDialog dialog(*auth_, reader);
        FAIL() << "opened without security.users";
    } catch (const PermissionDeniedError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No tienes permisos para administrar usuarios."));
    }
}

TEST_F(UserManagementDialogTest, ListsUsersByNameWithRolesAndInactiveMark) {
    const AuthSession actor = admin();
    // front() just gives the variable a starting value; the loop then picks the account by its
    // username.
    User luis = auth_->list_users(actor).front();
    for (const User& user : auth_->list_users(actor)) {
        if (user.username == QStringLiteral("luis")) {
            luis = user;
        }
    }
    // The other fields repeat what the account already has, so being inactive is the one
    // difference the list can show.
    auth_->update_user(actor, luis.id,
                       {.username = luis.username,
                        .display_name = luis.display_name,
                        .active = false,
                        .role_ids = {role_id(*auth_, QStringLiteral("Consulta"))}});

    // Created after the update, so the first filling of its list already has to carry the inactive
    // mark.
    UserManagementDialog dialog(*auth_, actor);
    EXPECT_EQ(entries(dialog), (QStringList{QStringLiteral("admin · Administrador"),
                                            QStringLiteral("luis · Consulta · INACTIVO"),
                                            QStringLiteral("luis-admin · Administrador")}));
    // ASSERT protects front() on the next line from an empty list.
    ASSERT_EQ(dialog.role_checks().size(), 4u);
    EXPECT_FALSE(dialog.role_checks().front()->toolTip().isEmpty());
    EXPECT_FALSE(dialog.selected_user_id().has_value());
    EXPECT_TRUE(dialog.password_edit()->isEnabled());
}

TEST_F(UserManagementDialogTest, CreatingNeedsARoleAndAlwaysCreatesAnActiveUser) {
    const AuthSession actor = admin();
    UserManagementDialog dialog(*auth_, actor);
    dialog.username_edit()->setText(QStringLiteral("marta"));
    dialog.display_name_edit()->setText(QStringLiteral("Marta"));
    dialog.password_edit()->setText(QStringLiteral("marta-clave"));
    // Cleared on purpose: a new account has to come out active all the same, which the entry
    // without INACTIVO and the checked box below confirm.
    dialog.active_check()->setChecked(false);

    SeenMessage refused;
    close_next_message_box(&refused);
    dialog.save_button()->click();
    EXPECT_EQ(refused.title, QStringLiteral("Usuarios y roles"));
    EXPECT_EQ(refused.text, QStringLiteral("Asigna al menos un rol al usuario."));
    // Still the three accounts from SetUp, so the refused save stored nothing.
    EXPECT_EQ(auth_->list_users(actor).size(), 3u);
    EXPECT_EQ(dialog.username_edit()->text(), QStringLiteral("marta"));  // the form keeps what was typed

    // Adds just the role; everything else is still in the form from the refused attempt.
    role_check(dialog, QStringLiteral("Operador"))->setChecked(true);
    SeenMessage saved;
    close_next_message_box(&saved);
    dialog.save_button()->click();
    EXPECT_EQ(saved.text, QStringLiteral("Usuario guardado correctamente."));

    const int row = row_of(dialog, QStringLiteral("marta"));
    // row_of gives -1 for a user that is not listed, and entries(dialog)[row] below must not be
    // indexed with that.
    ASSERT_GE(row, 0);
    EXPECT_EQ(current_row(dialog), row);  // the saved user is selected again
    EXPECT_EQ(entries(dialog)[row], QStringLiteral("marta · Operador"));
    EXPECT_TRUE(dialog.active_check()->isChecked());
    // Saving turned the form from creating to editing, and for an existing user the password
    // cannot be typed here.
    EXPECT_FALSE(dialog.password_edit()->isEnabled());
    EXPECT_FALSE(dialog.password_label()->isEnabled());
    EXPECT_TRUE(password_opens(*auth_, QStringLiteral("marta"), QStringLiteral("marta-clave")));
}

TEST_F(UserManagementDialogTest, EditingASelectedUserKeepsItsPasswordAndReselectsIt) {
    const AuthSession actor = admin();
    UserManagementDialog dialog(*auth_, actor);
    select_row(dialog, row_of(dialog, QStringLiteral("luis")));
    EXPECT_EQ(dialog.username_edit()->text(), QStringLiteral("luis"));
    EXPECT_TRUE(role_check(dialog, QStringLiteral("Consulta"))->isChecked());
    EXPECT_FALSE(dialog.password_edit()->isEnabled());

    dialog.display_name_edit()->setText(QStringLiteral("Luis García"));
    // Consulta stays ticked, so the user ends up with two roles. The entry reads "Gestor,
    // Consulta" although Consulta was assigned first, so the order does not follow the assignment.
    role_check(dialog, QStringLiteral("Gestor"))->setChecked(true);
    SeenMessage saved;
    close_next_message_box(&saved);
    dialog.save_button()->click();
    EXPECT_EQ(saved.text, QStringLiteral("Usuario guardado correctamente."));
    // value() returns an empty string for an index out of range, so a lost selection (-1) shows up
    // as a plain mismatch.
    EXPECT_EQ(entries(dialog).value(current_row(dialog)), QStringLiteral("luis · Gestor, Consulta"));
    EXPECT_EQ(dialog.display_name_edit()->text(), QStringLiteral("Luis García"));
    EXPECT_TRUE(password_opens(*auth_, QStringLiteral("luis"), QStringLiteral("antigua-1")));

    // "Nuevo usuario" returns to an empty form.
    dialog.new_button()->click();
    EXPECT_FALSE(dialog.selected_user_id().has_value());
    EXPECT_TRUE(dialog.username_edit()->text().isEmpty());
    EXPECT_TRUE(dialog.password_edit()->isEnabled());
    EXPECT_TRUE(std::none_of(dialog.role_checks().begin(), dialog.role_checks().end(),
                             [](QCheckBox* check) { return check->isChecked(); }));
}

TEST_F(UserManagementDialogTest, DeletingAsksAndRefusesTheOwnAccount) {
    const AuthSession actor = admin();
    UserManagementDialog dialog(*auth_, actor);

    SeenMessage no_selection;
    close_next_message_box(&no_selection);
    // Nothing is selected yet, so the button has to answer with a message instead of opening the
    // password dialog.
    dialog.password_button()->click();
    EXPECT_EQ(no_selection.text, QStringLiteral("Selecciona primero un usuario."));

    select_row(dialog, row_of(dialog, QStringLiteral("luis-admin")));
    SeenMessage question;
    SeenMessage refused;
    // One click leads to two boxes, the question and then the refusal. The second closer is armed
    // from the callback of the first, so it waits for the refusal instead of competing for the
    // question.
    close_next_message_box(&question, QMessageBox::Yes, [&] { close_next_message_box(&refused); });
    dialog.delete_button()->click();
    EXPECT_EQ(question.title, QStringLiteral("Eliminar usuario"));
    EXPECT_EQ(question.text, QStringLiteral("¿Eliminar definitivamente el usuario «luis-admin»?"));
    EXPECT_EQ(refused.text, QStringLiteral("No puedes eliminar el usuario con el que has iniciado sesión."));

    // No keeps the user; Yes deletes it and empties the form.
    select_row(dialog, row_of(dialog, QStringLiteral("luis")));
    close_next_message_box(nullptr, QMessageBox::No);
    dialog.delete_button()->click();
    EXPECT_GE(row_of(dialog, QStringLiteral("luis")), 0);

    // The user is not selected again: after No the selection has to be still in place for this
    // second click to delete "luis".
    close_next_message_box(nullptr, QMessageBox::Yes);
    dialog.delete_button()->click();
    EXPECT_EQ(row_of(dialog, QStringLiteral("luis")), -1);
    EXPECT_FALSE(dialog.selected_user_id().has_value());
    // Three accounts less "luis" leaves admin and luis-admin, so the refused deletion above really
    // kept the own account.
    EXPECT_EQ(auth_->list_users(actor).size(), 2u);
}

}  // namespace
}  // namespace almacenario
