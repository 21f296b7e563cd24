/*
 * Turns the raw bytes of a CSV file into numbered rows of text cells. The three functions share no
 * state and build on each other: bytes are decoded first, the separator is chosen from the decoded
 * text, and both go into the parser. Decoding accepts any input, while parsing throws
 * ValidationError when a row or column limit is exceeded.
 */
#include "infrastructure/files/csv_reader.h"

#include "domain/errors.h"

#include <QStringDecoder>
#include <array>

namespace almacenario {
namespace {

// Windows-1252 code points for the bytes 0x80 to 0x9F; the other bytes are Latin-1.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr qsizetype SNIFF_CHARACTERS = 8192;

}  // namespace

QString decode_csv_bytes(const QByteArray& bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
    }
    // Stateless mode makes a sequence cut off at the end of the data an error as well, instead of
    // waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // The conversion happens when the result is assigned to the QString, so the error flag means
    // something only after that line.
    if (!utf8.hasError()) {
        return text;
    }
    text.clear();
    text.reserve(data.size());
    for (const char byte : data) {
        // char may be signed, and a negative value would miss the range test and the table index.
        // Byte 0x80 takes entry 0; byte 0xE9 is outside the range and becomes U+00E9 directly.
        const auto value = static_cast<unsigned char>(byte);
        text += value >= 0x80 && value <= 0x9F ? QChar(CP1252_HIGH[value - 0x80]) : QChar(value);
    }
    return text;
}

QChar detect_csv_delimiter(const QString& text) {
    const QString sample = text.left(SNIFF_CHARACTERS);
    const QChar candidates[] = {u';', u',', u'\t'};
    int counts[3] = {0, 0, 0};
    bool quoted = false;
    for (const QChar c : sample) {
        if (c == u'"') {
            // A doubled quote toggles twice and so leaves the state as it was.
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            break;
        } else if (!quoted) {
            for (int i = 0; i < 3; ++i) {
                counts[i] += c == candidates[i] ? 1 : 0;
            }
        }
    }
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        // Only a higher count wins, so a tie goes to the earlier candidate. The record a;b,c;d
        // counts 2, 1 and 0 and selects ";".
        if (counts[i] > counts[best]) {
            best = i;
        }
    }
    return counts[best] > 0 ? candidates[best] : QChar(u';');
}

std::vector<SpreadsheetRow> parse_csv(const QString& text, QChar delimiter) {
    std::vector<SpreadsheetRow> rows;
    SpreadsheetRow row{1, {}};
    QString field;
    bool quoted = false;
    // Set once a field has content or an opening quote. A quote that comes later is kept as a
    // plain character, so 5" stays 5".
    bool field_started = false;
    const auto end_field = [&] {
        if (static_cast<int>(row.cells.size()) >= MAX_SPREADSHEET_COLUMNS) {
            throw ValidationError(QStringLiteral("El archivo CSV tiene demasiadas columnas."));
        }
        row.cells.emplace_back(static_cast<int>(row.cells.size()), field);
        field.clear();
        field_started = false;
    };
    const auto end_row = [&] {
        // The last field has no separator after it and is closed here. A blank line therefore
        // gives a row with one empty cell, which keeps row numbers in step with the records.
        end_field();
        if (static_cast<int>(rows.size()) >= MAX_SPREADSHEET_ROWS) {
            throw ValidationError(QStringLiteral("El archivo CSV tiene demasiadas filas."));
        }
        rows.push_back(std::move(row));
        row = SpreadsheetRow{static_cast<int>(rows.size()) + 1, {}};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && !field_started) {
            quoted = true;
            field_started = true;
        } else if (c == delimiter) {
            end_field();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                // Skips the LF of a CR LF pair, which would otherwise add a blank row after each
                // record.
                ++i;
            }
            end_row();
        } else {
            field += c;
            field_started = true;
        }
    }
    // Keeps a last record without a line end. "a;" still gets its empty second cell, and text that
    // ends with a line break adds no extra row.
    if (field_started || !field.isEmpty() || !row.cells.empty()) {
        end_row();
    }
    return rows;
}

}  // namespace almacenario
