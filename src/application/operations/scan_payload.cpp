/*
 * Label texts are built here and taken apart again after a scan, so the writers and the parser
 * must agree on markers, field names and separators. parse_scan_text first looks at the opening
 * marker, then lets the field readers search the whole text through field_value_start. Text that
 * yields no usable field is handed back unchanged as a plain code.
 */
#include "application/operations/scan_payload.h"

namespace almacenario {
namespace {

bool is_separator(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(';') || c == QLatin1Char('|');
}

bool is_blank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool opens_with_marker(const QString& text, const QString& marker) {
    if (!text.startsWith(marker, Qt::CaseInsensitive)) {
        return false;
    }
    // The marker must end the text or be followed by a separator, so a longer word that merely
    // begins with it is not taken for a payload.
    return text.size() == marker.size() || is_separator(text.at(marker.size()));
}

// Position of the first value of field `name` ("name = value"), or -1.
qsizetype field_value_start(const QString& text, QLatin1String name, qsizetype from = 0) {
    for (qsizetype start = from; start < text.size(); ++start) {
        // A name counts only at the start of a field: in "X|GRID=4" the "ID" inside "GRID" is
        // skipped because the character before it is "R".
        if (start > 0 && !is_separator(text.at(start - 1))) {
            continue;
        }
        if (text.mid(start, name.size()).compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        qsizetype at = start + name.size();
        while (at < text.size() && is_blank(text.at(at))) {
            ++at;
        }
        // Rejects longer names that share the prefix, such as "IDX=5" when looking for "ID".
        if (at >= text.size() || text.at(at) != QLatin1Char('=')) {
            continue;
        }
        ++at;
        while (at < text.size() && is_blank(text.at(at))) {
            ++at;
        }
        return at;
    }
    return -1;
}

bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::optional<Id> id_field(const QString& text) {
    for (qsizetype from = 0;;) {
        const qsizetype start = field_value_start(text, QLatin1String("ID"), from);
        if (start < 0) {
            return std::nullopt;
        }
        qsizetype end = start;
        while (end < text.size() && is_ascii_digit(text.at(end))) {
            ++end;
        }
        bool ok = false;
        // ok turns false when the digits overflow a 64-bit integer, and such a field is passed
        // over like an empty one. Digits end at the first other character, so "12 " gives 12.
        const Id id = text.mid(start, end - start).toLongLong(&ok);
        if (end > start && ok) {
            return id;
        }
        // "ID=" without a usable number: a later field may still carry one.
        from = start;
    }
}

// Only the first CODIGO field is read. An empty value returns an empty string, which differs from
// nullopt for a text without the field.
std::optional<QString> code_field(const QString& text) {
    const qsizetype start = field_value_start(text, QLatin1String("CODIGO"));
    if (start < 0) {
        return std::nullopt;
    }
    qsizetype end = start;
    while (end < text.size() && !is_separator(text.at(end))) {
        ++end;
    }
    return text.mid(start, end - start).trimmed();
}

}  // namespace

QString material_payload(const QString& sku, const QString& name) {
    return MATERIAL_PAYLOAD_MARKER + QStringLiteral("|CODIGO=") + sku + QStringLiteral("|MATERIAL=") + name;
}

QString location_payload(Id location_id, const QString& code, const QString& path) {
    // The id and code stand before the path because the readers take the first match, so a path
    // containing "|ID=9" cannot replace the real id.
    return LOCATION_PAYLOAD_MARKER + QStringLiteral("|ID=") + QString::number(location_id) +
           QStringLiteral("|CODIGO=") + code + QStringLiteral("|RUTA=") + path;
}

ScanTarget parse_scan_text(const QString& text) {
    if (opens_with_marker(text, LOCATION_PAYLOAD_MARKER)) {
        // The id is preferred, and the code serves only when no usable id is found.
        if (const std::optional<Id> id = id_field(text)) {
            return {ScanTarget::Kind::LocationId, {}, *id};
        }
        if (const std::optional<QString> code = code_field(text)) {
            return {ScanTarget::Kind::LocationCode, *code, 0};
        }
    } else if (opens_with_marker(text, MATERIAL_PAYLOAD_MARKER)) {
        if (const std::optional<QString> code = code_field(text)) {
            return {ScanTarget::Kind::MaterialCode, *code, 0};
        }
    }
    return {ScanTarget::Kind::PlainCode, text, 0};
}

QString general_number(double value) {
    // Large values switch to an exponent: 2.50 prints as "2.5", but 1234567 prints as
    // "1.23457e+06".
    return QString::asprintf("%g", value);
}

}  // namespace almacenario
