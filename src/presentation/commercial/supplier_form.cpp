/*
 * Holds the input fields for one supplier and remembers which stored supplier they belong to.
 * load, clear and copy fill the fields and set or drop current_id_; save sends the fields with
 * that id. state and same give callers a way to compare two moments of the form and so notice
 * edits.
 */
#include "presentation/commercial/supplier_form.h"

#include "presentation/managers/copy_naming.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace almacenario {

SupplierForm::SupplierForm(QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(this);
    contact_ = new QLineEdit(this);
    phone_ = new QLineEdit(this);
    email_ = new QLineEdit(this);
    website_ = new QLineEdit(this);
    address_ = new QPlainTextEdit(this);
    address_->setFixedHeight(70);
    notes_ = new QPlainTextEdit(this);
    notes_->setFixedHeight(90);
    active_ = new QCheckBox(QStringLiteral("Proveedor activo"), this);
    active_->setChecked(true);
    form->addRow(QStringLiteral("Empresa / nombre*"), name_);
    form->addRow(QStringLiteral("Persona de contacto"), contact_);
    form->addRow(QStringLiteral("Teléfono"), phone_);
    form->addRow(QStringLiteral("Email"), email_);
    form->addRow(QStringLiteral("Web"), website_);
    form->addRow(QStringLiteral("Dirección"), address_);
    form->addRow(QStringLiteral("Observaciones"), notes_);
    form->addRow(QString(), active_);
}

// Writes the fields only and leaves current_id_ alone, so each caller has to set or reset the id
// itself.
void SupplierForm::show_fields(const Supplier& supplier) {
    name_->setText(supplier.name);
    contact_->setText(supplier.contact_name);
    phone_->setText(supplier.phone);
    email_->setText(supplier.email);
    website_->setText(supplier.website);
    address_->setPlainText(supplier.address);
    notes_->setPlainText(supplier.notes);
    active_->setChecked(supplier.active);
}

void SupplierForm::load(const Supplier& supplier) {
    show_fields(supplier);
    current_id_ = supplier.id;
}

void SupplierForm::clear() {
    // A default-constructed Supplier empties the form, so the active box follows that type's
    // default and not the tick set in the constructor.
    show_fields(Supplier{});
    current_id_.reset();
    name_->setFocus();
}

// Dropping the id detaches the copy from its source; keeping it would make save send the source's
// id. The copy starts active even if the source was not.
void SupplierForm::copy(const Supplier& source, const QStringList& existing_names) {
    Supplier copied = source;
    copied.name = copy_label(source.name, existing_names);
    copied.active = true;
    show_fields(copied);
    current_id_.reset();
    name_->setFocus();
    // With the suggested name selected, typing replaces it at once.
    name_->selectAll();
}

// Returns the text as typed, without trimming.
SupplierFields SupplierForm::state() const {
    return {.name = name_->text(),
            .contact_name = contact_->text(),
            .phone = phone_->text(),
            .email = email_->text(),
            .website = website_->text(),
            .address = address_->toPlainText(),
            .notes = notes_->toPlainText(),
            .active = active_->isChecked()};
}

// Compares exactly, so even a trailing space counts as a change. A new field has to be added here
// as well as in state and show_fields.
bool SupplierForm::same(const SupplierFields& a, const SupplierFields& b) {
    return a.name == b.name && a.contact_name == b.contact_name && a.phone == b.phone && a.email == b.email &&
           a.website == b.website && a.address == b.address && a.notes == b.notes && a.active == b.active;
}

Id SupplierForm::save(CommercialApi& service) {
    const Supplier saved = service.save_supplier(current_id_, state());
    // Keeping the returned id makes a second save of a new supplier refer to the same record. If
    // the service throws, the id stays as it was.
    current_id_ = saved.id;
    return saved.id;
}

// Builds the text only; nothing is asked or deleted here.
QString supplier_delete_question(const QString& name) {
    return QStringLiteral(
               "¿Eliminar definitivamente el proveedor «%1»?\n\nSe borrarán sus relaciones con artículos y "
               "su "
               "histórico de precios. Los documentos económicos conservarán el resto de sus datos, pero "
               "quedarán sin proveedor asignado.")
        .arg(name);
}

}  // namespace almacenario
