/*
 * Declares the SQLite-backed gateway through which users of the CommercialGateway interface read
 * and change suppliers, prices, tags, stock transfers and trade documents. The overrides work in
 * ids and plain values, and whatever they return comes back by value, so no SQLite type shows in
 * them. The one field declared here is a shared database handle, so what one call leaves for the
 * next has to lie in the database and not in this object.
 */
#pragma once

#include "application/commercial/commercial_gateway.h"

#include <memory>

namespace almacenario {

class Connection;
// Forward declarations are enough here because the class holds Database only through a shared_ptr;
// a source file that calls into it needs the full definition.
class Database;

// The commercial store over SQLite: master data (suppliers, links and their price history, tariff prices,
// customer types, tags) in sqlite_commercial_gateway.cpp; stock per location, transfers, trade documents
// with their costing and the economic summary in sqlite_trade_store.cpp.
class SQLiteCommercialGateway : public CommercialGateway {
public:
    explicit SQLiteCommercialGateway(std::shared_ptr<Database> database);

    std::vector<Supplier> list_suppliers(const QString& search, bool include_inactive) override;
    Supplier get_supplier(Id supplier_id) override;
    // An absent id differs from every number, so no special value such as 0 is needed to say that
    // none is given.
    Supplier save_supplier(std::optional<Id> supplier_id, const SupplierValues& values) override;
    void delete_supplier(Id supplier_id) override;

    std::vector<MaterialSupplier> list_material_suppliers(Id material_id, bool include_inactive) override;
    MaterialSupplier save_material_supplier(Id material_id, Id supplier_id, const QString& supplier_reference,
                                            bool preferred) override;
    void remove_material_supplier(Id material_id, Id supplier_id) override;
    SupplierPrice add_supplier_price(Id material_id, Id supplier_id, const PriceValues& price,
                                     const QString& note) override;
    std::vector<SupplierPrice> list_supplier_prices(Id material_id, Id supplier_id, int limit) override;
    // Takes the arguments of save_material_supplier and add_supplier_price in one call, and
    // returns the price, not the link.
    SupplierPrice save_link_with_price(Id material_id, Id supplier_id, const QString& supplier_reference,
                                       bool preferred, const PriceValues& price,
                                       const QString& note) override;

    std::vector<TariffPrice> list_tariff_prices(Id material_id) override;
    // A vector of pairs keeps the caller's order and, unlike a map, does not rule out the same
    // code twice.
    std::vector<TariffPrice> save_tariff_prices(
        Id material_id, const std::vector<std::pair<QString, PriceValues>>& prices) override;
    TariffPrice save_tariff_price(Id material_id, const QString& tariff_code,
                                  const PriceValues& price) override;

    std::vector<CustomerType> list_customer_types(bool include_inactive) override;
    CustomerType save_customer_type(std::optional<Id> customer_type_id,
                                    const CustomerTypeValues& values) override;
    void delete_customer_type(Id customer_type_id) override;

    QStringList list_tags(Id material_id) override;
    QStringList set_tags(Id material_id, const QStringList& tags) override;

    std::vector<LocationBalance> list_location_balances(Id material_id) override;
    std::vector<LocationContent> list_location_contents(Id location_id, bool recursive) override;
    StockTransfer transfer_stock(const TransferValues& transfer) override;
    std::vector<StockTransfer> list_transfers(Id material_id, int limit) override;

    std::vector<LineArticle> line_articles(const std::vector<Id>& material_ids) override;
    TradeDocument record_trade_document(const TradeDocumentValues& document) override;
    std::vector<TradeDocument> list_trade_documents(const TradeDocumentFilter& filter) override;
    std::int64_t count_trade_documents(const TradeDocumentFilter& filter) override;
    std::vector<TradeLine> get_trade_lines(Id document_id) override;
    TradeDocument reverse_trade_document(Id document_id, const QString& occurred_at,
                                         const QString& notes) override;
    // Each bound can be absent without the other, so a range may be open at either end.
    EconomicSummary economic_summary(const std::optional<QString>& date_from,
                                     const std::optional<QString>& date_to) override;

    // The statement behind list_trade_documents, for plan checks.
    static QString trade_documents_query(const TradeDocumentFilter& filter);

private:
    // Takes no Connection, so a caller already working on one cannot pass it in.
    TradeDocument read_document(Id document_id);

    // Shared ownership: the database object cannot be destroyed while this gateway still holds it.
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
