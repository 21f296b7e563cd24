#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/editor/record_editor_dialog.h"

#include <optional>

class QCheckBox;
class QLineEdit;

namespace almacenario {

class UnitForm;

// Units of measure: a searchable table of the units (the inactive ones on request) and the form of one.
class UnitManagerDialog : public RecordEditorDialog {
    Q_OBJECT

public:
    UnitManagerDialog(AuthorizedServices services, std::optional<Id> initial_id = std::nullopt,
                      QWidget* parent = nullptr);

    QLineEdit* name_edit() const;
    QLineEdit* symbol_edit() const;
    QCheckBox* decimals_check() const;
    QCheckBox* active_check() const;

private:
    UnitForm* form_;
};

}  // namespace almacenario
