/*
 * Holds the plain records that the commercial service takes in and returns, plus the conversions
 * around DocumentType. The records carry data without checking it. Amounts a caller submits travel
 * as AmountInput, while amounts in finished records are Money and Percent. An optional field keeps
 * "there is none" apart from a zero or an empty text.
 */
#pragma once

#include "application/commercial/money.h"
#include "domain/records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace almacenario {

// The five kinds of trade document, stored as their code words.
enum class DocumentType { Compra, Venta, DevolucionCompra, DevolucionVenta, Perdida };

QString document_type_code(DocumentType type);
// The type of a stored or cleaned code; nothing for any other text.
std::optional<DocumentType> document_type_from_code(const QString& code);
// Purchases and sales returns bring stock in; the other three take it out.
bool is_entry_type(DocumentType type);
// The type of the document that cancels one of `type`.
DocumentType reversal_type(DocumentType type);

struct Supplier {
    Id id = 0;
    QString name;
    QString contact_name;
    QString phone;
    QString email;
    QString website;
    QString address;
    QString notes;
    bool active = true;
    QString created_at;
    QString updated_at;
};

// Tied to the link between article and supplier through material_supplier_id, so a price names
// neither of the two directly.
struct SupplierPrice {
    Id id = 0;
    Id material_supplier_id = 0;
    Money net;
    Money gross;
    Percent vat_percent;
    QString input_mode;
    QString note;
    QString recorded_at;
};

struct MaterialSupplier {
    Id id = 0;
    Id material_id = 0;
    Id supplier_id = 0;
    QString supplier_name;
    QString supplier_reference;
    bool preferred = false;
    bool active = true;  // the supplier's flag
    // Absent while the link has no price, which is possible because a link can be saved without
    // one.
    std::optional<SupplierPrice> latest_price;
};

struct TariffPrice {
    QString tariff_code;
    QString tariff_name;
    Money net;
    Money gross;
    Percent vat_percent;
    QString input_mode;
};

struct CustomerType {
    Id id = 0;
    QString name;
    QString tariff_code;
    QString tariff_name;
    Percent discount_percent;
    bool active = true;
};

// Being an inline variable, this is one shared object however many source files include the
// header.
inline const QString UNLOCATED_PATH = QStringLiteral("Sin ubicación");

struct LocationBalance {
    Id material_id = 0;
    std::optional<Id> location_id;  // absent for the "Sin ubicación" remainder
    QString location_path;
    double quantity = 0.0;
};

struct LocationContent {
    Id material_id = 0;
    QString sku;
    QString material_name;
    QString unit_symbol;
    double quantity = 0.0;
    std::optional<Id> location_id;
    QString location_path;
};

struct StockTransfer {
    Id id = 0;
    Id material_id = 0;
    Id source_location_id = 0;
    QString source_path;
    Id target_location_id = 0;
    QString target_path;
    double quantity = 0.0;
    QString reference;
    QString notes;
    QString created_at;
};

// One line as a caller submits it.
struct TradeLineInput {
    Id material_id = 0;
    double quantity = 0.0;
    AmountInput unit_net = 0;
    AmountInput vat_percent = default_vat();
    AmountInput discount_percent = 0;
    std::optional<Id> location_id{};  // absent: the article's default location
};

struct TradeDocument {
    Id id = 0;
    DocumentType document_type = DocumentType::Compra;
    std::optional<Id> supplier_id;
    // The supplier's name travels beside its id, and both are optional together with the customer
    // type, since a document need not have either party.
    std::optional<QString> supplier_name;
    QString customer_name;
    std::optional<Id> customer_type_id;
    std::optional<QString> customer_type_name;
    QString reference;
    QString notes;
    QString occurred_at;
    // Absent on a document that does not cancel another one.
    std::optional<Id> reversal_of_id;
    Money total_net;
    Money total_vat;
    Money total_gross;
    // Absent is not the same as a Money of zero, so test the optional before showing or adding it.
    // The same holds for result_net and for the two matching fields of TradeLine.
    std::optional<Money> cost_basis_net;
    std::optional<Money> result_net;
    QString created_at;
};

struct TradeLine {
    Id id = 0;
    Id document_id = 0;
    Id material_id = 0;
    QString sku;
    QString material_name;
    // Quantities are binary floating point while the amounts beside them are not, so don't compare
    // quantities for exact equality.
    double quantity = 0.0;
    Money unit_net;
    Percent vat_percent;
    Percent discount_percent;
    Money net_total;
    Money vat_total;
    Money gross_total;
    std::optional<Money> cost_basis_net;
    std::optional<Money> result_net;
    std::optional<Id> location_id;
    std::optional<QString> location_path;
};

struct EconomicSummary {
    Money purchases_net;
    Money sales_net;
    Money returns_net;
    Money cost_of_sales_net;
    Money result_net;
    Money losses_net;
};

}  // namespace almacenario
