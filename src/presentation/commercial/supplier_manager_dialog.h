#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/editor/record_editor_dialog.h"

#include <optional>

namespace almacenario {

class SupplierForm;

// Suppliers: a searchable table of them (the inactive ones on request) and the form of one.
class SupplierManagerDialog : public RecordEditorDialog {
    Q_OBJECT

public:
    // Needs the commercial service. With `initial_id` that supplier is shown; else a new one starts.
    SupplierManagerDialog(AuthorizedServices services, std::optional<Id> initial_id = std::nullopt,
                          QWidget* parent = nullptr);

    SupplierForm* supplier_form() const;

private:
    SupplierForm* fields_;
};

// Opens the supplier manager modally; without a commercial service it says so instead.
void open_supplier_manager(QWidget* parent, const AuthorizedServices& services,
                           std::optional<Id> initial_id = std::nullopt);

}  // namespace almacenario
