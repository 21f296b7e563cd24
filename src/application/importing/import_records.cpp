/*
 * Recognises column headers regardless of case, accents and punctuation, by reducing each to a
 * plain key and looking that key up in a fixed table of names and aliases. The template headers
 * reduce to keys of the same table, so a file made from the template has all its columns
 * recognised. Changing a header or a key therefore means checking the other.
 */
#include "application/importing/import_records.h"

#include "domain/text_folding.h"

#include <QHash>

namespace almacenario {

QString normalized_header(const QString& header) {
    // Decomposition splits "ó" into "o" and a combining mark, which the loop drops. Left whole,
    // the letter would fall outside a-z and act as a separator, cutting the word in two.
    const QString decomposed = fold_case(header.trimmed()).normalized(QString::NormalizationForm_KD);
    QString result;
    bool pending_separator = false;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining ||
            c.category() == QChar::Mark_Enclosing) {
            continue;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            // The separator waits for the next kept character, so runs collapse into one and none
            // is written at either end: "Stock (mínimo)" gives "stock_minimo".
            if (pending_separator && !result.isEmpty()) {
                result += u'_';
            }
            pending_separator = false;
            result += c;
        } else {
            pending_separator = true;
        }
    }
    return result;
}

std::optional<ImportField> import_field_for_header(const QString& header) {
    // Keys must be written as `normalized_header` would produce them, or they can never match.
    // Several keys may lead to the same field.
    static const QHash<QString, ImportField> fields = {
        {QStringLiteral("codigo"), ImportField::Sku},
        {QStringLiteral("material"), ImportField::Name},
        {QStringLiteral("descripcion"), ImportField::Description},
        {QStringLiteral("categoria"), ImportField::Category},
        {QStringLiteral("unidad"), ImportField::Unit},
        {QStringLiteral("simbolo_unidad"), ImportField::UnitSymbol},
        {QStringLiteral("simbolo"), ImportField::UnitSymbol},
        {QStringLiteral("permite_decimales"), ImportField::UnitAllowsDecimals},
        {QStringLiteral("decimales"), ImportField::UnitAllowsDecimals},
        {QStringLiteral("ubicacion"), ImportField::Location},
        {QStringLiteral("marca"), ImportField::Brand},
        {QStringLiteral("referencia_fabricante"), ImportField::ManufacturerReference},
        {QStringLiteral("referencia"), ImportField::ManufacturerReference},
        {QStringLiteral("codigo_barras"), ImportField::Barcode},
        {QStringLiteral("codigo_de_barras"), ImportField::Barcode},
        {QStringLiteral("barcode"), ImportField::Barcode},
        {QStringLiteral("stock_minimo"), ImportField::MinimumStock},
        {QStringLiteral("minimo"), ImportField::MinimumStock},
        {QStringLiteral("stock_actual"), ImportField::CurrentStock},
        {QStringLiteral("stock"), ImportField::CurrentStock},
        {QStringLiteral("observaciones"), ImportField::Notes},
        {QStringLiteral("notas"), ImportField::Notes},
    };
    // A blank header normalises to an empty key, which the table lacks, so its column is ignored.
    const auto found = fields.constFind(normalized_header(header));
    if (found == fields.constEnd()) {
        return std::nullopt;
    }
    return found.value();
}

const std::vector<QString>& import_template_headers() {
    static const std::vector<QString> headers = {
        QStringLiteral("Código"),
        QStringLiteral("Material"),
        QStringLiteral("Descripción"),
        QStringLiteral("Categoría"),
        QStringLiteral("Unidad"),
        QStringLiteral("Símbolo unidad"),
        QStringLiteral("Permite decimales"),
        QStringLiteral("Ubicación"),
        QStringLiteral("Marca"),
        QStringLiteral("Referencia fabricante"),
        QStringLiteral("Código de barras"),
        QStringLiteral("Stock mínimo"),
        QStringLiteral("Stock actual"),
        QStringLiteral("Observaciones"),
    };
    return headers;
}

}  // namespace almacenario
