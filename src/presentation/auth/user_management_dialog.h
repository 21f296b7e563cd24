#pragma once

#include "application/auth/auth_records.h"
#include "application/auth/auth_session.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace almacenario {

class AuthApi;

// Administration of accounts and their roles. Changes take effect in the database at once; open
// sessions keep their permissions until the next login.
class UserManagementDialog : public QDialog {
    Q_OBJECT

public:
    // PermissionDeniedError "No tienes permisos para administrar usuarios." without security.users.
    UserManagementDialog(AuthApi& auth, AuthSession actor, QWidget* parent = nullptr);

    // Reloads the users and rebuilds the list; selects `select_id` when it is there.
    void refresh(std::optional<Id> select_id = std::nullopt);
    // Empties the form for a new account.
    void start_new_user();

    QListWidget* user_list() const { return list_; }
    QLineEdit* username_edit() const { return username_; }
    QLineEdit* display_name_edit() const { return display_name_; }
    QCheckBox* active_check() const { return active_; }
    QLineEdit* password_edit() const { return password_; }
    QLabel* password_label() const { return password_label_; }
    const std::vector<QCheckBox*>& role_checks() const { return role_checks_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* password_button() const { return password_button_; }
    QPushButton* delete_button() const { return delete_button_; }
    std::optional<Id> selected_user_id() const { return selected_id_; }

private:
    void fill_form(Id user_id);
    void save();
    void change_password();
    void delete_user();
    std::vector<Id> checked_role_ids() const;
    const User* loaded_user(Id user_id) const;

    AuthApi& auth_;
    AuthSession actor_;
    std::vector<Role> roles_;
    std::vector<User> users_;
    std::optional<Id> selected_id_;

    QListWidget* list_;
    QLineEdit* username_;
    QLineEdit* display_name_;
    QCheckBox* active_;
    QLineEdit* password_;
    QLabel* password_label_;
    std::vector<QCheckBox*> role_checks_;
    QPushButton* new_button_;
    QPushButton* save_button_;
    QPushButton* password_button_;
    QPushButton* delete_button_;
};

}  // namespace almacenario
