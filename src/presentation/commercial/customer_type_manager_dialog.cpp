/*
 * Puts the customer type form into the shared list-and-form dialog and connects it to the
 * commercial service. The adapter class keeps the types from the latest listing, and load, copy
 * and name lookups read that snapshot rather than the service, so an id must have been listed
 * before it can be opened. Saving and deleting go to the service directly. The dialog constructor
 * registers the list and delete callbacks and applies the user's rights before it opens the first
 * record.
 */
#include "presentation/commercial/customer_type_manager_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/commercial/commercial_api.h"
#include "presentation/commercial/commercial_view_helpers.h"
#include "presentation/commercial/customer_type_form.h"
#include "presentation/editor/record_form.h"
#include "presentation/i18n/program_text_delegate.h"
#include "presentation/managers/catalog_forms.h"
#include "presentation/managers/manager_rights.h"

#include <QMessageBox>
#include <QVBoxLayout>

namespace almacenario {

namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");

// The customer type form inside the list-and-form frame, over the commercial service.
class CustomerTypeRecordForm : public RecordForm {
public:
    explicit CustomerTypeRecordForm(AuthorizedServices services) : services_(std::move(services)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        fields_ = new CustomerTypeForm(this);
        layout->addWidget(fields_);
        layout->addStretch(1);
        // Focus given to the form as a whole lands on the name field.
        setFocusProxy(fields_->name_field());
    }

    std::vector<RecordRow> list() {
        // Replaces the snapshot, so pointers from an earlier find_record() on it no longer hold.
        // Passing true brings in inactive types, which the last column shows as "Eliminado".
        types_ = services_.commercial->list_customer_types(true);
        std::vector<RecordRow> rows;
        for (const CustomerType& type : types_) {
            rows.push_back({type.id,
                            std::nullopt,
                            {type.name, type.tariff_name, percent_text(type.discount_percent),
                             type.active ? QStringLiteral("Activo") : QStringLiteral("Eliminado")},
                            {type.name}});
        }
        return rows;
    }

    // Returns false when the latest listing has no such id, and the fields then stay as they were.
    bool load(Id id) override {
        const CustomerType* type = find_record(types_, id);
        if (type == nullptr) {
            return false;
        }
        fields_->load(*type);
        return true;
    }

    void clear() override { fields_->clear(); }

    void copy_from(Id source_id) override {
        const CustomerType* found = find_record(types_, source_id);
        if (found == nullptr) {
            return;
        }
        const CustomerType source = *found;
        QStringList names;
        // All listed names are collected, inactive types included, so the copy's name is set apart
        // from those as well.
        for (const CustomerType& type : types_) {
            names << type.name;
        }
        fields_->copy(source, names);
    }

    QVariantList state() const override {
        const CustomerTypeFormState state = fields_->state();
        // The order is name, tariff, discount, active. The discount goes in as an integer, so two
        // states compare without rounding.
        return {state.name, state.tariff_code, QVariant::fromValue(state.discount_basis_points),
                state.active};
    }

    // The form keeps the id of the type it shows in step with the frame (load, clear and copy set it).
    std::optional<Id> save(std::optional<Id> /*id*/) override { return fields_->save(*services_.commercial); }

    QString name_of(Id id) const {
        const CustomerType* type = find_record(types_, id);
        return type ? type->name : QString();
    }
    void remove(Id id) { services_.commercial->delete_customer_type(id); }

    CustomerTypeForm* fields_;

private:
    AuthorizedServices services_;
    std::vector<CustomerType> types_;
};

RecordEditorOptions customer_type_options() {
    return {.window_title = QStringLiteral("Tipos de cliente y descuentos"),
            .initial_size = QSize(820, 560),
            .splitter_sizes = {430, 390},
            .columns = {QStringLiteral("Tipo de cliente"), QStringLiteral("Tarifa"),
                        QStringLiteral("Descuento"), QStringLiteral("Estado")},
            .searchable = false};
}

}  // namespace

CustomerTypeManagerDialog::CustomerTypeManagerDialog(AuthorizedServices services, QWidget* parent)
    : RecordEditorDialog(customer_type_options(), new CustomerTypeRecordForm(services), parent) {
    // The cast holds because the constructor has just passed this very class to the base as its
    // form.
    auto* record_form = static_cast<CustomerTypeRecordForm*>(form());
    // A borrowed pointer: the fields belong to the record form, their Qt parent.
    fields_ = record_form->fields_;
    list_records([record_form](const RecordQuery&) { return record_form->list(); });
    delete_records(
        [this, record_form](Id id) {
            // "No" is the default button, and any answer except "Yes", closing the box included,
            // keeps the type.
            return QMessageBox::question(
                       this, APP_TITLE, customer_type_delete_question(record_form->name_of(id)),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
        },
        [record_form](Id id) { record_form->remove(id); });
    // The tariffs and the three customer types every file starts with are the program's own words; a
    // type the user names is shown as typed (the delegate translates only catalogued texts).
    auto* program_text = new ProgramTextDelegate(list_view());
    // Name, tariff and status can hold program words; column 2 is left out because it holds the
    // formatted discount.
    for (const int column : {0, 1, 3}) {
        list_view()->setItemDelegateForColumn(column, program_text);
    }
    // New and Copy depend on the same right as the two save buttons, since what they start can
    // only end in a save.
    restrict_to_rights(*this, services, SERVICE_COMMERCIAL,
                       {{button(EditorAction::New), "save_customer_type"},
                        {button(EditorAction::Copy), "save_customer_type"},
                        {button(EditorAction::SaveAndNew), "save_customer_type"},
                        {button(EditorAction::Save), "save_customer_type"},
                        {button(EditorAction::Delete), "delete_customer_type"}});
    // Comes after the callbacks and rights are in place, so the first display already works with
    // them.
    open_on(std::nullopt);
}

CustomerTypeForm* CustomerTypeManagerDialog::customer_type_form() const {
    return fields_;
}

void open_customer_type_manager(QWidget* parent, const AuthorizedServices& services) {
    // The record form uses the service pointer without checking it, so the dialog must not be
    // built without one.
    if (!services.commercial) {
        QMessageBox::warning(parent, APP_TITLE, QStringLiteral("Servicio comercial no disponible."));
        return;
    }
    CustomerTypeManagerDialog dialog(services, parent);
    dialog.exec();
}

}  // namespace almacenario
