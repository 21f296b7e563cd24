#pragma once

#include "application/commercial/commercial_records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace almacenario {

// Values as the service hands them to the store: texts cleaned, amounts in cents, percentages in
// basis points.
struct SupplierValues {
    QString name{};
    QString contact_name{};
    QString phone{};
    QString email{};
    QString website{};
    QString address{};
    QString notes{};
    bool active = true;
};

struct PriceValues {
    std::int64_t net_cents = 0;
    std::int64_t gross_cents = 0;
    std::int64_t vat_basis_points = 2100;
    QString input_mode{};
};

struct CustomerTypeValues {
    QString name{};
    QString tariff_code{};
    std::int64_t discount_basis_points = 0;
    bool active = true;
};

struct TransferValues {
    Id material_id = 0;
    Id source_location_id = 0;
    Id target_location_id = 0;
    double quantity = 0.0;
    QString reference{};
    QString notes{};
};

struct TradeLineValues {
    Id material_id = 0;
    double quantity = 0.0;
    std::int64_t unit_net_cents = 0;
    std::int64_t vat_basis_points = 2100;
    std::int64_t discount_basis_points = 0;
    std::optional<Id> location_id{};
};

struct TradeDocumentValues {
    DocumentType document_type = DocumentType::Compra;
    std::optional<Id> supplier_id{};
    QString customer_name{};
    std::optional<Id> customer_type_id{};
    QString reference{};
    QString notes{};
    std::optional<QString> occurred_at{};  // absent: the current time
    std::vector<TradeLineValues> lines{};
    std::optional<Id> reversal_of_id{};
};

// What the checks of a trade line need to know about its article.
struct LineArticle {
    Id id = 0;
    QString name{};
    QString unit_name{};
    bool unit_allow_decimals = false;
};

struct TradeDocumentFilter {
    std::optional<Id> material_id{};
    std::optional<DocumentType> document_type{};
    QString search{};  // "#12" is document 12; any other text is searched in the texts
    int limit = 500;
    std::optional<QString> occurred_from{};    // inclusive
    std::optional<QString> occurred_before{};  // exclusive
};

// The commercial store. Every write is one transaction; records come back read after the commit.
class CommercialGateway {
public:
    virtual ~CommercialGateway() = default;

    virtual std::vector<Supplier> list_suppliers(const QString& search, bool include_inactive) = 0;
    virtual Supplier get_supplier(Id supplier_id) = 0;
    virtual Supplier save_supplier(std::optional<Id> supplier_id, const SupplierValues& values) = 0;
    virtual void delete_supplier(Id supplier_id) = 0;

    virtual std::vector<MaterialSupplier> list_material_suppliers(Id material_id, bool include_inactive) = 0;
    virtual MaterialSupplier save_material_supplier(Id material_id, Id supplier_id,
                                                    const QString& supplier_reference, bool preferred) = 0;
    virtual void remove_material_supplier(Id material_id, Id supplier_id) = 0;
    virtual SupplierPrice add_supplier_price(Id material_id, Id supplier_id, const PriceValues& price,
                                             const QString& note) = 0;
    virtual std::vector<SupplierPrice> list_supplier_prices(Id material_id, Id supplier_id, int limit) = 0;
    // The link saved (created or updated) and the price appended in one transaction.
    virtual SupplierPrice save_link_with_price(Id material_id, Id supplier_id,
                                               const QString& supplier_reference, bool preferred,
                                               const PriceValues& price, const QString& note) = 0;

    virtual std::vector<TariffPrice> list_tariff_prices(Id material_id) = 0;
    // All prices in one transaction; an unknown or inactive tariff writes none of them.
    virtual std::vector<TariffPrice> save_tariff_prices(
        Id material_id, const std::vector<std::pair<QString, PriceValues>>& prices) = 0;
    virtual TariffPrice save_tariff_price(Id material_id, const QString& tariff_code,
                                          const PriceValues& price) = 0;

    virtual std::vector<CustomerType> list_customer_types(bool include_inactive) = 0;
    virtual CustomerType save_customer_type(std::optional<Id> customer_type_id,
                                            const CustomerTypeValues& values) = 0;
    virtual void delete_customer_type(Id customer_type_id) = 0;

    virtual QStringList list_tags(Id material_id) = 0;
    virtual QStringList set_tags(Id material_id, const QStringList& tags) = 0;

    virtual std::vector<LocationBalance> list_location_balances(Id material_id) = 0;
    virtual std::vector<LocationContent> list_location_contents(Id location_id, bool recursive) = 0;
    virtual StockTransfer transfer_stock(const TransferValues& transfer) = 0;
    virtual std::vector<StockTransfer> list_transfers(Id material_id, int limit) = 0;

    // The existing ones among `material_ids`, read in one query (a document's lines are checked together).
    virtual std::vector<LineArticle> line_articles(const std::vector<Id>& material_ids) = 0;
    virtual TradeDocument record_trade_document(const TradeDocumentValues& document) = 0;
    virtual std::vector<TradeDocument> list_trade_documents(const TradeDocumentFilter& filter) = 0;
    virtual std::int64_t count_trade_documents(const TradeDocumentFilter& filter) = 0;
    virtual std::vector<TradeLine> get_trade_lines(Id document_id) = 0;
    // `occurred_at` is always given by the service.
    virtual TradeDocument reverse_trade_document(Id document_id, const QString& occurred_at,
                                                 const QString& notes) = 0;
    // Bounds compared as texts with the stored "YYYY-MM-DD HH:MM:SS"; a bare date as upper bound
    // includes that whole day.
    virtual EconomicSummary economic_summary(const std::optional<QString>& date_from,
                                             const std::optional<QString>& date_to) = 0;
};

}  // namespace almacenario
