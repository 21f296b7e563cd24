/*
 * Carries out the commercial operations in a fixed pattern: look up the ids that are referred to,
 * clean the texts and amounts into a separate values struct, then make the gateway call. Many
 * look-ups are made only for the error they raise, and their result is dropped. Since cleaning
 * throws before the write, a refused request leaves the store as it was. The service keeps no data
 * between calls; what it holds are its three collaborators and the clock. Price operations share
 * price_values, and the operations that link a supplier share linkable_supplier.
 */
#include "application/commercial/commercial_service.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/text_rules.h"
#include "domain/errors.h"
#include "domain/text_folding.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <map>
#include <stdexcept>

namespace almacenario {
namespace {

// These limits are passed to clean_required and clean_optional together with the text they apply
// to. TAG_MAX is the exception: set_tags compares against it directly.
constexpr int SUPPLIER_NAME_MAX = 180;
constexpr int SUPPLIER_CONTACT_MAX = 180;
constexpr int SUPPLIER_PHONE_MAX = 80;
constexpr int SUPPLIER_EMAIL_MAX = 180;
constexpr int SUPPLIER_WEBSITE_MAX = 300;
constexpr int SUPPLIER_ADDRESS_MAX = 500;
constexpr int SUPPLIER_NOTES_MAX = 4000;
constexpr int SUPPLIER_REFERENCE_MAX = 180;
constexpr int PRICE_NOTE_MAX = 1000;
constexpr int CUSTOMER_TYPE_NAME_MAX = 120;
// The message in set_tags spells out the number 80, so change both together.
constexpr int TAG_MAX = 80;
constexpr int TRANSFER_REFERENCE_MAX = 160;
constexpr int TRANSFER_NOTES_MAX = 2000;
constexpr int DOCUMENT_CUSTOMER_MAX = 180;
constexpr int DOCUMENT_REFERENCE_MAX = 180;
constexpr int DOCUMENT_NOTES_MAX = 4000;

// Names the field in errors raised by _percent, for customer types as well as for document lines.
const QString DISCOUNT_FIELD = QStringLiteral("El descuento");

// Used when no clock was injected. Year first and zero-padded parts make these texts sort in time
// order, as long as the local clock is not set back.
QString local_now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool allows_decimals(const Material& material) {
    return material.unit_allow_decimals;
}

// The whole number a tolerated quantity stands for, so 1e-9 errors never add up into fractional stock.
double whole_if_needed(const Material& material, double quantity) {
    // Call this only after is_whole_quantity has accepted the value. A tolerated 2.9999999999
    // becomes 3, but an unchecked 2.5 would also silently become 3.
    return allows_decimals(material) ? quantity : std::round(quantity);
}

}  // namespace

CommercialService::CommercialService(std::shared_ptr<CommercialGateway> gateway,
                                     std::shared_ptr<InventoryApi> inventory,
                                     std::shared_ptr<CatalogApi> catalog, Clock clock)
    : gateway_(std::move(gateway)),
      inventory_(std::move(inventory)),
      catalog_(std::move(catalog)),
      clock_(std::move(clock)) {
    // The members are tested because the parameters have already been moved from and are null by
    // now. An empty clock is allowed, as now() copes with it.
    if (!gateway_ || !inventory_ || !catalog_) {
        throw std::invalid_argument("CommercialService needs its gateway, inventory and catalogue");
    }
}

QString CommercialService::now() const {
    // Calling an empty std::function throws, so the clock is tested first.
    return clock_ ? clock_() : local_now();
}

// ---- suppliers ----

std::vector<Supplier> CommercialService::list_suppliers(const SupplierQuery& query) {
    // After trimming, a search made only of spaces reaches the store as an empty one.
    return gateway_->list_suppliers(query.search.trimmed(), query.include_inactive);
}

Supplier CommercialService::get_supplier(Id supplier_id) {
    return gateway_->get_supplier(supplier_id);
}

Supplier CommercialService::save_supplier(std::optional<Id> supplier_id, const SupplierFields& fields) {
    SupplierValues values;
    // The name is the one field that must be present; the others go through clean_optional. All of
    // them are cleaned before the gateway is called, so one bad field saves nothing.
    values.name = clean_required(fields.name, QStringLiteral("El nombre del proveedor"), SUPPLIER_NAME_MAX);
    values.contact_name = clean_optional(fields.contact_name, SUPPLIER_CONTACT_MAX);
    values.phone = clean_optional(fields.phone, SUPPLIER_PHONE_MAX);
    values.email = clean_optional(fields.email, SUPPLIER_EMAIL_MAX);
    values.website = clean_optional(fields.website, SUPPLIER_WEBSITE_MAX);
    values.address = clean_optional(fields.address, SUPPLIER_ADDRESS_MAX);
    values.notes = clean_optional(fields.notes, SUPPLIER_NOTES_MAX);
    values.active = fields.active;
    return gateway_->save_supplier(supplier_id, values);
}

void CommercialService::delete_supplier(Id supplier_id) {
    // The record is not used: the look-up runs first so that an unknown supplier is reported
    // before the delete is tried.
    gateway_->get_supplier(supplier_id);
    gateway_->delete_supplier(supplier_id);
}

// The shared precondition for creating or pricing a link. The article is looked up first, then the
// supplier, then its active flag, and this order decides which error a caller sees when several
// apply.
Supplier CommercialService::linkable_supplier(Id material_id, Id supplier_id) {
    inventory_->get_material(material_id);
    Supplier supplier = gateway_->get_supplier(supplier_id);
    if (!supplier.active) {
        throw ConflictError(QStringLiteral("No se puede asignar un proveedor inactivo."));
    }
    return supplier;
}

MaterialSupplier CommercialService::set_material_supplier(Id material_id, Id supplier_id,
                                                          const QString& supplier_reference, bool preferred) {
    // This runs for existing links too, so the reference or preferred flag of a link can't be
    // changed while its supplier is inactive.
    linkable_supplier(material_id, supplier_id);
    const QString reference = clean_optional(supplier_reference, SUPPLIER_REFERENCE_MAX);
    return gateway_->save_material_supplier(material_id, supplier_id, reference, preferred);
}

// Uses plain look-ups instead of linkable_supplier, so a link to an inactive supplier can still be
// removed.
void CommercialService::remove_material_supplier(Id material_id, Id supplier_id) {
    inventory_->get_material(material_id);
    gateway_->get_supplier(supplier_id);
    gateway_->remove_material_supplier(material_id, supplier_id);
}

std::vector<MaterialSupplier> CommercialService::list_material_suppliers(Id material_id,
                                                                         bool include_inactive) {
    inventory_->get_material(material_id);
    return gateway_->list_material_suppliers(material_id, include_inactive);
}

// The calculator settles net, gross and VAT from whichever form the caller entered, and the result
// is then stored as integers. A VAT of 21 percent, for example, becomes 2100 basis points. Bad
// input has to fail here, which is why callers run this before they write.
PriceValues CommercialService::price_values(const PriceInput& price) {
    const PriceCalculation calculation = PriceCalculator::calculate(price);
    return {money_to_cents(calculation.net), money_to_cents(calculation.gross),
            percent_to_basis_points(calculation.vat_percent), calculation.input_mode};
}

SupplierPrice CommercialService::add_supplier_price(Id material_id, Id supplier_id, const PriceInput& price,
                                                    const QString& note) {
    linkable_supplier(material_id, supplier_id);
    // Everything is checked before the link may be created, so a refused price writes nothing.
    const PriceValues values = price_values(price);
    const QString clean_note = clean_optional(note, PRICE_NOTE_MAX);
    bool linked = false;
    // Inactive links are requested as well, so the search doesn't depend on that flag. A link
    // overlooked here would be saved again below with an empty reference and without its preferred
    // mark.
    for (const MaterialSupplier& link : gateway_->list_material_suppliers(material_id, true)) {
        linked = linked || link.supplier_id == supplier_id;
    }
    // An existing link is left alone, which keeps its reference and preferred flag. Only a new
    // link starts with an empty reference and not preferred.
    if (!linked) {
        gateway_->save_material_supplier(material_id, supplier_id, QString(), false);
    }
    return gateway_->add_supplier_price(material_id, supplier_id, values, clean_note);
}

// Unlike add_supplier_price, this sends the link's reference and preferred flag every time, and
// passes link and price to the gateway in a single call instead of two. Use it when the caller
// edits both at once.
SupplierPrice CommercialService::record_supplier_price(Id material_id, Id supplier_id,
                                                       const QString& supplier_reference, bool preferred,
                                                       const PriceInput& price, const QString& note) {
    linkable_supplier(material_id, supplier_id);
    const QString reference = clean_optional(supplier_reference, SUPPLIER_REFERENCE_MAX);
    const PriceValues values = price_values(price);
    const QString clean_note = clean_optional(note, PRICE_NOTE_MAX);
    return gateway_->save_link_with_price(material_id, supplier_id, reference, preferred, values, clean_note);
}

std::vector<SupplierPrice> CommercialService::list_supplier_prices(Id material_id, Id supplier_id,
                                                                   int limit) {
    // No look-up comes first, and the limit is passed on as given.
    return gateway_->list_supplier_prices(material_id, supplier_id, limit);
}

// ---- tariffs and customer types ----

TariffPrice CommercialService::save_tariff_price(Id material_id, const QString& tariff_code,
                                                 const PriceInput& price) {
    inventory_->get_material(material_id);
    const PriceValues values = price_values(price);
    // Trimming and case folding make " PVP " and "pvp" reach the store as the same tariff code.
    return gateway_->save_tariff_price(material_id, fold_case(tariff_code.trimmed()), values);
}

// Converts the whole batch before the single gateway call, so an invalid third price also keeps
// the first two from being saved. Two requests with the same code are not merged; both are passed
// on in the order given.
std::vector<TariffPrice> CommercialService::save_tariff_prices(
    Id material_id, const std::vector<TariffPriceRequest>& prices) {
    inventory_->get_material(material_id);
    std::vector<std::pair<QString, PriceValues>> values;
    values.reserve(prices.size());
    for (const TariffPriceRequest& request : prices) {
        values.emplace_back(fold_case(request.tariff_code.trimmed()), price_values(request.price));
    }
    return gateway_->save_tariff_prices(material_id, values);
}

std::vector<TariffPrice> CommercialService::list_tariff_prices(Id material_id) {
    inventory_->get_material(material_id);
    return gateway_->list_tariff_prices(material_id);
}

std::vector<CustomerType> CommercialService::list_customer_types(bool include_inactive) {
    return gateway_->list_customer_types(include_inactive);
}

CustomerType CommercialService::save_customer_type(std::optional<Id> customer_type_id,
                                                   const CustomerTypeFields& fields) {
    // Checked before the name, so a request with both wrong reports the discount.
    const Percent discount = _percent(fields.discount_percent, DISCOUNT_FIELD);
    CustomerTypeValues values;
    values.name = clean_required(fields.name, QStringLiteral("El tipo de cliente"), CUSTOMER_TYPE_NAME_MAX);
    // Folded in the same way as in save_tariff_price, so that a customer type and a tariff price
    // written with different case still refer to the same code.
    values.tariff_code = fold_case(fields.tariff_code.trimmed());
    values.discount_basis_points = percent_to_basis_points(discount);
    values.active = fields.active;
    return gateway_->save_customer_type(customer_type_id, values);
}

void CommercialService::delete_customer_type(Id customer_type_id) {
    gateway_->delete_customer_type(customer_type_id);
}

// ---- tags ----

QStringList CommercialService::list_tags(Id material_id) {
    inventory_->get_material(material_id);
    return gateway_->list_tags(material_id);
}

// Cleans the list and drops blanks and repeats before passing it on whole. From " Rojo ", "rojo"
// and "" the store receives just "Rojo": the first spelling wins and the order of first appearance
// is kept. An empty list is valid and is passed on as such.
QStringList CommercialService::set_tags(Id material_id, const QStringList& tags) {
    inventory_->get_material(material_id);
    QStringList cleaned;
    QStringList folded;
    for (const QString& tag : tags) {
        const QString trimmed = tag.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        // Measured after trimming, so surrounding spaces don't count. One tag that is too long
        // rejects the entire list, because the gateway is called only after the loop.
        if (character_count(trimmed) > TAG_MAX) {
            throw ValidationError(QStringLiteral("Las etiquetas no pueden superar 80 caracteres."));
        }
        const QString key = fold_case(trimmed);
        // The folded list exists only for this comparison; what is stored is the trimmed spelling.
        // The search is linear, which suits short tag lists.
        if (!folded.contains(key)) {
            folded.append(key);
            cleaned.append(trimmed);
        }
    }
    return gateway_->set_tags(material_id, cleaned);
}

QStringList CommercialService::set_tags(Id material_id, const QString& tags) {
    // Static, so the pattern is built once, on the first call.
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // The split yields a QStringList and so selects the other overload, not this one again. "rojo,
    // azul;;verde" gives four pieces, and the blank one is skipped there, leaving three tags.
    return set_tags(material_id, tags.split(separators));
}

// ---- stock per location ----

std::vector<LocationBalance> CommercialService::list_location_balances(Id material_id) {
    inventory_->get_material(material_id);
    return gateway_->list_location_balances(material_id);
}

std::vector<LocationContent> CommercialService::list_location_contents(Id location_id, bool recursive) {
    // Locations belong to the catalogue, so the check goes there and not to the inventory.
    catalog_->get_location(location_id);
    return gateway_->list_location_contents(location_id, recursive);
}

// Checks the article, both locations and the quantity, in that order, then passes on one movement.
// The quantity is not compared here with what the source holds, so a refusal for short stock can
// only come from the gateway.
StockTransfer CommercialService::transfer_stock(const TransferRequest& transfer) {
    const Material material = inventory_->get_material(transfer.material_id);
    if (!material.active) {
        throw ConflictError(QStringLiteral("No se puede trasladar un material inactivo."));
    }
    // Compared by id before either location is read, so a transfer onto itself costs no catalogue
    // look-up.
    if (transfer.source_location_id == transfer.target_location_id) {
        throw ValidationError(QStringLiteral("El origen y el destino deben ser distintos."));
    }
    const Location source = catalog_->get_location(transfer.source_location_id);
    const Location target = catalog_->get_location(transfer.target_location_id);
    if (!source.active || !target.active) {
        throw ConflictError(QStringLiteral("El origen y el destino deben estar activos."));
    }
    // This has to be a test of its own: NaN <= 0.0 is false, so NaN would pass the next check, and
    // so would positive infinity.
    if (!std::isfinite(transfer.quantity)) {
        throw ValidationError(QStringLiteral("La cantidad del traslado no es válida."));
    }
    if (transfer.quantity <= 0.0) {
        throw ValidationError(QStringLiteral("La cantidad del traslado debe ser mayor que cero."));
    }
    // Only units without decimals are restricted. The test tolerates tiny floating-point errors,
    // which whole_if_needed then removes below.
    if (!allows_decimals(material) && !is_whole_quantity(transfer.quantity)) {
        throw ValidationError(QStringLiteral("La unidad «%1» no admite decimales.").arg(material.unit_name));
    }
    TransferValues values;
    values.material_id = material.id;
    values.source_location_id = source.id;
    values.target_location_id = target.id;
    values.quantity = whole_if_needed(material, transfer.quantity);
    values.reference = clean_optional(transfer.reference, TRANSFER_REFERENCE_MAX);
    values.notes = clean_optional(transfer.notes, TRANSFER_NOTES_MAX);
    return gateway_->transfer_stock(values);
}

std::vector<StockTransfer> CommercialService::list_transfers(Id material_id, int limit) {
    inventory_->get_material(material_id);
    return gateway_->list_transfers(material_id, limit);
}

// ---- trade documents ----

TradeDocument CommercialService::record_trade_document(const TradeDocumentRequest& document) {
    // The code is trimmed and folded first, so " Compra " is accepted as "compra".
    const std::optional<DocumentType> type =
        document_type_from_code(fold_case(document.document_type.trimmed()));
    if (!type) {
        throw ValidationError(QStringLiteral("El tipo de operación económica no es válido."));
    }
    if (document.lines.empty()) {
        throw ValidationError(QStringLiteral("La operación debe contener al menos una línea."));
    }
    // The supplier is looked up for the two types that deal with one, and only when given: a
    // purchase without a supplier is accepted.
    if ((*type == DocumentType::Compra || *type == DocumentType::DevolucionCompra) && document.supplier_id) {
        gateway_->get_supplier(*document.supplier_id);
    }
    TradeDocumentValues values;
    values.document_type = *type;
    // The articles of all lines in one read; a missing one is reported by the inventory's own check.
    std::vector<Id> ids;
    for (const TradeLineInput& line : document.lines) {
        // Ids may repeat when several lines use the same article; the map below holds one entry
        // for each article.
        ids.push_back(line.material_id);
    }
    std::map<Id, LineArticle> articles;
    // The loop variable is a non-const reference so that each article can be moved into the map
    // instead of copied.
    for (LineArticle& article : gateway_->line_articles(ids)) {
        articles.emplace(article.id, std::move(article));
    }
    for (const TradeLineInput& line : document.lines) {
        auto known = articles.find(line.material_id);
        // An article missing from the batch read gets a second chance through the inventory, which
        // raises the error if it doesn't exist. When it is found, it is added to the map, so a
        // later line with the same article doesn't ask again.
        if (known == articles.end()) {
            const Material material = inventory_->get_material(line.material_id);
            known = articles
                        .emplace(material.id, LineArticle{material.id, material.name, material.unit_name,
                                                          material.unit_allow_decimals})
                        .first;
        }
        const LineArticle& material = known->second;
        // NaN needs the isfinite test, because every ordered comparison with it is false and the
        // second half alone would let it through.
        if (!std::isfinite(line.quantity) || line.quantity <= 0.0) {
            throw ValidationError(QStringLiteral("Las cantidades deben ser mayores que cero."));
        }
        if (!material.unit_allow_decimals && !is_whole_quantity(line.quantity)) {
            throw ValidationError(QStringLiteral("«%1» no admite cantidades decimales.").arg(material.name));
        }
        const Money unit_net = _money(line.unit_net, QStringLiteral("El precio unitario"));
        const Percent vat = _percent(line.vat_percent, QStringLiteral("El IVA"));
        const Percent discount = _percent(line.discount_percent, DISCOUNT_FIELD);
        TradeLineValues clean;
        clean.material_id = material.id;
        // The same rounding as whole_if_needed, written out because a line works with a
        // LineArticle and not a Material. It relies on the whole-number check above.
        clean.quantity = material.unit_allow_decimals ? line.quantity : std::round(line.quantity);
        clean.unit_net_cents = money_to_cents(unit_net);
        clean.vat_basis_points = percent_to_basis_points(vat);
        clean.discount_basis_points = percent_to_basis_points(discount);
        // An absent location stays absent here; no default is filled in by the service.
        clean.location_id = line.location_id;
        values.lines.push_back(clean);
    }
    values.customer_name = clean_optional(document.customer_name, DOCUMENT_CUSTOMER_MAX);
    values.reference = clean_optional(document.reference, DOCUMENT_REFERENCE_MAX);
    values.notes = clean_optional(document.notes, DOCUMENT_NOTES_MAX);
    values.supplier_id = document.supplier_id;
    values.customer_type_id = document.customer_type_id;
    // A blank date counts as no date, so an empty form field gets the current time. A date that is
    // given is only trimmed, not parsed.
    const bool has_time = document.occurred_at && !document.occurred_at->trimmed().isEmpty();
    values.occurred_at = has_time ? document.occurred_at->trimmed() : now();
    return gateway_->record_trade_document(values);
}

namespace {

// The store's filter for a query; nothing when the type names no document type at all.
std::optional<TradeDocumentFilter> document_filter(const TradeDocumentQuery& query) {
    TradeDocumentFilter filter;
    filter.material_id = query.material_id;
    filter.search = query.search.trimmed();
    filter.limit = query.limit;
    filter.occurred_from = query.occurred_from;
    filter.occurred_before = query.occurred_before;
    if (query.document_type && !query.document_type->trimmed().isEmpty()) {
        filter.document_type = document_type_from_code(query.document_type->trimmed());
        // Without this return, an unknown type would leave the field unset and the query would
        // list documents of all types.
        if (!filter.document_type) {
            return std::nullopt;
        }
    }
    return filter;
}

}  // namespace

std::vector<TradeDocument> CommercialService::list_trade_documents(const TradeDocumentQuery& query) {
    const std::optional<TradeDocumentFilter> filter = document_filter(query);
    return filter ? gateway_->list_trade_documents(*filter) : std::vector<TradeDocument>{};
}

std::int64_t CommercialService::count_trade_documents(const TradeDocumentQuery& query) {
    // Built by the same function as the list's filter, so both read the query alike, and an
    // unknown type gives 0 here just as it gives an empty list there.
    const std::optional<TradeDocumentFilter> filter = document_filter(query);
    return filter ? gateway_->count_trade_documents(*filter) : 0;
}

std::vector<TradeLine> CommercialService::get_trade_lines(Id document_id) {
    return gateway_->get_trade_lines(document_id);
}

// Cleans the notes and settles the date, with blank meaning now, then leaves the reversal itself
// to the gateway. The original document is not loaded here, so this method makes no check of its
// own on whether it may be reversed.
TradeDocument CommercialService::reverse_trade_document(Id document_id,
                                                        const std::optional<QString>& occurred_at,
                                                        const QString& notes) {
    const QString clean_notes = clean_optional(notes, DOCUMENT_NOTES_MAX);
    const bool has_time = occurred_at && !occurred_at->trimmed().isEmpty();
    return gateway_->reverse_trade_document(document_id, has_time ? occurred_at->trimmed() : now(),
                                            clean_notes);
}

EconomicSummary CommercialService::economic_summary(const std::optional<QString>& date_from,
                                                    const std::optional<QString>& date_to) {
    // Both limits are passed on exactly as received, without trimming or a check of their order.
    return gateway_->economic_summary(date_from, date_to);
}

}  // namespace almacenario
