/*
 * Declares the service that answers the CommercialApi calls on top of three shared collaborators.
 * The gateway reads and writes commercial data, the inventory vouches for articles and the
 * catalogue for locations. Callers hand in raw texts and amounts and get finished records back.
 * The private helpers hold the steps that several public methods share.
 */
#pragma once

#include "application/commercial/commercial_api.h"
#include "application/commercial/commercial_gateway.h"

#include <functional>
#include <memory>

namespace almacenario {

// Forward declarations are enough because the class only holds shared pointers to these types; the
// source file includes the full definitions.
class CatalogApi;
class InventoryApi;

// Cleans and validates every commercial input, turns amounts into cents and basis points, checks the
// articles, suppliers and locations it refers to, and hands the clean values to the store. Nothing is
// written when a check fails.
class CommercialService : public CommercialApi {
public:
    // The local date and time "YYYY-MM-DD HH:MM:SS" given to documents recorded without one.
    using Clock = std::function<QString()>;

    // Throws std::invalid_argument when any of the three pointers is null. The clock may be left
    // empty, in which case the local system time is used; passing one gives tests a fixed time.
    CommercialService(std::shared_ptr<CommercialGateway> gateway, std::shared_ptr<InventoryApi> inventory,
                      std::shared_ptr<CatalogApi> catalog, Clock clock = {});

    // Default arguments are chosen by the static type of the caller's expression, not by the
    // override that runs. Those written in this class therefore apply only to calls made through
    // CommercialService itself, so keep them in step with the interface.
    std::vector<Supplier> list_suppliers(const SupplierQuery& query = {}) override;
    Supplier get_supplier(Id supplier_id) override;
    Supplier save_supplier(std::optional<Id> supplier_id, const SupplierFields& fields) override;
    void delete_supplier(Id supplier_id) override;

    MaterialSupplier set_material_supplier(Id material_id, Id supplier_id,
                                           const QString& supplier_reference = {},
                                           bool preferred = false) override;
    void remove_material_supplier(Id material_id, Id supplier_id) override;
    std::vector<MaterialSupplier> list_material_suppliers(Id material_id,
                                                          bool include_inactive = false) override;
    // Creates the link between article and supplier when there is none, and leaves an existing one
    // as it is.
    SupplierPrice add_supplier_price(Id material_id, Id supplier_id, const PriceInput& price,
                                     const QString& note = {}) override;
    std::vector<SupplierPrice> list_supplier_prices(Id material_id, Id supplier_id, int limit = 100) override;
    // Saves the link's details and the price together, so the reference and preferred flag given
    // here are always sent along.
    SupplierPrice record_supplier_price(Id material_id, Id supplier_id, const QString& supplier_reference,
                                        bool preferred, const PriceInput& price,
                                        const QString& note = {}) override;

    TariffPrice save_tariff_price(Id material_id, const QString& tariff_code,
                                  const PriceInput& price) override;
    std::vector<TariffPrice> list_tariff_prices(Id material_id) override;
    // Takes several tariffs of one article; if one price is invalid, none is passed to the store.
    std::vector<TariffPrice> save_tariff_prices(Id material_id,
                                                const std::vector<TariffPriceRequest>& prices) override;

    std::vector<CustomerType> list_customer_types(bool include_inactive = false) override;
    CustomerType save_customer_type(std::optional<Id> customer_type_id,
                                    const CustomerTypeFields& fields) override;
    void delete_customer_type(Id customer_type_id) override;

    QStringList list_tags(Id material_id) override;
    QStringList set_tags(Id material_id, const QStringList& tags) override;
    // Accepts one text with tags separated by commas or semicolons and applies the rules of the
    // list version.
    QStringList set_tags(Id material_id, const QString& tags) override;

    std::vector<LocationBalance> list_location_balances(Id material_id) override;
    std::vector<LocationContent> list_location_contents(Id location_id, bool recursive = true) override;
    StockTransfer transfer_stock(const TransferRequest& transfer) override;
    std::vector<StockTransfer> list_transfers(Id material_id, int limit = 100) override;

    // A missing or blank date in the request is replaced by the clock's time.
    TradeDocument record_trade_document(const TradeDocumentRequest& document) override;
    std::vector<TradeDocument> list_trade_documents(const TradeDocumentQuery& query = {}) override;
    std::int64_t count_trade_documents(const TradeDocumentQuery& query = {}) override;
    std::vector<TradeLine> get_trade_lines(Id document_id) override;
    TradeDocument reverse_trade_document(Id document_id,
                                         const std::optional<QString>& occurred_at = std::nullopt,
                                         const QString& notes = {}) override;
    EconomicSummary economic_summary(const std::optional<QString>& date_from = std::nullopt,
                                     const std::optional<QString>& date_to = std::nullopt) override;

private:
    // Throws unless the article and the supplier exist and the supplier is active. Call it before
    // any write that creates or changes a link.
    Supplier linkable_supplier(Id material_id, Id supplier_id);
    // Throws on invalid amounts, so call it before the first write of an operation.
    PriceValues price_values(const PriceInput& price);
    QString now() const;

    // Shared ownership keeps the collaborators alive as long as the service. The constructor
    // guarantees that these three are not null, so the methods use them without testing.
    std::shared_ptr<CommercialGateway> gateway_;
    std::shared_ptr<InventoryApi> inventory_;
    std::shared_ptr<CatalogApi> catalog_;
    // May be empty, so read the time through now() and don't call this directly.
    Clock clock_;
};

}  // namespace almacenario
