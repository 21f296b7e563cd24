/*
 * Arguments are trimmed, range-checked or translated here before the gateway stores or prints
 * anything, while calls that take only a session id go straight through. A failed check leaves as
 * an exception, so the caller gets either the gateway's result or an error. The catalog is asked
 * about locations, and the inventory service only about an article already found missing. Counting
 * by scan reuses resolve_scan, and both article sheets share checked_materials, which keeps their
 * rules in one place. Nothing is remembered between calls.
 */
#include "application/operations/inventory_operations_service.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/operations/inventory_operations_gateway.h"
#include "application/text_rules.h"
#include "domain/errors.h"

#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace almacenario {
namespace {

// The error texts in this file spell these limits out as digits, so a changed constant needs its
// message changed as well.
constexpr int NOTES_MAX = 2000;
constexpr int SESSION_LIMIT_MAX = 1000;
constexpr int SCAN_MAX = 4000;
constexpr int COPIES_MAX = 100;

// Distinct ids in first-occurrence order.
std::vector<Id> distinct(const std::vector<Id>& ids) {
    std::vector<Id> result;
    std::unordered_set<Id> seen;
    for (const Id id : ids) {
        // insert() reports false in `second` for an id already seen, so {7, 3, 7} becomes {7, 3}
        // and the sheet keeps the caller's order.
        if (seen.insert(id).second) {
            result.push_back(id);
        }
    }
    return result;
}

void check_copies(int copies) {
    if (copies < 1 || copies > COPIES_MAX) {
        throw ValidationError(QStringLiteral("El número de copias debe estar entre 1 y 100."));
    }
}

// The match is exact and case-sensitive: "medium" is accepted, while "Medium" or an empty name
// ends in the ValidationError.
LabelSize label_size(const QString& name) {
    if (name == QLatin1String("small")) {
        return LabelSize::Small;
    }
    if (name == QLatin1String("medium")) {
        return LabelSize::Medium;
    }
    if (name == QLatin1String("large")) {
        return LabelSize::Large;
    }
    throw ValidationError(QStringLiteral("Tamaño de etiqueta no válido."));
}

LabelCodeMode code_mode(const QString& name) {
    if (name == QLatin1String("qr")) {
        return LabelCodeMode::Qr;
    }
    if (name == QLatin1String("both")) {
        return LabelCodeMode::Both;
    }
    if (name == QLatin1String("barcode")) {
        return LabelCodeMode::Barcode;
    }
    throw ValidationError(QStringLiteral("Modo de código no válido."));
}

}  // namespace

InventoryOperationsService::InventoryOperationsService(std::shared_ptr<InventoryOperationsGateway> gateway,
                                                       std::shared_ptr<InventoryApi> inventory,
                                                       std::shared_ptr<CatalogApi> catalog)
    : gateway_(std::move(gateway)), inventory_(std::move(inventory)), catalog_(std::move(catalog)) {
    // The members are tested rather than the parameters, because the moves above have already left
    // the parameters null.
    if (!gateway_ || !inventory_ || !catalog_) {
        throw std::invalid_argument("InventoryOperationsService needs a gateway, inventory and catalog");
    }
}

StockCountSession InventoryOperationsService::start_count(std::optional<Id> scope_location_id,
                                                          const QString& notes) {
    // Without a scope the catalog is not asked at all. With one, an exception from get_location
    // ends the call before a session is created.
    if (scope_location_id && !catalog_->get_location(*scope_location_id).active) {
        throw ConflictError(QStringLiteral("No se puede iniciar un recuento en una ubicación inactiva."));
    }
    const QString cleaned = notes.trimmed();
    // Length is measured after trimming, so surrounding whitespace never pushes notes over the
    // limit; exactly 2000 characters still pass.
    if (character_count(cleaned) > NOTES_MAX) {
        throw ValidationError(QStringLiteral("Las observaciones no pueden superar 2000 caracteres."));
    }
    return gateway_->start_count(scope_location_id, cleaned);
}

std::vector<StockCountSession> InventoryOperationsService::list_count_sessions(int limit) {
    if (limit < 1 || limit > SESSION_LIMIT_MAX) {
        throw ValidationError(QStringLiteral("El límite de recuentos debe estar entre 1 y 1000."));
    }
    return gateway_->list_count_sessions(limit);
}

StockCountSession InventoryOperationsService::get_count_session(Id session_id) {
    return gateway_->get_count_session(session_id);
}

std::vector<StockCountLine> InventoryOperationsService::list_count_lines(Id session_id) {
    return gateway_->list_count_lines(session_id);
}

StockCountLine InventoryOperationsService::set_counted_quantity(Id line_id, double quantity) {
    // This test has to exist beside the sign check: NaN < 0 is false, so NaN would otherwise go on
    // to the store, as would positive infinity.
    if (!std::isfinite(quantity)) {
        throw ValidationError(QStringLiteral("La cantidad contada debe ser numérica."));
    }
    if (quantity < 0) {
        throw ValidationError(QStringLiteral("La cantidad contada no puede ser negativa."));
    }
    // The article's unit is read first because quantity_for_unit needs it to produce the amount
    // that is stored. An unknown line therefore fails here, before the write. Zero is a valid
    // count.
    const Unit unit = gateway_->count_line_unit(line_id);
    return gateway_->set_counted_quantity(line_id, quantity_for_unit(quantity, unit));
}

int InventoryOperationsService::fill_pending_with_expected(Id session_id) {
    return gateway_->fill_pending_with_expected(session_id);
}

StockCountLine InventoryOperationsService::ensure_count_line_from_scan(Id session_id,
                                                                       const QString& scan_value) {
    const ScanMatch match = resolve_scan(scan_value);
    // A location's entity_id must not reach ensure_count_line, which would take the number for an
    // article id.
    if (match.kind != SCAN_MATERIAL) {
        throw ValidationError(QStringLiteral("El código escaneado no corresponde a un artículo."));
    }
    return gateway_->ensure_count_line(session_id, match.entity_id);
}

StockCountSession InventoryOperationsService::finalize_count(Id session_id) {
    return gateway_->finalize_count(session_id);
}

StockCountSession InventoryOperationsService::cancel_count(Id session_id) {
    return gateway_->cancel_count(session_id);
}

ScanMatch InventoryOperationsService::resolve_scan(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) {
        throw ValidationError(QStringLiteral("Escanea o introduce un código."));
    }
    if (character_count(trimmed) > SCAN_MAX) {
        throw ValidationError(QStringLiteral("El contenido escaneado es demasiado largo."));
    }
    // The gateway requires trimmed, non-empty text, and the two checks above establish that for
    // direct scans and for scans made during a count.
    return gateway_->resolve_scan(trimmed);
}

// Returns the ids to print, without repeats. The cheap checks on the list and the copies come
// before the database query, so an empty selection or 0 copies costs no lookup.
std::vector<Id> InventoryOperationsService::checked_materials(const std::vector<Id>& material_ids,
                                                              int copies) {
    const std::vector<Id> ids = distinct(material_ids);
    if (ids.empty()) {
        throw ValidationError(QStringLiteral("Selecciona al menos un material."));
    }
    check_copies(copies);
    // One query finds a missing article; the inventory service then reports it with its own error.
    if (const std::optional<Id> missing = gateway_->first_missing_material(ids)) {
        // Called for the exception it is expected to raise. If it returns normally, the throw
        // below still keeps the missing id off the sheet.
        inventory_->get_material(*missing);
        throw NotFoundError(QStringLiteral("Alguno de los artículos seleccionados ya no existe."));
    }
    return ids;
}

QString InventoryOperationsService::export_material_labels(const std::vector<Id>& material_ids,
                                                           const QString& destination, int copies) {
    const std::vector<Id> ids = checked_materials(material_ids, copies);
    return gateway_->export_material_labels(ids, destination, copies);
}

QString InventoryOperationsService::export_material_labels_custom(
    const std::vector<Id>& material_ids, const QString& destination, int copies, const QString& size,
    const QString& code_mode_name, bool include_location, const ProgressCallback& progress) {
    // Articles and copies are checked before size and mode, so a request with several mistakes
    // reports the article or copies error first.
    const std::vector<Id> ids = checked_materials(material_ids, copies);
    const LabelSize checked_size = label_size(size);
    const LabelCodeMode mode = code_mode(code_mode_name);
    return gateway_->export_material_labels_custom(ids, destination, copies, checked_size, mode,
                                                   include_location, progress);
}

QString InventoryOperationsService::export_location_labels(const std::vector<Id>& location_ids,
                                                           const QString& destination, int copies,
                                                           const ProgressCallback& progress) {
    const std::vector<Id> ids = distinct(location_ids);
    if (ids.empty()) {
        throw ValidationError(QStringLiteral("Selecciona al menos una ubicación."));
    }
    check_copies(copies);
    for (const Id id : ids) {
        // The returned location is dropped; the call matters only because an exception from it
        // stops the export before a file is requested. It runs once per distinct id.
        catalog_->get_location(id);
    }
    return gateway_->export_location_labels(ids, destination, copies, progress);
}

}  // namespace almacenario
