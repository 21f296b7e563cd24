#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/editor/record_editor_dialog.h"

#include <optional>

namespace almacenario {

class CustomerTypeForm;

// Customer types with their tariff and discount: every type, the inactive ones included, and the form of
// one. Opens on a new type.
class CustomerTypeManagerDialog : public RecordEditorDialog {
    Q_OBJECT

public:
    explicit CustomerTypeManagerDialog(AuthorizedServices services, QWidget* parent = nullptr);

    CustomerTypeForm* customer_type_form() const;

private:
    CustomerTypeForm* fields_;
};

// Opens the customer type manager modally; without a commercial service it says so instead.
void open_customer_type_manager(QWidget* parent, const AuthorizedServices& services);

}  // namespace almacenario
