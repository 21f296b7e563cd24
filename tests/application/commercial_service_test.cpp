/*
 * Checks what the commercial service refuses, in which order it checks, and how it normalises the
 * input it accepts. The setup creates an active and an inactive location, an active and an
 * inactive supplier, and an article with stock. The first test runs a table of refused calls and
 * counts rows at the end, the second covers transfer quantities, and the third follows sales, tags
 * and supplier prices through to their stored form. Error messages are compared whole, because
 * they tell which check stopped the call.
 */
#include "domain/errors.h"
#include "support/commercial_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace almacenario {
namespace {

using testing::error_message;

class CommercialServiceTest : public ::testing::Test, protected testing::CommercialFixture {
protected:
    void SetUp() override {
        // The order matters: the article needs its location and the stock entry needs the article.
        // The closed location is created first and then switched off by an update.
        shelf = location(QStringLiteral("Estante"));
        closed = location(QStringLiteral("Cerrado"));
        Location archived = catalog.get_location(closed);
        archived.active = false;
        catalog.update_location(archived);
        article_id = article(QStringLiteral("A1"), shelf);
        supplier_id = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Alfa")}).id;
        // This supplier exists but is inactive, so refusing it is a different case from an unknown
        // id.
        inactive_supplier =
            commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Baja"), .active = false}).id;
        // With 10 pieces in stock, the calls below are refused for the reason under test and not
        // for lack of stock.
        inventory.register_entry(article_id, 10);
    }

    // The ids stay 0 until SetUp fills them in for each test.
    Id shelf = 0;
    Id closed = 0;
    Id article_id = 0;
    Id supplier_id = 0;
    Id inactive_supplier = 0;
};

// One refused call with the exact message it must give; the name only identifies the row when it
// fails.
struct RefusalCase {
    const char* name;
    std::function<void()> call;
    QString message;
};

TEST_F(CommercialServiceTest, RefusalsAndTheirOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One character more than the limit of 180.
    const QString long_text(181, QLatin1Char('x'));
    // Records a sale with a single line. The test article is filled in only where the row leaves
    // the id unset, so the row with article 999 keeps its own id.
    auto line = [&](TradeLineInput input) {
        input.material_id = input.material_id ? input.material_id : article_id;
        commercial.record_trade_document({.document_type = QStringLiteral("venta"), .lines = {input}});
    };
    // The article is fixed, so a row varies only the two locations and the quantity.
    auto transfer = [&](Id source, Id target, double quantity) {
        commercial.transfer_stock({.material_id = article_id,
                                   .source_location_id = source,
                                   .target_location_id = target,
                                   .quantity = quantity});
    };
    // Several rows break two rules at once, and the expected message shows which check comes
    // first. For example, article 999 with supplier 999 must report the article, and a transfer
    // from 999 to 999 must report equal locations before either is looked up.
    const RefusalCase cases[] = {
        {"supplier name of blanks", [&] { commercial.save_supplier(std::nullopt, {.name = "   "}); },
         "El nombre del proveedor es obligatorio."},
        {"supplier name too long", [&] { commercial.save_supplier(std::nullopt, {.name = long_text}); },
         "El nombre del proveedor no puede superar 180 caracteres."},
        {"e-mail too long names no field",
         [&] { commercial.save_supplier(std::nullopt, {.name = "Gamma", .email = long_text}); },
         "El valor no puede superar 180 caracteres."},
        {"inactive supplier cannot be linked",
         [&] { commercial.set_material_supplier(article_id, inactive_supplier); },
         "No se puede asignar un proveedor inactivo."},
        {"unknown supplier", [&] { commercial.set_material_supplier(article_id, 999); },
         "El proveedor indicado no existe."},
        {"unknown article before the supplier", [&] { commercial.set_material_supplier(999, 999); },
         "El material indicado no existe."},
        {"discount checked before the name",
         [&] {
             // The name is missing too, yet the discount of 120 is reported; the next row repeats
             // the missing name with a valid discount.
             commercial.save_customer_type(std::nullopt,
                                           {.tariff_code = "minorista", .discount_percent = 120});
         },
         "El descuento debe estar entre 0 y 100."},
        {"customer type name required",
         [&] { commercial.save_customer_type(std::nullopt, {.tariff_code = "minorista"}); },
         "El tipo de cliente es obligatorio."},
        {"tag too long", [&] { commercial.set_tags(article_id, QStringList{QString(81, QLatin1Char('t'))}); },
         "Las etiquetas no pueden superar 80 caracteres."},
        {"transfer to itself fails before any lookup", [&] { transfer(999, 999, 1); },
         "El origen y el destino deben ser distintos."},
        {"transfer to an inactive location", [&] { transfer(shelf, closed, 1); },
         "El origen y el destino deben estar activos."},
        {"unknown document type",
         [&] { commercial.record_trade_document({.document_type = "regalo", .lines = {}}); },
         "El tipo de operación económica no es válido."},
        {"document without lines", [&] { commercial.record_trade_document({.document_type = "venta"}); },
         "La operación debe contener al menos una línea."},
        {"unknown supplier on a purchase",
         [&] {
             // The article and quantity are valid, which leaves supplier 999 as the reason for the
             // refusal.
             commercial.record_trade_document({.document_type = "compra",
                                               .lines = {{.material_id = article_id, .quantity = 1}},
                                               .supplier_id = 999});
         },
         "El proveedor indicado no existe."},
        {"zero quantity", [&] { line({.quantity = 0}); }, "Las cantidades deben ser mayores que cero."},
        {"not-a-number quantity", [&] { line({.quantity = nan}); },
         "Las cantidades deben ser mayores que cero."},
        {"infinite quantity", [&] { line({.quantity = inf}); }, "Las cantidades deben ser mayores que cero."},
        {"fraction of a whole unit", [&] { line({.quantity = 1.5}); },
         "«Artículo A1» no admite cantidades decimales."},
        {"negative unit price", [&] { line({.quantity = 1, .unit_net = "-1"}); },
         "El precio unitario no puede ser negativo."},
        {"bad VAT", [&] { line({.quantity = 1, .vat_percent = "x"}); }, "El IVA no es válido."},
        {"discount out of range", [&] { line({.quantity = 1, .discount_percent = "100.01"}); },
         "El descuento debe estar entre 0 y 100."},
        {"unknown article in a line", [&] { line({.material_id = 999, .quantity = 1}); },
         "El material indicado no existe."},
        {"line prices are checked before the texts",
         [&] {
             // Both the price and the reference are wrong, and the price is reported because lines
             // are checked first.
             commercial.record_trade_document(
                 {.document_type = "venta",
                  .lines = {{.material_id = article_id, .quantity = 1, .unit_net = "abc"}},
                  .reference = long_text});
         },
         "El precio unitario no es válido."},
        {"reference too long",
         [&] {
             // The same long reference with a valid line, so the check of the texts is reached.
             commercial.record_trade_document({.document_type = "venta",
                                               .lines = {{.material_id = article_id, .quantity = 1}},
                                               .reference = long_text});
         },
         "El valor no puede superar 180 caracteres."},
    };
    // The calls are caught as InventoryError because the rows fail with different kinds of error;
    // the message then tells them apart.
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_message<InventoryError>([&] { c.call(); }), c.message);
    }
    // Counted once after the whole table, so a row left behind by any of the refused calls would
    // show here.
    EXPECT_EQ(count("trade_documents"), 0);
    EXPECT_EQ(count("material_suppliers"), 0);
    EXPECT_EQ(count("stock_transfers"), 0);
}

TEST_F(CommercialServiceTest, TransferQuantities) {
    const Id other = location(QStringLiteral("Otro"));
    // Returns the message of the refusal; both locations are active and different, so only the
    // quantity can be at fault.
    auto transfer = [&](double quantity) {
        return error_message<ValidationError>([&] {
            commercial.transfer_stock({.material_id = article_id,
                                       .source_location_id = shelf,
                                       .target_location_id = other,
                                       .quantity = quantity});
        });
    };
    // NaN and infinity have their own message, separate from the one for numbers that are not
    // above zero.
    EXPECT_EQ(transfer(std::numeric_limits<double>::quiet_NaN()),
              QStringLiteral("La cantidad del traslado no es válida."));
    EXPECT_EQ(transfer(std::numeric_limits<double>::infinity()),
              QStringLiteral("La cantidad del traslado no es válida."));
    EXPECT_EQ(transfer(-1), QStringLiteral("La cantidad del traslado debe ser mayor que cero."));
    // The article's unit counts whole pieces, so half a piece cannot be moved.
    EXPECT_EQ(transfer(0.5), QStringLiteral("La unidad «Unidad» no admite decimales."));
    // The article is switched off last, because the quantity checks above need it active.
    Material inactive = inventory.get_material(article_id);
    inactive.active = false;
    inventory.update_material(inactive);
    // The quantity and locations are now valid, and the error is a conflict with the article's
    // state instead of a validation error.
    EXPECT_EQ(error_message<ConflictError>([&] {
                  commercial.transfer_stock({.material_id = article_id,
                                             .source_location_id = shelf,
                                             .target_location_id = other,
                                             .quantity = 1});
              }),
              QStringLiteral("No se puede trasladar un material inactivo."));
}

TEST_F(CommercialServiceTest, NormalisesTypesTagsTariffsAndQuantities) {
    // The type has capitals and blanks, the quantity is off by 1e-10, the price uses a decimal
    // comma and the customer has blanks around the name; the service must accept and tidy them
    // all.
    const TradeDocument sale = commercial.record_trade_document(
        {.document_type = QStringLiteral(" Venta "),
         .lines = {{.material_id = article_id, .quantity = 2 + 1e-10, .unit_net = "1,5"}},
         .customer_name = QStringLiteral("  Taller Ruiz ")});
    EXPECT_EQ(sale.document_type, DocumentType::Venta);
    EXPECT_EQ(sale.customer_name, QStringLiteral("Taller Ruiz"));
    EXPECT_EQ(commercial.get_trade_lines(sale.id).at(0).quantity, 2.0);  // stored as the whole number
    // 2 × 1.5 is exactly 3.00, with no trace of the extra 1e-10.
    EXPECT_EQ(sale.total_net.to_string(), QStringLiteral("3.00"));

    // Commas and semicolons both separate tags. Blanks are trimmed, empty parts dropped, "Inox"
    // counts as a repeat of "inox", and the result is sorted, so "1/4" comes first.
    EXPECT_EQ(commercial.set_tags(article_id, QStringLiteral(" inox; Inox, 1/4, ,")),
              (QStringList{"1/4", "inox"}));

    // A purchase price for an unlinked supplier creates the link, not preferred and without reference; a
    // refused price creates nothing.
    EXPECT_ANY_THROW(commercial.add_supplier_price(article_id, supplier_id, {.net = "abc"}));
    EXPECT_EQ(count("material_suppliers"), 0);
    // The supplier has no link yet, so this call has to create one before the price can belong to
    // it.
    commercial.add_supplier_price(article_id, supplier_id, {.net = 2});
    MaterialSupplier link = commercial.list_material_suppliers(article_id).at(0);
    EXPECT_FALSE(link.preferred);
    EXPECT_TRUE(link.supplier_reference.isEmpty());
    // The link now gets a reference and the preference, so that the next price can be seen to
    // leave both alone.
    commercial.set_material_supplier(article_id, supplier_id, QStringLiteral("REF"), true);
    commercial.add_supplier_price(article_id, supplier_id, {.net = 3});
    link = commercial.list_material_suppliers(article_id).at(0);
    EXPECT_TRUE(link.preferred);
    EXPECT_EQ(link.supplier_reference, QStringLiteral("REF"));
    // The second price, 3, is the latest and replaces the 2 recorded before it.
    EXPECT_EQ(link.latest_price->net.to_string(), QStringLiteral("3.00"));
    // Even an existing link refuses an inactive supplier.
    commercial.save_supplier(supplier_id, {.name = QStringLiteral("Alfa"), .active = false});
    EXPECT_EQ(
        error_message<ConflictError>([&] { commercial.set_material_supplier(article_id, supplier_id); }),
        QStringLiteral("No se puede asignar un proveedor inactivo."));
}

}  // namespace
}  // namespace almacenario
