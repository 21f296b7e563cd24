/*
 * Controls access to suppliers, prices, customer types, tags, stock by location, transfers and
 * trade documents. Each operation makes one check under its own literal name and then one call on
 * service_, with no validation, caching or conversion in between. As the return value of check is
 * ignored, only an exception from it keeps the service from being reached. Nothing in these
 * methods ties the literal to the method name, so renaming or copying a method means looking at
 * its literal too.
 */
#include "application/authorization/authorized_commercial_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedCommercialService::AuthorizedCommercialService(std::shared_ptr<CommercialApi> service,
                                                         AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_COMMERCIAL) {
    // By this point the service parameter has been moved from, so the test has to look at
    // service_. A null service is refused at construction instead of failing at the first
    // forwarded call.
    if (!service_) {
        throw std::invalid_argument("AuthorizedCommercialService needs a service");
    }
}

std::vector<Supplier> AuthorizedCommercialService::list_suppliers(const SupplierQuery& query) {
    guard_.check("list_suppliers");
    return service_->list_suppliers(query);
}

Supplier AuthorizedCommercialService::get_supplier(Id supplier_id) {
    guard_.check("get_supplier");
    return service_->get_supplier(supplier_id);
}

// The optional id travels on untouched, and the name checked is "save_supplier" whether or not it
// holds a value. A session therefore cannot be allowed one of the two cases and refused the other
// through this check.
Supplier AuthorizedCommercialService::save_supplier(std::optional<Id> supplier_id,
                                                    const SupplierFields& fields) {
    guard_.check("save_supplier");
    return service_->save_supplier(supplier_id, fields);
}

void AuthorizedCommercialService::delete_supplier(Id supplier_id) {
    guard_.check("delete_supplier");
    service_->delete_supplier(supplier_id);
}

// The link between material and supplier has its own operation name, apart from "save_supplier",
// so the two can be permitted separately.
MaterialSupplier AuthorizedCommercialService::set_material_supplier(Id material_id, Id supplier_id,
                                                                    const QString& supplier_reference,
                                                                    bool preferred) {
    guard_.check("set_material_supplier");
    return service_->set_material_supplier(material_id, supplier_id, supplier_reference, preferred);
}

void AuthorizedCommercialService::remove_material_supplier(Id material_id, Id supplier_id) {
    guard_.check("remove_material_supplier");
    service_->remove_material_supplier(material_id, supplier_id);
}

// include_inactive is not seen by the guard: whoever may list the links may also ask for the
// inactive ones.
std::vector<MaterialSupplier> AuthorizedCommercialService::list_material_suppliers(Id material_id,
                                                                                   bool include_inactive) {
    guard_.check("list_material_suppliers");
    return service_->list_material_suppliers(material_id, include_inactive);
}

SupplierPrice AuthorizedCommercialService::add_supplier_price(Id material_id, Id supplier_id,
                                                              const PriceInput& price, const QString& note) {
    guard_.check("add_supplier_price");
    return service_->add_supplier_price(material_id, supplier_id, price, note);
}

// Takes the link data and the price in a single call, under a name of its own. It is not built
// from set_material_supplier and add_supplier_price above, so their two checks are not made here;
// permission for this operation has to be granted or refused by itself.
SupplierPrice AuthorizedCommercialService::record_supplier_price(Id material_id, Id supplier_id,
                                                                 const QString& supplier_reference,
                                                                 bool preferred, const PriceInput& price,
                                                                 const QString& note) {
    guard_.check("record_supplier_price");
    return service_->record_supplier_price(material_id, supplier_id, supplier_reference, preferred, price,
                                           note);
}

// The limit is passed on as given, so zero or negative values are left to the wrapped service.
std::vector<SupplierPrice> AuthorizedCommercialService::list_supplier_prices(Id material_id, Id supplier_id,
                                                                             int limit) {
    guard_.check("list_supplier_prices");
    return service_->list_supplier_prices(material_id, supplier_id, limit);
}

TariffPrice AuthorizedCommercialService::save_tariff_price(Id material_id, const QString& tariff_code,
                                                           const PriceInput& price) {
    guard_.check("save_tariff_price");
    return service_->save_tariff_price(material_id, tariff_code, price);
}

// One check covers the whole list, however many prices it holds. With three requests the guard is
// asked once, under "save_tariff_prices", and not three times under "save_tariff_price". An empty
// list is still checked and forwarded.
std::vector<TariffPrice> AuthorizedCommercialService::save_tariff_prices(
    Id material_id, const std::vector<TariffPriceRequest>& prices) {
    guard_.check("save_tariff_prices");
    return service_->save_tariff_prices(material_id, prices);
}

std::vector<TariffPrice> AuthorizedCommercialService::list_tariff_prices(Id material_id) {
    guard_.check("list_tariff_prices");
    return service_->list_tariff_prices(material_id);
}

std::vector<CustomerType> AuthorizedCommercialService::list_customer_types(bool include_inactive) {
    guard_.check("list_customer_types");
    return service_->list_customer_types(include_inactive);
}

// As with save_supplier, an empty id and a filled one go through the same operation name.
CustomerType AuthorizedCommercialService::save_customer_type(std::optional<Id> customer_type_id,
                                                             const CustomerTypeFields& fields) {
    guard_.check("save_customer_type");
    return service_->save_customer_type(customer_type_id, fields);
}

void AuthorizedCommercialService::delete_customer_type(Id customer_type_id) {
    guard_.check("delete_customer_type");
    service_->delete_customer_type(customer_type_id);
}

QStringList AuthorizedCommercialService::list_tags(Id material_id) {
    guard_.check("list_tags");
    return service_->list_tags(material_id);
}

// Both overloads of set_tags check the same name, so a session has the same right to either. Keep
// the two literals equal, or the form in which tags are supplied would start to affect permission.
QStringList AuthorizedCommercialService::set_tags(Id material_id, const QStringList& tags) {
    guard_.check("set_tags");
    return service_->set_tags(material_id, tags);
}

// The text is forwarded unsplit: the QString argument selects the wrapped service's own QString
// overload, which keeps the parsing of tags out of this layer.
QStringList AuthorizedCommercialService::set_tags(Id material_id, const QString& tags) {
    guard_.check("set_tags");
    return service_->set_tags(material_id, tags);
}

std::vector<LocationBalance> AuthorizedCommercialService::list_location_balances(Id material_id) {
    guard_.check("list_location_balances");
    return service_->list_location_balances(material_id);
}

// The recursive flag changes what is asked of the service, not what is checked.
std::vector<LocationContent> AuthorizedCommercialService::list_location_contents(Id location_id,
                                                                                 bool recursive) {
    guard_.check("list_location_contents");
    return service_->list_location_contents(location_id, recursive);
}

// The request is forwarded whole, without looking at its contents, so rules about the transfer
// itself have to be enforced by the wrapped service.
StockTransfer AuthorizedCommercialService::transfer_stock(const TransferRequest& transfer) {
    guard_.check("transfer_stock");
    return service_->transfer_stock(transfer);
}

std::vector<StockTransfer> AuthorizedCommercialService::list_transfers(Id material_id, int limit) {
    guard_.check("list_transfers");
    return service_->list_transfers(material_id, limit);
}

// The kind of document is not visible to the guard: whatever the request describes, the name
// checked is "record_trade_document".
TradeDocument AuthorizedCommercialService::record_trade_document(const TradeDocumentRequest& document) {
    guard_.check("record_trade_document");
    return service_->record_trade_document(document);
}

std::vector<TradeDocument> AuthorizedCommercialService::list_trade_documents(
    const TradeDocumentQuery& query) {
    guard_.check("list_trade_documents");
    return service_->list_trade_documents(query);
}

// Counting has a separate name from listing although both take the same query type. A screen that
// shows a list with its total needs both operations permitted.
std::int64_t AuthorizedCommercialService::count_trade_documents(const TradeDocumentQuery& query) {
    guard_.check("count_trade_documents");
    return service_->count_trade_documents(query);
}

std::vector<TradeLine> AuthorizedCommercialService::get_trade_lines(Id document_id) {
    guard_.check("get_trade_lines");
    return service_->get_trade_lines(document_id);
}

// Reversal is checked apart from recording, so being allowed to record a document does not by
// itself answer this check. An empty occurred_at is passed on as empty; no time is filled in here.
TradeDocument AuthorizedCommercialService::reverse_trade_document(Id document_id,
                                                                  const std::optional<QString>& occurred_at,
                                                                  const QString& notes) {
    guard_.check("reverse_trade_document");
    return service_->reverse_trade_document(document_id, occurred_at, notes);
}

// Either bound may be empty and is forwarded that way. The order of the two dates is not tested
// here.
EconomicSummary AuthorizedCommercialService::economic_summary(const std::optional<QString>& date_from,
                                                              const std::optional<QString>& date_to) {
    guard_.check("economic_summary");
    return service_->economic_summary(date_from, date_to);
}

}  // namespace almacenario
