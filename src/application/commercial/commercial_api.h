#pragma once

#include "application/commercial/commercial_records.h"
#include "application/commercial/price_calculator.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace almacenario {

struct SupplierQuery {
    QString search{};
    bool include_inactive = false;
};

struct SupplierFields {
    QString name{};
    QString contact_name{};
    QString phone{};
    QString email{};
    QString website{};
    QString address{};
    QString notes{};
    bool active = true;
};

struct CustomerTypeFields {
    QString name{};
    QString tariff_code{};
    AmountInput discount_percent = 0;
    bool active = true;
};

// One tariff's sale price as typed.
struct TariffPriceRequest {
    QString tariff_code{};
    PriceInput price{};
};

struct TransferRequest {
    Id material_id = 0;
    Id source_location_id = 0;
    Id target_location_id = 0;
    double quantity = 0.0;
    QString reference{};
    QString notes{};
};

struct TradeDocumentRequest {
    QString document_type{};
    std::vector<TradeLineInput> lines{};
    std::optional<Id> supplier_id{};
    QString customer_name{};
    std::optional<Id> customer_type_id{};
    QString reference{};
    QString notes{};
    std::optional<QString> occurred_at{};  // absent: now, local time "YYYY-MM-DD HH:MM:SS"
};

struct TradeDocumentQuery {
    std::optional<Id> material_id{};
    std::optional<QString> document_type{};
    QString search{};
    int limit = 500;
    // Local calendar days "yyyy-MM-dd" compared with occurred_at: from is inclusive, before exclusive.
    std::optional<QString> occurred_from{};
    std::optional<QString> occurred_before{};
};

// Suppliers and purchase prices, sale prices per tariff, customer types, tags, stock per location and
// transfers, trade documents with their economic summary.
class CommercialApi {
public:
    virtual ~CommercialApi() = default;

    virtual std::vector<Supplier> list_suppliers(const SupplierQuery& query = {}) = 0;
    virtual Supplier get_supplier(Id supplier_id) = 0;
    // An absent id creates the supplier.
    virtual Supplier save_supplier(std::optional<Id> supplier_id, const SupplierFields& fields) = 0;
    virtual void delete_supplier(Id supplier_id) = 0;

    virtual MaterialSupplier set_material_supplier(Id material_id, Id supplier_id,
                                                   const QString& supplier_reference = {},
                                                   bool preferred = false) = 0;
    virtual void remove_material_supplier(Id material_id, Id supplier_id) = 0;
    virtual std::vector<MaterialSupplier> list_material_suppliers(Id material_id,
                                                                  bool include_inactive = false) = 0;
    virtual SupplierPrice add_supplier_price(Id material_id, Id supplier_id, const PriceInput& price,
                                             const QString& note = {}) = 0;
    virtual std::vector<SupplierPrice> list_supplier_prices(Id material_id, Id supplier_id,
                                                            int limit = 100) = 0;
    // Saves the link with its reference and preferred flag and appends the price, all or nothing:
    // a refused price leaves the link (and which supplier is preferred) as it was.
    virtual SupplierPrice record_supplier_price(Id material_id, Id supplier_id,
                                                const QString& supplier_reference, bool preferred,
                                                const PriceInput& price, const QString& note = {}) = 0;

    virtual TariffPrice save_tariff_price(Id material_id, const QString& tariff_code,
                                          const PriceInput& price) = 0;
    virtual std::vector<TariffPrice> list_tariff_prices(Id material_id) = 0;
    // Every price is checked before any is written; then all are stored in one transaction.
    virtual std::vector<TariffPrice> save_tariff_prices(Id material_id,
                                                        const std::vector<TariffPriceRequest>& prices) = 0;

    virtual std::vector<CustomerType> list_customer_types(bool include_inactive = false) = 0;
    virtual CustomerType save_customer_type(std::optional<Id> customer_type_id,
                                            const CustomerTypeFields& fields) = 0;
    virtual void delete_customer_type(Id customer_type_id) = 0;

    virtual QStringList list_tags(Id material_id) = 0;
    // Each element is one tag.
    virtual QStringList set_tags(Id material_id, const QStringList& tags) = 0;
    // One text split at commas and semicolons.
    virtual QStringList set_tags(Id material_id, const QString& tags) = 0;

    virtual std::vector<LocationBalance> list_location_balances(Id material_id) = 0;
    virtual std::vector<LocationContent> list_location_contents(Id location_id, bool recursive = true) = 0;
    virtual StockTransfer transfer_stock(const TransferRequest& transfer) = 0;
    virtual std::vector<StockTransfer> list_transfers(Id material_id, int limit = 100) = 0;

    virtual TradeDocument record_trade_document(const TradeDocumentRequest& document) = 0;
    virtual std::vector<TradeDocument> list_trade_documents(const TradeDocumentQuery& query = {}) = 0;
    // How many documents the query selects without its limit.
    virtual std::int64_t count_trade_documents(const TradeDocumentQuery& query = {}) = 0;
    virtual std::vector<TradeLine> get_trade_lines(Id document_id) = 0;
    virtual TradeDocument reverse_trade_document(Id document_id,
                                                 const std::optional<QString>& occurred_at = std::nullopt,
                                                 const QString& notes = {}) = 0;
    virtual EconomicSummary economic_summary(const std::optional<QString>& date_from = std::nullopt,
                                             const std::optional<QString>& date_to = std::nullopt) = 0;
};

}  // namespace almacenario
