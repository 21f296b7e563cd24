/*
 * Edits one customer type and stores it through the commercial service. load(), clear() and copy()
 * all fill the fields through show_fields() and then set or drop the id, and that id decides
 * whether save() updates a type or creates one. The discount travels as whole basis points between
 * the box, the state and the service, which keeps comparisons of two states exact.
 */
#include "presentation/commercial/customer_type_form.h"

#include "presentation/managers/copy_naming.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>

namespace almacenario {
namespace {

const QString PARTICULAR = QStringLiteral("particular");

}  // namespace

CustomerTypeForm::CustomerTypeForm(QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(this);
    tariff_ = new QComboBox(this);
    tariff_->addItem(QStringLiteral("Mayorista"), QStringLiteral("mayorista"));
    tariff_->addItem(QStringLiteral("Minorista"), QStringLiteral("minorista"));
    tariff_->addItem(QStringLiteral("Particular"), PARTICULAR);
    discount_ = new QDoubleSpinBox(this);
    // The C locale fixes the decimal point whatever the system language, so the text state() reads
    // has one form: "12.35", not "12,35".
    discount_->setLocale(QLocale::c());
    discount_->setRange(0.0, 100.0);
    discount_->setDecimals(2);
    discount_->setSuffix(QStringLiteral(" %"));
    active_ = new QCheckBox(QStringLiteral("Activo"), this);
    form->addRow(QStringLiteral("Nombre*"), name_);
    form->addRow(QStringLiteral("Tarifa"), tariff_);
    form->addRow(QStringLiteral("Descuento"), discount_);
    form->addRow(QString(), active_);
    // Runs last because it writes to all four fields, which must exist by then.
    clear();
}

// Leaves current_id_ alone; each caller has to set or reset it to match what is now shown.
void CustomerTypeForm::show_fields(const QString& name, const QString& tariff_code, const Percent& discount,
                                   bool active) {
    name_->setText(name);
    const int index = tariff_->findData(tariff_code);
    // A tariff code the combo does not list falls back to "Particular", and saving the form then
    // stores that code.
    tariff_->setCurrentIndex(index >= 0 ? index : tariff_->findData(PARTICULAR));
    // Basis points are hundredths of a percent: 1235 / 100.0 shows as 12.35.
    discount_->setValue(static_cast<double>(percent_to_basis_points(discount)) / 100.0);
    active_->setChecked(active);
}

void CustomerTypeForm::load(const CustomerType& type) {
    show_fields(type.name, type.tariff_code, type.discount_percent, type.active);
    current_id_ = type.id;
}

void CustomerTypeForm::clear() {
    show_fields(QString(), PARTICULAR, Percent{}, true);
    current_id_.reset();
    name_->setFocus();
}

void CustomerTypeForm::copy(const CustomerType& source, const QStringList& existing_names) {
    show_fields(copy_label(source.name, existing_names), source.tariff_code, source.discount_percent, true);
    // Without an id, the next save creates a new type and leaves the source untouched.
    current_id_.reset();
    name_->setFocus();
    name_->selectAll();
}

CustomerTypeFormState CustomerTypeForm::state() const {
    // The box's text, not its double, is the discount: 12.35 stays 1235 basis points.
    return {.name = name_->text(),
            .tariff_code = tariff_->currentData().toString(),
            .discount_basis_points =
                percent_to_basis_points(_percent(discount_->cleanText(), QStringLiteral("El descuento"))),
            .active = active_->isChecked()};
}

Id CustomerTypeForm::save(CommercialApi& service) {
    const CustomerTypeFormState current = state();
    const CustomerType saved = service.save_customer_type(
        current_id_, {.name = current.name,
                      .tariff_code = current.tariff_code,
                      .discount_percent = basis_points_to_percent(current.discount_basis_points),
                      .active = current.active});
    // Reached only when the service call did not throw, so a failed creation leaves the form
    // without an id. After a success, saving again updates the same type instead of creating a
    // second one.
    current_id_ = saved.id;
    return saved.id;
}

QString customer_type_delete_question(const QString& name) {
    return QStringLiteral(
               "¿Eliminar definitivamente el tipo de cliente «%1»?\n\nLos documentos económicos existentes "
               "se "
               "conservarán, pero quedarán sin ese tipo de cliente asignado.")
        .arg(name);
}

}  // namespace almacenario
