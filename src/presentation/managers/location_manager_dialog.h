#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/editor/record_editor_dialog.h"

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace almacenario {

class HierarchyActions;
class LocationForm;
class ParentChoice;

// One row of the content panel: an article held in the location or below it.
struct LocationContentRow {
    Id material_id = 0;
    QString sku;
    QString name;
    double quantity = 0.0;
    QString location_path;
};

// Storage locations and containers: a searchable tree of the locations, the form of one, and what the
// selected location and everything below it holds.
class LocationManagerDialog : public RecordEditorDialog {
    Q_OBJECT

public:
    LocationManagerDialog(AuthorizedServices services, std::optional<Id> initial_id = std::nullopt,
                          std::optional<Id> default_parent_id = std::nullopt, QWidget* parent = nullptr);

    void new_root();
    void add_inside();

    QLineEdit* name_edit() const;
    QLineEdit* code_edit() const;
    QLineEdit* type_edit() const;
    QPlainTextEdit* description_edit() const;
    QComboBox* parent_combo() const;
    QCheckBox* active_check() const;
    QGroupBox* content_group() const;
    QTableView* content_table() const;
    QLabel* content_label() const;
    HierarchyActions* hierarchy() const { return hierarchy_; }

private:
    LocationForm* form_;
    HierarchyActions* hierarchy_;
};

}  // namespace almacenario
