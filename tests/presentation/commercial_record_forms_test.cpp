/*
 * Checks the supplier and customer type forms on their own, outside the manager windows, by
 * loading, copying, clearing and saving records through the commercial service. What ties the
 * steps together is the form's current id: loading and a successful save set it, while copying and
 * clearing drop it, so a saved copy becomes a record of its own.
 */
#include "commercial_view_fixture.h"
#include "domain/errors.h"
#include "presentation/commercial/customer_type_form.h"
#include "presentation/commercial/supplier_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace almacenario {
namespace {

class CommercialRecordForms : public ::testing::Test, protected testing::CommercialViews {};

TEST_F(CommercialRecordForms, ASupplierIsLoadedCopiedAndSaved) {
    // Inactive and with a two-line address, so the copy below can show which values it takes over
    // and which it resets.
    const Supplier stored =
        commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Suministros Norte 2"),
                                                .phone = QStringLiteral("600 111 222"),
                                                .address = QStringLiteral("Calle 1\nBilbao"),
                                                .active = false});
    SupplierForm form;
    form.load(stored);
    EXPECT_EQ(form.current_id(), stored.id);
    EXPECT_FALSE(form.active_field()->isChecked());
    const SupplierFields loaded = form.state();

    // The taken names are passed in by the caller and compared without regard to case:
    // "suministros norte 3" blocks number 3, so the copy gets 4.
    form.copy(stored, {QStringLiteral("Suministros Norte 2"), QStringLiteral("suministros norte 3")});
    EXPECT_EQ(form.name_field()->text(), QStringLiteral("Suministros Norte 4"));
    EXPECT_EQ(form.address_field()->toPlainText(), QStringLiteral("Calle 1\nBilbao"));
    // A copy starts as active even though its source is not.
    EXPECT_TRUE(form.active_field()->isChecked());
    EXPECT_FALSE(form.current_id().has_value());
    EXPECT_FALSE(SupplierForm::same(form.state(), loaded));

    const Id copy = form.save(commercial);
    EXPECT_NE(copy, stored.id);
    // The form adopts the id of the record it has just created.
    EXPECT_EQ(form.current_id(), copy);
    EXPECT_EQ(commercial.get_supplier(copy).phone, QStringLiteral("600 111 222"));

    form.clear();
    EXPECT_TRUE(SupplierForm::same(form.state(), SupplierFields{}));
    EXPECT_FALSE(form.current_id().has_value());
}

TEST_F(CommercialRecordForms, ARefusedSupplierKeepsTheFormAsTyped) {
    SupplierForm form;
    form.clear();
    form.phone_field()->setText(QStringLiteral("600"));
    // The form lets the error through and shows no message itself; the caller has to catch it. The
    // typed values and the missing id must survive the throw.
    EXPECT_THROW(form.save(commercial), ValidationError);  // no name
    EXPECT_EQ(form.phone_field()->text(), QStringLiteral("600"));
    EXPECT_FALSE(form.current_id().has_value());
    EXPECT_TRUE(commercial.list_suppliers({.include_inactive = true}).empty());
}

TEST_F(CommercialRecordForms, ACustomerTypeKeepsItsTariffAndExactDiscount) {
    CustomerTypeForm form;
    EXPECT_EQ(form.state(), (CustomerTypeFormState{.tariff_code = QStringLiteral("particular")}));
    form.name_field()->setText(QStringLiteral("Taller"));
    // Selected by the tariff code in the item data, which does not depend on the label shown.
    form.tariff_field()->setCurrentIndex(form.tariff_field()->findData(QStringLiteral("mayorista")));
    // 12.35 has no exact binary form, so the stored text "12.35" shows that the spin box value is
    // turned into a clean two-decimal amount.
    form.discount_field()->setValue(12.35);
    const Id id = form.save(commercial);

    CustomerType stored;
    for (const CustomerType& type : commercial.list_customer_types(true)) {
        if (type.id == id) {
            stored = type;
        }
    }
    EXPECT_EQ(stored.discount_percent.to_string(), QStringLiteral("12.35"));
    EXPECT_EQ(stored.tariff_code, QStringLiteral("mayorista"));

    CustomerTypeForm other;
    other.load(stored);
    EXPECT_EQ(other.state(), form.state());
    // A taken name without a number gets 2 as its first suffix.
    other.copy(stored, {QStringLiteral("Taller")});
    EXPECT_EQ(other.name_field()->text(), QStringLiteral("Taller 2"));
    EXPECT_EQ(other.discount_field()->text(), QStringLiteral("12.35 %"));
    EXPECT_FALSE(other.current_id().has_value());
    other.clear();
    EXPECT_EQ(other.tariff_field()->currentData().toString(), QStringLiteral("particular"));
    EXPECT_EQ(other.discount_field()->value(), 0.0);
}

}  // namespace
}  // namespace almacenario
