#include "presentation/auth/user_management_dialog.h"

#include "application/auth/auth_api.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/theme/theme.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Usuarios y roles");

QString entry_text(const User& user) {
    const QStringList roles = user.role_names();
    QString text = user.username + QStringLiteral(" · ") +
                   (roles.isEmpty() ? QStringLiteral("Sin rol") : roles.join(QStringLiteral(", ")));
    if (!user.active) {
        text += QStringLiteral(" · INACTIVO");
    }
    return text;
}

}  // namespace

UserManagementDialog::UserManagementDialog(AuthApi& auth, AuthSession actor, QWidget* parent)
    : QDialog(parent), auth_(auth), actor_(std::move(actor)) {
    if (!actor_.has_permission(PERM_USERS_MANAGE)) {
        throw PermissionDeniedError(QStringLiteral("No tienes permisos para administrar usuarios."));
    }
    roles_ = auth_.list_roles(actor_);
    std::sort(roles_.begin(), roles_.end(), [](const Role& a, const Role& b) { return a.id < b.id; });

    setWindowTitle(TITLE);
    setModal(true);
    resize(900, 620);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);

    auto* left = new QWidget(splitter);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 8, 0);
    auto* users_title = new QLabel(QStringLiteral("Usuarios"), left);
    users_title->setObjectName(OBJECT_SECTION_TITLE);
    list_ = new QListWidget(left);
    new_button_ = new QPushButton(QStringLiteral("Nuevo usuario"), left);
    left_layout->addWidget(users_title);
    left_layout->addWidget(list_, 1);
    left_layout->addWidget(new_button_);

    auto* right = new QWidget(splitter);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(8, 0, 0, 0);
    auto* form = new QFormLayout();
    username_ = new QLineEdit(right);
    display_name_ = new QLineEdit(right);
    active_ = new QCheckBox(QStringLiteral("Usuario activo"), right);
    password_ = new QLineEdit(right);
    password_->setEchoMode(QLineEdit::Password);
    password_label_ = new QLabel(QStringLiteral("Contraseña inicial"), right);
    form->addRow(QStringLiteral("Usuario"), username_);
    form->addRow(QStringLiteral("Nombre visible"), display_name_);
    form->addRow(QString(), active_);
    form->addRow(password_label_, password_);
    right_layout->addLayout(form);

    right_layout->addSpacing(10);
    auto* roles_title = new QLabel(QStringLiteral("Roles asignados"), right);
    roles_title->setObjectName(OBJECT_SECTION_TITLE);
    right_layout->addWidget(roles_title);
    for (const Role& role : roles_) {
        auto* check = new QCheckBox(role.name, right);
        check->setToolTip(role.description);
        check->setProperty("roleId", QVariant::fromValue<qlonglong>(role.id));
        role_checks_.push_back(check);
        right_layout->addWidget(check);
    }
    right_layout->addStretch(1);

    auto* actions = new QHBoxLayout();
    save_button_ = new QPushButton(QStringLiteral("Guardar"), right);
    save_button_->setObjectName(OBJECT_PRIMARY_BUTTON);
    password_button_ = new QPushButton(QStringLiteral("Cambiar contraseña"), right);
    delete_button_ = new QPushButton(QStringLiteral("Eliminar"), right);
    delete_button_->setObjectName(OBJECT_DANGER_BUTTON);
    actions->addWidget(save_button_);
    actions->addWidget(password_button_);
    actions->addWidget(delete_button_);
    actions->addStretch(1);
    right_layout->addLayout(actions);

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({320, 560});
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());  // no other button of the dialog has one
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (current != nullptr) {
            fill_form(current->data(Qt::UserRole).toLongLong());
        }
    });
    connect(new_button_, &QPushButton::clicked, this, &UserManagementDialog::start_new_user);
    connect(save_button_, &QPushButton::clicked, this, &UserManagementDialog::save);
    connect(password_button_, &QPushButton::clicked, this, &UserManagementDialog::change_password);
    connect(delete_button_, &QPushButton::clicked, this, &UserManagementDialog::delete_user);

    refresh();
    start_new_user();
}

void UserManagementDialog::refresh(std::optional<Id> select_id) {
    users_ = auth_.list_users(actor_);
    std::sort(users_.begin(), users_.end(), [](const User& a, const User& b) {
        return a.username.compare(b.username, Qt::CaseInsensitive) < 0;
    });
    {
        const QSignalBlocker blocker(list_);
        list_->clear();
        for (const User& user : users_) {
            auto* item = new QListWidgetItem(entry_text(user), list_);
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(user.id));
        }
    }
    if (select_id) {
        for (int row = 0; row < list_->count(); ++row) {
            if (list_->item(row)->data(Qt::UserRole).toLongLong() == *select_id) {
                list_->setCurrentRow(row);
                fill_form(*select_id);
                return;
            }
        }
    }
}

void UserManagementDialog::start_new_user() {
    selected_id_.reset();
    {
        const QSignalBlocker blocker(list_);
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
    }
    username_->clear();
    display_name_->clear();
    active_->setChecked(true);
    password_->clear();
    password_->setEnabled(true);
    password_label_->setEnabled(true);
    for (QCheckBox* check : role_checks_) {
        check->setChecked(false);
    }
    username_->setFocus();
}

const User* UserManagementDialog::loaded_user(Id user_id) const {
    const auto found =
        std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.id == user_id; });
    return found == users_.end() ? nullptr : &*found;
}

void UserManagementDialog::fill_form(Id user_id) {
    const User* user = loaded_user(user_id);
    if (user == nullptr) {
        return;
    }
    selected_id_ = user->id;
    username_->setText(user->username);
    display_name_->setText(user->display_name);
    active_->setChecked(user->active);
    for (QCheckBox* check : role_checks_) {
        const Id role_id = check->property("roleId").toLongLong();
        check->setChecked(std::any_of(user->roles.begin(), user->roles.end(),
                                      [&](const Role& role) { return role.id == role_id; }));
    }
    password_->clear();
    password_->setEnabled(false);
    password_label_->setEnabled(false);
}

std::vector<Id> UserManagementDialog::checked_role_ids() const {
    std::vector<Id> ids;
    for (QCheckBox* check : role_checks_) {
        if (check->isChecked()) {
            ids.push_back(check->property("roleId").toLongLong());
        }
    }
    return ids;
}

void UserManagementDialog::save() {
    Id saved_id = 0;
    try {
        if (!selected_id_) {
            saved_id = auth_
                           .create_user(actor_, {.username = username_->text(),
                                                 .display_name = display_name_->text(),
                                                 .password = password_->text(),
                                                 .role_ids = checked_role_ids()})
                           .id;
        } else {
            saved_id = auth_
                           .update_user(actor_, *selected_id_,
                                        {.username = username_->text(),
                                         .display_name = display_name_->text(),
                                         .active = active_->isChecked(),
                                         .role_ids = checked_role_ids()})
                           .id;
        }
    } catch (const std::exception& error) {
        QMessageBox::warning(this, TITLE, QString::fromUtf8(error.what()));
        return;
    }
    refresh(saved_id);
    QMessageBox::information(this, TITLE, QStringLiteral("Usuario guardado correctamente."));
}

void UserManagementDialog::change_password() {
    const User* user = selected_id_ ? loaded_user(*selected_id_) : nullptr;
    if (user == nullptr) {
        QMessageBox::information(this, TITLE, QStringLiteral("Selecciona primero un usuario."));
        return;
    }
    ChangePasswordDialog dialog(auth_, *user, this);
    dialog.exec();
}

void UserManagementDialog::delete_user() {
    const User* user = selected_id_ ? loaded_user(*selected_id_) : nullptr;
    if (user == nullptr) {
        return;
    }
    const Id user_id = user->id;
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Eliminar usuario"),
        QStringLiteral("¿Eliminar definitivamente el usuario «%1»?").arg(user->username),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    try {
        auth_.delete_user(actor_, user_id);
    } catch (const std::exception& error) {
        QMessageBox::warning(this, TITLE, QString::fromUtf8(error.what()));
        return;
    }
    refresh();
    start_new_user();
}

}  // namespace almacenario
