/*
 * Turns a document type into its code word and back, and works out which way a type moves stock
 * and what cancels it. Both lookups scan the one table CODES, so adding a type means adding its
 * row there.
 */
#include "application/commercial/commercial_records.h"

#include <array>
#include <utility>

namespace almacenario {
namespace {

const std::array<std::pair<DocumentType, const char*>, 5> CODES = {{
    {DocumentType::Compra, "compra"},
    {DocumentType::Venta, "venta"},
    {DocumentType::DevolucionCompra, "devolucion_compra"},
    {DocumentType::DevolucionVenta, "devolucion_venta"},
    {DocumentType::Perdida, "perdida"},
}};

}  // namespace

QString document_type_code(DocumentType type) {
    for (const auto& [candidate, code] : CODES) {
        if (candidate == type) {
            return QString::fromLatin1(code);
        }
    }
    // Reached only by a value with no row in CODES.
    return {};
}

std::optional<DocumentType> document_type_from_code(const QString& code) {
    for (const auto& [type, candidate] : CODES) {
        if (code == QLatin1String(candidate)) {
            return type;
        }
    }
    return std::nullopt;
}

bool is_entry_type(DocumentType type) {
    return type == DocumentType::Compra || type == DocumentType::DevolucionVenta;
}

// The result always moves stock the opposite way to its argument, as is_entry_type sees it. It is
// not its own inverse: Perdida gives Compra, but Compra gives DevolucionCompra.
DocumentType reversal_type(DocumentType type) {
    switch (type) {
        case DocumentType::Compra:
            return DocumentType::DevolucionCompra;
        case DocumentType::Venta:
            return DocumentType::DevolucionVenta;
        case DocumentType::DevolucionCompra:
            return DocumentType::Compra;
        case DocumentType::DevolucionVenta:
            return DocumentType::Venta;
        case DocumentType::Perdida:
            return DocumentType::Compra;
    }
    return DocumentType::Compra;
}

}  // namespace almacenario
