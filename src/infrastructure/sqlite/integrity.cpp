/*
 * Turns the message text of an SQLite constraint failure into the business error and sentence the
 * user gets. The text is searched for the stock triggers' words first and then for SQLite's own
 * constraint wording, and the first match decides. The function has no normal return, which
 * translating_integrity relies on.
 */
#include "infrastructure/sqlite/integrity.h"

#include "domain/errors.h"

namespace almacenario {

void throw_integrity_error(const SqliteError& error) {
    const QString text = error.message();
    // Order matters: "stock_insuficiente" is a substring of "stock_ubicacion_insuficiente".
    if (text.contains(QLatin1String("stock_ubicacion_insuficiente"))) {
        throw InsufficientStockError(QStringLiteral("La ubicación seleccionada no tiene stock suficiente."));
    }
    if (text.contains(QLatin1String("stock_insuficiente"))) {
        throw InsufficientStockError(QStringLiteral("La salida solicitada dejaría el stock en negativo."));
    }
    if (text.contains(QLatin1String("UNIQUE constraint failed"))) {
        throw DuplicateError(
            QStringLiteral("Ya existe un registro con uno de los valores únicos indicados."));
    }
    if (text.contains(QLatin1String("FOREIGN KEY constraint failed"))) {
        throw ConflictError(QStringLiteral("La operación entra en conflicto con datos relacionados."));
    }
    if (text.contains(QLatin1String("CHECK constraint failed"))) {
        throw ValidationError(QStringLiteral("Los datos no cumplen las reglas de integridad."));
    }
    // A constraint failure matching none of the texts is still reported as a business error, with
    // SQLite's message as it came.
    throw ConflictError(text);
}

}  // namespace almacenario
