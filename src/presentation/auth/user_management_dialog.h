#pragma once

#include "application/auth/auth_records.h"
#include "application/auth/auth_session.h"
#include "presentation/editor/record_editor_dialog.h"

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace almacenario {

class AuthApi;
class UserForm;

// Administration of accounts and their roles. Changes take effect in the database at once; open
// sessions keep their permissions until the next login.
class UserManagementDialog : public RecordEditorDialog {
    Q_OBJECT

public:
    // PermissionDeniedError "No tienes permisos para administrar usuarios." without security.users.
    UserManagementDialog(AuthApi& auth, AuthSession actor, QWidget* parent = nullptr);

    // Empties the form for a new account.
    void start_new_user() { new_record(); }

    QAbstractItemView* user_list() const { return list_view(); }
    QLineEdit* username_edit() const;
    QLineEdit* display_name_edit() const;
    QCheckBox* active_check() const;
    QLineEdit* password_edit() const;
    QLabel* password_label() const;
    const std::vector<QCheckBox*>& role_checks() const;
    QPushButton* new_button() const { return button(EditorAction::New); }
    QPushButton* save_button() const { return button(EditorAction::Apply); }
    QPushButton* password_button() const;
    QPushButton* delete_button() const { return button(EditorAction::Delete); }
    std::optional<Id> selected_user_id() const { return current_id(); }

private:
    void change_password();

    AuthApi& auth_;
    UserForm* form_;
};

}  // namespace almacenario
