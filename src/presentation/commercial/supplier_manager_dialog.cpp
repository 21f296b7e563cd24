/*
 * Connects the supplier form and the commercial service to the generic record editor, which works
 * through the callbacks and overridden methods given here. Each listing replaces a cached vector
 * of suppliers, and loading, copying and naming look ids up in that cache, while saving and
 * deleting go straight to the service. The dialog's constructor wires listing, deletion, the
 * status column and the rights first, and opens the initial record last.
 */
#include "presentation/commercial/supplier_manager_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/commercial/commercial_api.h"
#include "presentation/commercial/supplier_form.h"
#include "presentation/editor/record_form.h"
#include "presentation/i18n/program_text_delegate.h"
#include "presentation/managers/catalog_forms.h"
#include "presentation/managers/manager_rights.h"

#include <QMessageBox>
#include <QVBoxLayout>

namespace almacenario {

namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");

QString supplier_status(bool active) {
    return active ? QStringLiteral("Activo") : QStringLiteral("Eliminado");
}

// The supplier form inside the list-and-form frame, over the commercial service.
class SupplierRecordForm : public RecordForm {
public:
    explicit SupplierRecordForm(AuthorizedServices services) : services_(std::move(services)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        fields_ = new SupplierForm(this);
        layout->addWidget(fields_);
        layout->addStretch(1);
        // Focus given to the record form lands in the name field, so a caller need not know the
        // fields inside.
        setFocusProxy(fields_->name_field());
    }

    // Refreshes suppliers_ before building the rows, so every id in the rows can be found by
    // load(), copy_from() and name_of(). The first inner list fills the three columns; the second
    // also carries phone and email, which no column shows.
    std::vector<RecordRow> list(const RecordQuery& query) {
        suppliers_ = services_.commercial->list_suppliers({.include_inactive = query.include_inactive});
        std::vector<RecordRow> rows;
        for (const Supplier& supplier : suppliers_) {
            rows.push_back({supplier.id,
                            std::nullopt,
                            {supplier.name, supplier.contact_name, supplier_status(supplier.active)},
                            {supplier.name, supplier.contact_name, supplier.phone, supplier.email}});
        }
        return rows;
    }

    // Finds only suppliers of the last listing: an inactive one is missing unless that query
    // included it. On false the fields stay as they were.
    bool load(Id id) override {
        const Supplier* supplier = find_record(suppliers_, id);
        if (supplier == nullptr) {
            return false;
        }
        fields_->load(*supplier);
        return true;
    }

    void clear() override { fields_->clear(); }

    void copy_from(Id source_id) override {
        const Supplier* found = find_record(suppliers_, source_id);
        if (found == nullptr) {
            return;
        }
        // Held by value, so filling the form does not depend on a pointer into the cached vector.
        const Supplier source = *found;
        // Against every supplier, not just the listed ones, so the copy never repeats a hidden name.
        QStringList names;
        for (const Supplier& supplier : all_or_listed(
                 [this] { return services_.commercial->list_suppliers({.include_inactive = true}); },
                 suppliers_)) {
            names << supplier.name;
        }
        fields_->copy(source, names);
    }

    // Flattens the fields into plain variants in a fixed order. A field added to SupplierFields
    // must be added here too, or an edit to it would not show in this state.
    QVariantList state() const override {
        const SupplierFields fields = fields_->state();
        return {fields.name,    fields.contact_name, fields.phone, fields.email,
                fields.website, fields.address,      fields.notes, fields.active};
    }

    // The id comes from the caller, not from the form's own current_id(). The returned id is read
    // from the service's answer, so a supplier saved without one gets its new id here.
    std::optional<Id> save(std::optional<Id> id) override {
        return services_.commercial->save_supplier(id, fields_->state()).id;
    }

    // Gives an empty name when the id is not in the last listing.
    QString name_of(Id id) const {
        const Supplier* supplier = find_record(suppliers_, id);
        return supplier ? supplier->name : QString();
    }
    void remove(Id id) { services_.commercial->delete_supplier(id); }

    SupplierForm* fields_;

private:
    AuthorizedServices services_;
    std::vector<Supplier> suppliers_;
};

// The two splitter halves of 525 add up to the initial width of 1050. The column order must match
// the cells built in list().
RecordEditorOptions supplier_options() {
    return {.window_title = QStringLiteral("Proveedores"),
            .initial_size = QSize(1050, 680),
            .splitter_sizes = {525, 525},
            .columns = {QStringLiteral("Proveedor"), QStringLiteral("Contacto"), QStringLiteral("Estado")},
            .search_placeholder = QStringLiteral("Buscar proveedor automáticamente…"),
            .inactive_text = QStringLiteral("Mostrar inactivos")};
}

}  // namespace

SupplierManagerDialog::SupplierManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                             QWidget* parent)
    : RecordEditorDialog(supplier_options(), new SupplierRecordForm(services), parent) {
    // The cast holds because the base class was given a SupplierRecordForm just above. That form
    // received a copy of services, which is still needed below for the rights.
    auto* record_form = static_cast<SupplierRecordForm*>(form());
    fields_ = record_form->fields_;
    list_records([record_form](const RecordQuery& query) { return record_form->list(query); });
    // The first callback asks and the second deletes. "No" is the default button, so pressing
    // Enter at once deletes nothing.
    delete_records(
        [this, record_form](Id id) {
            return QMessageBox::question(this, APP_TITLE, supplier_delete_question(record_form->name_of(id)),
                                         QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No) == QMessageBox::Yes;
        },
        [record_form](Id id) { record_form->remove(id); });
    // Column 2 is the status, the one column whose text is written by this code and not taken from
    // the supplier's fields.
    list_view()->setItemDelegateForColumn(2, new ProgramTextDelegate(list_view()));
    // New, copy and both save buttons depend on the same right, since each of them leads to a
    // save; deletion has its own.
    restrict_to_rights(*this, services, SERVICE_COMMERCIAL,
                       {{button(EditorAction::New), "save_supplier"},
                        {button(EditorAction::Copy), "save_supplier"},
                        {button(EditorAction::SaveAndNew), "save_supplier"},
                        {button(EditorAction::Save), "save_supplier"},
                        {button(EditorAction::Delete), "delete_supplier"}});
    open_on(initial_id);
}

SupplierForm* SupplierManagerDialog::supplier_form() const {
    return fields_;
}

void open_supplier_manager(QWidget* parent, const AuthorizedServices& services,
                           std::optional<Id> initial_id) {
    // Checked before the dialog exists, because the record form uses the commercial service
    // without testing it.
    if (!services.commercial) {
        QMessageBox::warning(parent, APP_TITLE, QStringLiteral("Servicio comercial no disponible."));
        return;
    }
    SupplierManagerDialog dialog(services, initial_id, parent);
    dialog.exec();
}

}  // namespace almacenario
