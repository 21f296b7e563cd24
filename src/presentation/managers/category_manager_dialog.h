/*
 * Declares the dialog for managing categories, which keeps its form and hierarchy helper as
 * forward-declared types and gives access to the form's widgets through accessors.
 */
#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/editor/record_editor_dialog.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace almacenario {

class CategoryForm;
class HierarchyActions;
class ParentChoice;

// Categories and subcategories: a searchable tree of the active categories and the form of one.
class CategoryManagerDialog : public RecordEditorDialog {
    Q_OBJECT

public:
    CategoryManagerDialog(AuthorizedServices services, std::optional<Id> initial_id = std::nullopt,
                          QWidget* parent = nullptr);

    void new_root();
    void add_inside();

    QLineEdit* name_edit() const;
    QPlainTextEdit* description_edit() const;
    QComboBox* parent_combo() const;
    QCheckBox* active_check() const;
    HierarchyActions* hierarchy() const { return hierarchy_; }

private:
    // Declared before hierarchy_ because members are initialised in this order and hierarchy_ is
    // built from form_->parent_.
    CategoryForm* form_;
    HierarchyActions* hierarchy_;
};

}  // namespace almacenario
