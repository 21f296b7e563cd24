/*
 * Works the supplier and customer type managers the way a user does: select a row, edit the form,
 * trigger an action, then compare the list, the form and the stored records. Both managers are
 * handled through their common base, RecordEditorDialog, so the helpers and the permission check
 * find rows and buttons the same way for either. Message boxes and modal windows open inside the
 * call under test, so the code that answers them must be armed just before it. The last test
 * starts from other windows and checks that their buttons lead to the right manager.
 */
#include "commercial_view_fixture.h"
#include "presentation/commercial/customer_type_form.h"
#include "presentation/commercial/customer_type_manager_dialog.h"
#include "presentation/commercial/supplier_form.h"
#include "presentation/commercial/supplier_manager_dialog.h"
#include "presentation/commercial/tariff_prices_dialog.h"
#include "presentation/commercial/trade_history_dialog.h"
#include "presentation/managers/material_manager_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

namespace almacenario {
namespace {

using testing::close_next_message_box;
using testing::SeenMessage;

class CommercialManagers : public ::testing::Test, protected testing::CommercialViews {
protected:
    // Finds the row by record id, so filters and sorting do not matter. An id that is not listed
    // gives an invalid index and therefore an empty string, not a crash.
    static QString cell(RecordEditorDialog& dialog, Id id, int column) {
        return dialog.index_of(id).siblingAtColumn(column).data().toString();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
    // old selection. The message names the id to make that clear.
    static void select(RecordEditorDialog& dialog, Id id) {
        ASSERT_TRUE(dialog.index_of(id).isValid()) << "not listed: " << id;
        dialog.list_view()->setCurrentIndex(dialog.index_of(id));
    }
    // Inactive suppliers are searched too, so an empty result means that the record is gone or was
    // never stored, not just deactivated. The name must match exactly, including case.
    std::optional<Supplier> stored_supplier(const QString& name) {
        for (const Supplier& supplier : commercial.list_suppliers({.include_inactive = true})) {
            if (supplier.name == name) {
                return supplier;
            }
        }
        return std::nullopt;
    }
};

TEST_F(CommercialManagers, SuppliersAreListedEditedCopiedApartAndSaved) {
    const Supplier second = commercial.save_supplier(
        std::nullopt, {.name = QStringLiteral("Suministros Norte 2"), .contact_name = QStringLiteral("Ana")});
    commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Suministros Norte 3"), .active = false});

    SupplierManagerDialog dialog(services(), second.id);
    EXPECT_EQ(dialog.current_id(), second.id);
    EXPECT_EQ(dialog.supplier_form()->name_field()->text(), QStringLiteral("Suministros Norte 2"));
    EXPECT_EQ(cell(dialog, second.id, 1), QStringLiteral("Ana"));
    EXPECT_EQ(cell(dialog, second.id, 2), QStringLiteral("Activo"));
    // Only the active supplier is listed until the check box is ticked; then the inactive one
    // appears as the second entry.
    EXPECT_EQ(dialog.listed_ids().size(), 1u);
    dialog.inactive_check()->setChecked(true);
    ASSERT_EQ(dialog.listed_ids().size(), 2u);
    EXPECT_EQ(cell(dialog, dialog.listed_ids()[1], 2), QStringLiteral("Eliminado"));

    // The hidden-by-default inactive supplier still counts for the copy's name.
    dialog.inactive_check()->setChecked(false);
    select(dialog, second.id);
    dialog.copy_selected();
    // A copy has no id of its own yet, so saving it creates a new supplier and leaves the source
    // alone.
    EXPECT_FALSE(dialog.current_id().has_value());
    // Numbers 2 and 3 are taken, so the next free name ends in 4.
    EXPECT_EQ(dialog.supplier_form()->name_field()->text(), QStringLiteral("Suministros Norte 4"));
    EXPECT_EQ(dialog.supplier_form()->contact_field()->text(), QStringLiteral("Ana"));
    dialog.supplier_form()->email_field()->setText(QStringLiteral("norte4@example.com"));
    dialog.save_and_new();
    const std::optional<Supplier> copy = stored_supplier(QStringLiteral("Suministros Norte 4"));
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->email, QStringLiteral("norte4@example.com"));
    EXPECT_EQ(copy->contact_name, QStringLiteral("Ana"));
    EXPECT_TRUE(copy->active);
    // After save_and_new the form is ready for another record: no id, an empty name and the active
    // box ticked.
    EXPECT_FALSE(dialog.current_id().has_value());
    EXPECT_TRUE(dialog.supplier_form()->name_field()->text().isEmpty());
    EXPECT_TRUE(dialog.supplier_form()->active_field()->isChecked());

    // A refused save keeps what was typed.
    dialog.supplier_form()->name_field()->setText(QStringLiteral("suministros norte 2"));
    SeenMessage refused;
    close_next_message_box(&refused, QMessageBox::Ok);
    EXPECT_FALSE(dialog.save());
    EXPECT_EQ(refused.count, 1);
    EXPECT_EQ(dialog.supplier_form()->name_field()->text(), QStringLiteral("suministros norte 2"));
}

TEST_F(CommercialManagers, DeletingASupplierAsksFirstAndKeepsItsDocuments) {
    const Supplier north = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Norte")});
    const Id article_id = article(QStringLiteral("A-1"));
    // A purchase that refers to the supplier, so that the deletion has a document to leave behind.
    commercial.record_trade_document(
        {.document_type = QStringLiteral("compra"),
         .lines = {{.material_id = article_id, .quantity = 2, .unit_net = AmountInput("3")}},
         .supplier_id = north.id});

    SupplierManagerDialog dialog(services(), north.id);
    SeenMessage asked;
    // Answering No must leave the supplier stored; the same call is repeated below with Yes.
    close_next_message_box(&asked, QMessageBox::No);
    dialog.delete_selected();
    EXPECT_EQ(asked.title, QStringLiteral("Almacenario"));
    // Only the start of the question is compared, so the text after it can change without breaking
    // the test.
    EXPECT_TRUE(asked.text.startsWith(QStringLiteral("¿Eliminar definitivamente el proveedor «Norte»?")));
    EXPECT_TRUE(stored_supplier(QStringLiteral("Norte")).has_value());

    close_next_message_box(nullptr, QMessageBox::Yes);
    dialog.delete_selected();
    EXPECT_FALSE(stored_supplier(QStringLiteral("Norte")).has_value());
    EXPECT_TRUE(dialog.listed_ids().empty());
    EXPECT_FALSE(dialog.current_id().has_value());
    const std::vector<TradeDocument> documents = commercial.list_trade_documents();
    ASSERT_EQ(documents.size(), 1u);
    // The document survives the deletion and only its link to the supplier is emptied.
    EXPECT_FALSE(documents[0].supplier_id.has_value());
}

TEST_F(CommercialManagers, CustomerTypesShowTheirTariffAndDiscountAndSaveAndNewStartsAfresh) {
    const CustomerType shop =
        commercial.save_customer_type(std::nullopt, {.name = QStringLiteral("Tienda"),
                                                     .tariff_code = QStringLiteral("minorista"),
                                                     .discount_percent = AmountInput("12.5"),
                                                     .active = false});

    // Counted after Tienda is saved, and used as the baseline for the later counts so that they
    // hold whatever types are already stored.
    const std::size_t stored_before = commercial.list_customer_types(true).size();
    CustomerTypeManagerDialog dialog(services());
    EXPECT_FALSE(dialog.current_id().has_value());
    // Tienda is inactive but listed at once: this manager shows inactive types without a check box
    // having to be ticked.
    EXPECT_EQ(dialog.listed_ids().size(), stored_before);
    EXPECT_EQ(dialog.search_edit(), nullptr);
    // The list shows the tariff's label and not its code, and the discount with two decimals, so
    // 12.5 reads 12.50 %.
    EXPECT_EQ(cell(dialog, shop.id, 1), QStringLiteral("Minorista"));
    EXPECT_EQ(cell(dialog, shop.id, 2), QStringLiteral("12.50 %"));
    EXPECT_EQ(cell(dialog, shop.id, 3), QStringLiteral("Eliminado"));

    CustomerTypeForm* form = dialog.customer_type_form();
    form->name_field()->setText(QStringLiteral("Taller"));
    testing::choose_text(form->tariff_field(), QStringLiteral("Mayorista"));
    form->discount_field()->setValue(7.25);
    dialog.save_and_new();
    // The same form object is reset in place: empty name, the Particular tariff and no discount.
    EXPECT_EQ(form->name_field()->text(), QString());
    EXPECT_EQ(form->tariff_field()->currentText(), QStringLiteral("Particular"));
    EXPECT_EQ(form->discount_field()->value(), 0.0);
    ASSERT_EQ(dialog.listed_ids().size(), stored_before + 1);

    const std::vector<CustomerType> types = commercial.list_customer_types(true);
    const auto workshop = std::find_if(
        types.begin(), types.end(), [](const CustomerType& t) { return t.name == QStringLiteral("Taller"); });
    // Must stop the test here, because the end iterator may not be dereferenced below.
    ASSERT_NE(workshop, types.end());
    EXPECT_EQ(workshop->tariff_code, QStringLiteral("mayorista"));
    // 7.25 % is 725 basis points. Comparing whole numbers avoids rounding and differences in how
    // the amount is written.
    EXPECT_EQ(percent_to_basis_points(workshop->discount_percent), 725);

    // Editing an existing type keeps its id; "Guardar" then closes the window.
    select(dialog, shop.id);
    form->discount_field()->setValue(15);
    // The window has to be visible first, or the check after save_and_close would pass without
    // anything being closed.
    dialog.show();
    dialog.save_and_close();
    EXPECT_FALSE(dialog.isVisible());
    // The count has not grown since Taller was added, so the edit changed the existing record. Its
    // 15 % is 1500 basis points.
    EXPECT_EQ(commercial.list_customer_types(true).size(), stored_before + 1);
    for (const CustomerType& type : commercial.list_customer_types(true)) {
        if (type.id == shop.id) {
            EXPECT_EQ(percent_to_basis_points(type.discount_percent), 1500);
        }
    }

    CustomerTypeManagerDialog again(services());
    select(again, shop.id);
    close_next_message_box(nullptr, QMessageBox::Yes);
    again.delete_selected();
    // One type was added and one deleted, which brings the count back to the baseline.
    EXPECT_EQ(commercial.list_customer_types(true).size(), stored_before);
}

TEST_F(CommercialManagers, WritingActionsNeedTheCommercialRight) {
    const Supplier north = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Norte")});
    const AuthSession viewer = session_with({PERM_INVENTORY_VIEW});
    SupplierManagerDialog suppliers(services(viewer), north.id);
    CustomerTypeManagerDialog types(services(viewer));
    // The list's type is spelled out because the two addresses have different pointer types, from
    // which no common element type can be deduced.
    for (RecordEditorDialog* dialog : std::initializer_list<RecordEditorDialog*>{&suppliers, &types}) {
        for (EditorAction action : {EditorAction::New, EditorAction::Copy, EditorAction::SaveAndNew,
                                    EditorAction::Save, EditorAction::Delete}) {
            QPushButton* button = dialog->button(action);
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
            EXPECT_TRUE(button->toolTip().contains(PERM_COMMERCIAL_MANAGE))
                << button->toolTip().toStdString();
        }
    }
    // Without the right only writing is blocked; the record is still loaded and readable.
    EXPECT_EQ(suppliers.supplier_form()->name_field()->text(), QStringLiteral("Norte"));
}

TEST_F(CommercialManagers, TradeWindowsOpenTheManagers) {
    const Id article_id = article(QStringLiteral("A-1"));
    TradeHistoryDialog history(services());
    TariffPricesDialog tariffs(services(), inventory.get_material(article_id));
    MaterialManagerDialog articles(services(), article_id);
    QPushButton* articles_suppliers = nullptr;
    // The button is looked up by its caption among all nested children, so a changed caption or
    // interface language would make this search fail.
    for (QPushButton* button : articles.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Proveedores")) {
            articles_suppliers = button;
        }
    }
    ASSERT_NE(articles_suppliers, nullptr);
    const std::pair<QPushButton*, QString> openers[] = {
        {history.suppliers_button(), QStringLiteral("Proveedores")},
        {history.customer_types_button(), QStringLiteral("Tipos de cliente y descuentos")},
        {tariffs.customer_types_button(), QStringLiteral("Tipos de cliente y descuentos")},
        {articles_suppliers, QStringLiteral("Proveedores")},
    };
    for (const auto& [button, title] : openers) {
        // The parent windows are never shown, so isVisible() would be false for every button.
        // isHidden() tells only whether the button itself was hidden.
        EXPECT_FALSE(button->isHidden()) << button->text().toStdString();
        QString opened;
        // Armed before the click, because the click does not return until the modal window closes.
        // The callback notes the title and rejects the dialog; if no manager opens, `opened` stays
        // empty and the comparison fails.
        testing::when_modal<RecordEditorDialog>([&opened](RecordEditorDialog* dialog) {
            opened = dialog->windowTitle();
            dialog->reject();
        });
        button->click();
        EXPECT_EQ(opened, title) << button->text().toStdString();
    }

    SeenMessage missing;
    close_next_message_box(&missing, QMessageBox::Ok);
    // With no commercial service the call must end in a message instead of opening the manager.
    open_supplier_manager(nullptr, AuthorizedServices{});
    EXPECT_EQ(missing.text, QStringLiteral("Servicio comercial no disponible."));
}

}  // namespace
}  // namespace almacenario
