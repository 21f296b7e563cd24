/*
 * Lists, creates, edits and deletes user accounts and their roles. UserForm holds the fields and
 * does the work through AuthApi, passing the acting administrator's session with each call;
 * UserManagementDialog plugs it into the generic record editor and adds confirmation, messages and
 * the password button. Both share the user list that UserForm::list() fetched last: load(), the
 * delete question and the password change look accounts up there, so list() has to run before
 * them.
 */
#include "presentation/auth/user_management_dialog.h"

#include "application/auth/auth_api.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/editor/record_form.h"
#include "presentation/theme/theme.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Usuarios y roles");
const QString CHANGE_PASSWORD = QStringLiteral("Cambiar contraseña");

// An inactive user "ana" with the roles "A" and "B" gives "ana · A, B · INACTIVO"; an active one
// without roles gives "ana · Sin rol".
QString entry_text(const User& user) {
    const QStringList roles = user.role_names();
    QString text = user.username + QStringLiteral(" · ") +
                   (roles.isEmpty() ? QStringLiteral("Sin rol") : roles.join(QStringLiteral(", ")));
    if (!user.active) {
        text += QStringLiteral(" · INACTIVO");
    }
    return text;
}

// Throws before any widget exists when the session may not administer users.
AuthSession administrator(AuthSession actor) {
    if (!actor.has_permission(PERM_USERS_MANAGE)) {
        throw PermissionDeniedError(QStringLiteral("No tienes permisos para administrar usuarios."));
    }
    // Handing the session back lets the check sit inside the argument for UserForm, whose
    // constructor already asks the service for the roles.
    return actor;
}

}  // namespace

// The editor page for one account. The widget pointers are public because the dialog's accessors
// return them.
class UserForm : public RecordForm {
public:
    UserForm(AuthApi& auth, AuthSession actor) : auth_(auth), actor_(std::move(actor)) {
        // Roles are read once, so the set of check boxes stays fixed for the life of the form.
        std::vector<Role> roles = auth_.list_roles(actor_);
        std::sort(roles.begin(), roles.end(), [](const Role& a, const Role& b) { return a.id < b.id; });

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* fields = new QFormLayout();
        username_ = new QLineEdit(this);
        display_name_ = new QLineEdit(this);
        active_ = new QCheckBox(QStringLiteral("Usuario activo"), this);
        password_ = new QLineEdit(this);
        password_->setEchoMode(QLineEdit::Password);
        password_label_ = new QLabel(QStringLiteral("Contraseña inicial"), this);
        fields->addRow(QStringLiteral("Usuario"), username_);
        fields->addRow(QStringLiteral("Nombre visible"), display_name_);
        fields->addRow(QString(), active_);
        fields->addRow(password_label_, password_);
        layout->addLayout(fields);
        layout->addSpacing(10);
        auto* roles_title = new QLabel(QStringLiteral("Roles asignados"), this);
        roles_title->setObjectName(OBJECT_SECTION_TITLE);
        layout->addWidget(roles_title);
        for (const Role& role : roles) {
            auto* check = new QCheckBox(role.name, this);
            check->setToolTip(role.description);
            // Both lists are filled in the same order, by role id. This one ties each box to its
            // role for loading and saving; checks_ holds the bare boxes for state(), clear() and
            // the dialog's accessor.
            role_checks_.push_back({role.id, check});
            checks_.push_back(check);
            layout->addWidget(check);
        }
        layout->addStretch(1);
        setFocusProxy(username_);
    }

    // Fetches the accounts anew and replaces the cached list. The query is ignored because the
    // editor is set up without a search.
    std::vector<RecordRow> list(const RecordQuery& /*query*/) {
        users_ = auth_.list_users(actor_);
        // Ignoring case puts "ana" before "Berta"; a plain comparison would place all capitals
        // first.
        std::sort(users_.begin(), users_.end(), [](const User& a, const User& b) {
            return a.username.compare(b.username, Qt::CaseInsensitive) < 0;
        });
        std::vector<RecordRow> rows;
        for (const User& user : users_) {
            rows.push_back({user.id, std::nullopt, {entry_text(user)}, {}});
        }
        return rows;
    }

    // Null when the id is not in the list fetched last. The pointer refers into users_ and is
    // valid only until list() replaces it.
    const User* find(Id id) const {
        const auto found =
            std::find_if(users_.begin(), users_.end(), [id](const User& u) { return u.id == id; });
        return found == users_.end() ? nullptr : &*found;
    }

    // Fills the fields from the cached list without asking the service. An unknown id returns
    // false and leaves the fields untouched.
    bool load(Id id) override {
        const User* user = find(id);
        if (user == nullptr) {
            return false;
        }
        username_->setText(user->username);
        display_name_->setText(user->display_name);
        active_->setChecked(user->active);
        // Each box is set by role id, checked or not, so nothing remains from the account shown
        // before. With boxes for roles 1, 2 and 3, a user holding 1 and 3 gets the first and last
        // checked.
        for (const auto& [role_id, check] : role_checks_) {
            check->setChecked(std::any_of(user->roles.begin(), user->roles.end(),
                                          [role_id](const Role& role) { return role.id == role_id; }));
        }
        // The field is only for the initial password of a new account; an existing one is changed
        // through ChangePasswordDialog.
        enable_password(false);
        return true;
    }

    void clear() override {
        username_->clear();
        display_name_->clear();
        active_->setChecked(true);
        enable_password(true);
        for (QCheckBox* check : checks_) {
            check->setChecked(false);
        }
    }

    // Accounts are not copied.
    void copy_from(Id /*source_id*/) override { clear(); }

    // A snapshot of all editable fields in a fixed order: name, visible name, active, password,
    // then one entry for each role. Three roles give seven entries, and two snapshots can be
    // compared one by one because the boxes do not change.
    QVariantList state() const override {
        QVariantList state{username_->text(), display_name_->text(), active_->isChecked(), password_->text()};
        for (const QCheckBox* check : checks_) {
            state << check->isChecked();
        }
        return state;
    }

    // A new account is always created active: the box only matters when editing.
    std::optional<Id> save(std::optional<Id> id) override {
        if (!id) {
            return auth_
                .create_user(actor_, {.username = username_->text(),
                                      .display_name = display_name_->text(),
                                      .password = password_->text(),
                                      .role_ids = checked_role_ids()})
                .id;
        }
        // No password is passed on, in line with the disabled field. The checked roles are sent as
        // a complete list, not as a difference from the earlier ones.
        return auth_
            .update_user(actor_, *id,
                         {.username = username_->text(),
                          .display_name = display_name_->text(),
                          .active = active_->isChecked(),
                          .role_ids = checked_role_ids()})
            .id;
    }

    void remove(Id id) { auth_.delete_user(actor_, id); }

    QLineEdit* username_;
    QLineEdit* display_name_;
    QCheckBox* active_;
    QLineEdit* password_;
    QLabel* password_label_;
    std::vector<QCheckBox*> checks_;

private:
    void enable_password(bool enabled) {
        // Emptied in both directions, so a password typed for a new account does not stay behind
        // when another record is loaded.
        password_->clear();
        password_->setEnabled(enabled);
        password_label_->setEnabled(enabled);
    }

    // Ids come out in ascending order, as the boxes were built; with no box checked the result is
    // empty.
    std::vector<Id> checked_role_ids() const {
        std::vector<Id> ids;
        for (const auto& [role_id, check] : role_checks_) {
            if (check->isChecked()) {
                ids.push_back(role_id);
            }
        }
        return ids;
    }

    AuthApi& auth_;
    AuthSession actor_;
    std::vector<User> users_;
    std::vector<std::pair<Id, QCheckBox*>> role_checks_;
};

namespace {

// The password entry has no predefined action, so password_button() finds it by its text. Both use
// CHANGE_PASSWORD and have to stay the same.
RecordEditorOptions user_options() {
    return {.window_title = TITLE,
            .initial_size = QSize(900, 620),
            .splitter_sizes = {320, 560},
            .columns = {QStringLiteral("Usuarios")},
            .show_header = false,
            .list_title = QStringLiteral("Usuarios"),
            .searchable = false,
            .list_footer = {{.action = EditorAction::New, .text = QStringLiteral("Nuevo usuario")}},
            .actions = {{.action = EditorAction::Apply},
                        {.text = CHANGE_PASSWORD},
                        {.action = EditorAction::Delete},
                        {.stretch = 1}},
            .close_box = true,
            .margins = QMargins(18, 18, 18, 14),
            .errors = {.warning_title = TITLE}};
}

}  // namespace

// The base is built first, from the auth parameter, as auth_ is not yet set at that point. The
// cast is valid because the form given to the base is the UserForm created here.
UserManagementDialog::UserManagementDialog(AuthApi& auth, AuthSession actor, QWidget* parent)
    : RecordEditorDialog(user_options(), new UserForm(auth, administrator(std::move(actor))), parent),
      auth_(auth),
      form_(static_cast<UserForm*>(form())) {
    button(EditorAction::Delete)->setObjectName(OBJECT_DANGER_BUTTON);
    list_records([this](const RecordQuery& query) { return form_->list(query); });
    delete_records(
        [this](Id id) {
            // The name comes from the cached list and is left empty if the id is not there. "No"
            // is the default button, so pressing Return does not delete.
            const User* user = form_->find(id);
            return QMessageBox::question(this, QStringLiteral("Eliminar usuario"),
                                         QStringLiteral("¿Eliminar definitivamente el usuario «%1»?")
                                             .arg(user ? user->username : QString()),
                                         QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No) == QMessageBox::Yes;
        },
        [this](Id id) { form_->remove(id); });
    connect(password_button(), &QPushButton::clicked, this, &UserManagementDialog::change_password);
    connect(this, &RecordEditorDialog::saved, this, [this] {
        QMessageBox::information(this, TITLE, QStringLiteral("Usuario guardado correctamente."));
    });
    // Comes after the list and delete callbacks and the saved message have been connected, so they
    // are in place when the editor opens without a chosen record.
    open_on(std::nullopt);
}

void UserManagementDialog::change_password() {
    // Having no current record and having one that is missing from the cached list both end in the
    // same request to select a user.
    const User* user = current_id() ? form_->find(*current_id()) : nullptr;
    if (user == nullptr) {
        QMessageBox::information(this, TITLE, QStringLiteral("Selecciona primero un usuario."));
        return;
    }
    // The dialog receives a copy of the account, so it does not depend on the cached list while it
    // is open.
    ChangePasswordDialog dialog(auth_, *user, this);
    dialog.exec();
}

QLineEdit* UserManagementDialog::username_edit() const {
    return form_->username_;
}
QLineEdit* UserManagementDialog::display_name_edit() const {
    return form_->display_name_;
}
QCheckBox* UserManagementDialog::active_check() const {
    return form_->active_;
}
QLineEdit* UserManagementDialog::password_edit() const {
    return form_->password_;
}
QLabel* UserManagementDialog::password_label() const {
    return form_->password_label_;
}
const std::vector<QCheckBox*>& UserManagementDialog::role_checks() const {
    return form_->checks_;
}
QPushButton* UserManagementDialog::password_button() const {
    return button(CHANGE_PASSWORD);
}

}  // namespace almacenario
