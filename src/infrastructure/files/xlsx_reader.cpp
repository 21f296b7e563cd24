/*
 * Reads the active sheet of an XLSX workbook into rows of typed values. An XLSX file is a ZIP of
 * XML parts, so the work goes in a fixed order: the workbook part and its relationships tell which
 * entries hold the active sheet and the shared strings, then the strings are loaded, and last the
 * sheet is parsed, because its text cells may be mere indexes into those strings. Each part is
 * first inflated into memory under a size limit and then walked with a pull parser. Problems found
 * along the way are thrown as ValidationError, while small guard structs close the archive and its
 * entries.
 */
#include "infrastructure/files/xlsx_reader.h"

#include "domain/errors.h"

#include <zip.h>

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <memory>

namespace almacenario {
namespace {

// Compared with the archive's entry count right after opening, before any entry is inflated.
constexpr zip_int64_t MAX_ENTRIES = 10000;
constexpr qint64 MAX_PART_BYTES = 8 * 1024 * 1024;    // workbook and relationships
constexpr qint64 MAX_DATA_BYTES = 256 * 1024 * 1024;  // a sheet or the shared strings
// The byte limit alone would not bound the list well: an empty item can be as short as five
// characters, so 256 MiB of them would make over 50 million strings.
constexpr qsizetype MAX_SHARED_STRINGS = 4 * 1024 * 1024;

// Being noreturn, it lets callers test a pointer or optional, call this, and then use the value
// with no further branch.
[[noreturn]] void unreadable(const QString& detail) {
    throw ValidationError(QStringLiteral("No se puede leer el libro de Excel: %1").arg(detail));
}

// Owns the open archive. zip_discard closes it without writing anything back, which suits an
// archive that is only read.
struct ZipArchive {
    zip_t* archive = nullptr;
    ~ZipArchive() {
        if (archive) {
            zip_discard(archive);
        }
    }
};

// Owns one open entry. It lives inside read_entry, so the entry is closed before the archive it
// belongs to, even when reading throws.
struct ZipEntry {
    zip_file_t* file = nullptr;
    ~ZipEntry() {
        if (file) {
            zip_fclose(file);
        }
    }
};

// The bytes of the entry called `name`, or nothing when there is none. At most `limit` bytes are
// read, whatever the archive claims the size is.
std::optional<QByteArray> read_entry(zip_t* archive, const QString& name, qint64 limit) {
    const QByteArray utf8 = name.toUtf8();
    // With no flags the name must match exactly, including upper and lower case.
    const zip_int64_t index = zip_name_locate(archive, utf8.constData(), 0);
    if (index < 0) {
        return std::nullopt;
    }
    ZipEntry entry{zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0)};
    if (!entry.file) {
        unreadable(QString::fromUtf8(zip_strerror(archive)));
    }
    QByteArray data;
    char buffer[65536];
    while (true) {
        const zip_int64_t read = zip_fread(entry.file, buffer, sizeof buffer);
        if (read < 0) {
            unreadable(QString::fromUtf8(zip_file_strerror(entry.file)));
        }
        if (read == 0) {
            break;
        }
        // Tested before appending, so data never grows past the limit. With a limit of 8388608
        // bytes, a part of exactly that size is accepted and one byte more is refused.
        if (data.size() + read > limit) {
            throw ValidationError(QStringLiteral("El libro de Excel es demasiado grande para importarlo."));
        }
        data.append(buffer, static_cast<qsizetype>(read));
    }
    return data;
}

// An XML reader that refuses documents carrying a DTD, so that no entity declaration is ever used.
class SafeXml {
public:
    // With namespace processing on, name() gives the local name, so starts(u"sheet") matches both
    // a plain sheet element and a prefixed x:sheet.
    explicit SafeXml(const QByteArray& data) : reader_(data) { reader_.setNamespaceProcessing(true); }

    // Advances to the next start or end element; false at the end of the document.
    bool next() {
        while (!reader_.atEnd()) {
            const QXmlStreamReader::TokenType token = reader_.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
                unreadable(QStringLiteral("el XML contiene declaraciones de tipo de documento."));
            }
            if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement) {
                return true;
            }
        }
        // atEnd() is also true after a parse error. Without this check a truncated part would look
        // like a complete one and its remaining rows would be lost silently.
        if (reader_.hasError()) {
            unreadable(reader_.errorString());
        }
        return false;
    }
    bool starts(QStringView name) const { return reader_.isStartElement() && reader_.name() == name; }
    bool ends(QStringView name) const { return reader_.isEndElement() && reader_.name() == name; }
    QString attribute(QLatin1StringView name) const { return reader_.attributes().value(name).toString(); }
    // The attribute of that local name in any namespace (r:id).
    QString any_attribute(QStringView local_name) const {
        for (const QXmlStreamAttribute& attribute : reader_.attributes()) {
            if (attribute.name() == local_name) {
                return attribute.value().toString();
            }
        }
        return {};
    }
    // Text of the current element up to its end (nested elements included).
    QString text() {
        // The reader must stand on a start element. Afterwards it stands on the matching end
        // element, so the caller's following next() goes on behind it and never sees the nested
        // elements.
        const QString value = reader_.readElementText(QXmlStreamReader::IncludeChildElements);
        if (reader_.hasError()) {
            unreadable(reader_.errorString());
        }
        return value;
    }

private:
    QXmlStreamReader reader_;
};

// "worksheets/sheet1.xml" relative to the xl folder, or "/xl/worksheets/sheet1.xml", as an entry name.
QString entry_name(const QString& target) {
    // Resolves the path piece by piece. For example "../xl/./worksheets/sheet2.xml" is first
    // prefixed with xl/, the ".." then removes that xl, the "." is skipped, and the result is
    // "xl/worksheets/sheet2.xml". A ".." with nothing left to remove is ignored.
    QStringList parts;
    const QString full = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    for (const QString& part : full.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty()) {
                parts.removeLast();
            }
        } else if (part != QStringLiteral(".")) {
            parts << part;
        }
    }
    return parts.join(u'/');
}

// An empty sheet name means that the relationship was not found. The shared strings keep their
// usual place unless a relationship names another.
struct WorkbookParts {
    QString sheet;
    QString shared_strings = QStringLiteral("xl/sharedStrings.xml");
};

// Works in two steps, because the workbook part lists sheets only by relationship id. The id of
// the active sheet is picked first and then looked up in the relationships to get its entry name.
WorkbookParts locate_parts(zip_t* archive) {
    const auto workbook = read_entry(archive, QStringLiteral("xl/workbook.xml"), MAX_PART_BYTES);
    if (!workbook) {
        unreadable(QStringLiteral("no contiene xl/workbook.xml."));
    }
    QStringList sheet_ids;
    int active = 0;
    {
        SafeXml xml(*workbook);
        while (xml.next()) {
            if (xml.starts(u"workbookView")) {
                // A missing or non-numeric activeTab gives 0, which selects the first sheet.
                active = xml.attribute(QLatin1StringView("activeTab")).toInt();
            } else if (xml.starts(u"sheet")) {
                // Every sheet is listed, in document order, because activeTab is a position in
                // this list. The sheetId attribute does not match, since its local name is not
                // "id".
                sheet_ids << xml.any_attribute(u"id");
            }
        }
    }
    if (sheet_ids.isEmpty()) {
        unreadable(QStringLiteral("no contiene hojas."));
    }
    // An index outside the list falls back to the first sheet: with 3 sheets, an activeTab of 5
    // selects position 0.
    const QString sheet_id = sheet_ids.value(active >= 0 && active < sheet_ids.size() ? active : 0);

    WorkbookParts parts;
    const auto relations = read_entry(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), MAX_PART_BYTES);
    if (!relations) {
        unreadable(QStringLiteral("no contiene xl/_rels/workbook.xml.rels."));
    }
    SafeXml xml(*relations);
    while (xml.next()) {
        if (xml.starts(u"Relationship")) {
            if (xml.attribute(QLatin1StringView("Id")) == sheet_id) {
                parts.sheet = entry_name(xml.attribute(QLatin1StringView("Target")));
            } else if (xml.attribute(QLatin1StringView("Type")).endsWith(QStringLiteral("/sharedStrings"))) {
                parts.shared_strings = entry_name(xml.attribute(QLatin1StringView("Target")));
            }
        }
    }
    if (parts.sheet.isEmpty()) {
        unreadable(QStringLiteral("no se encuentra la hoja activa."));
    }
    return parts;
}

// The position in the returned list is the index used by the cells. A workbook without this part
// gives an empty list, which is fine until a cell refers to a shared string; read_sheet then
// refuses it.
QStringList read_shared_strings(zip_t* archive, const QString& name) {
    QStringList strings;
    const auto data = read_entry(archive, name, MAX_DATA_BYTES);
    if (!data) {
        return strings;
    }
    SafeXml xml(*data);
    QString current;
    bool in_item = false;
    while (xml.next()) {
        if (xml.starts(u"si")) {
            in_item = true;
            current.clear();
        } else if (xml.ends(u"si")) {
            if (strings.size() >= MAX_SHARED_STRINGS) {
                throw ValidationError(
                    QStringLiteral("El libro de Excel es demasiado grande para importarlo."));
            }
            // Empty items are added too; skipping one would shift the index of all later strings.
            strings << current;
            in_item = false;
        } else if (in_item && xml.starts(u"rPh")) {
            xml.text();  // phonetic guide: not part of the value
        } else if (in_item && xml.starts(u"t")) {
            // Rich text is split into runs, each with its own text element, so the pieces are
            // joined: "Tor" and "nillo" become "Tornillo".
            current += xml.text();
        }
    }
    return strings;
}

// The 0-based column of a cell reference such as "AB12", or -1 without letters.
int column_of(const QString& reference) {
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c >= u'A' && c <= u'Z') {
            // Letters are digits in base 26 with A as 1. For "AB12", A gives 1, B gives 1 * 26 + 2
            // = 28, the digit ends the loop, and 27 is returned. The limit of three letters also
            // keeps the value far from overflowing.
            column = column * 26 + (c.unicode() - u'A' + 1);
            if (++letters > 3) {
                return -1;
            }
        } else {
            break;
        }
    }
    return letters == 0 ? -1 : column - 1;
}

// Walks the sheet once, filling one row at a time. Row and cell references are optional in the
// file, so next_row and next_column hold the position to assume when one is absent.
std::vector<SpreadsheetRow> read_sheet(const QByteArray& data, const QStringList& shared) {
    std::vector<SpreadsheetRow> rows;
    SafeXml xml(data);
    SpreadsheetRow row;
    int next_row = 1;
    int next_column = 0;
    while (xml.next()) {
        if (xml.starts(u"row")) {
            const int number = xml.attribute(QLatin1StringView("r")).toInt();
            // A row without a usable number follows the one before: after row 5 it becomes row 6.
            row = SpreadsheetRow{number > 0 ? number : next_row, {}};
            next_row = row.number + 1;
            next_column = 0;
            // The number is tested as well as the count, so a sheet with a single row placed far
            // down is refused too.
            if (static_cast<int>(rows.size()) >= MAX_SPREADSHEET_ROWS || row.number > MAX_SPREADSHEET_ROWS) {
                throw ValidationError(QStringLiteral("El libro de Excel tiene demasiadas filas."));
            }
        } else if (xml.ends(u"row")) {
            // Rows without any stored value are left out, so the numbers in the result can have
            // gaps. Use row.number, not the position in the vector, to name a row of the sheet.
            if (!row.cells.empty()) {
                rows.push_back(std::move(row));
            }
            row = SpreadsheetRow{};
        } else if (xml.starts(u"c")) {
            const int parsed = column_of(xml.attribute(QLatin1StringView("r")));
            // A cell without a usable reference is placed right after the previous one: following
            // C4, which is column 2, it gets column 3.
            const int column = parsed >= 0 ? parsed : next_column;
            next_column = column + 1;
            if (column >= MAX_SPREADSHEET_COLUMNS) {
                throw ValidationError(QStringLiteral("El libro de Excel tiene demasiadas columnas."));
            }
            const QString type = xml.attribute(QLatin1StringView("t"));
            // Stays unset when the cell has no value element, which keeps a cell that is merely
            // formatted apart from one holding an empty text.
            std::optional<QString> raw;
            while (xml.next() && !xml.ends(u"c")) {
                if (xml.starts(u"v") || xml.starts(u"is")) {
                    raw = xml.text();
                } else if (xml.starts(u"f")) {
                    xml.text();  // the formula itself; its stored result is in <v>
                }
            }
            if (!raw) {
                // The cell adds nothing, but next_column has already moved on, so later cells
                // without a reference keep their right place.
                continue;
            }
            SpreadsheetValue value;
            if (type == QStringLiteral("s")) {
                bool ok = false;
                const int index = raw->trimmed().toInt(&ok);
                // Indexes are 0-based: with 3 shared strings, 0 to 2 are valid and 3 is refused.
                if (!ok || index < 0 || index >= shared.size()) {
                    unreadable(QStringLiteral("referencia de texto compartido no válida."));
                }
                value = shared[index];
            } else if (type == QStringLiteral("b")) {
                value = raw->trimmed() == QStringLiteral("1");
            } else if (type.isEmpty() || type == QStringLiteral("n")) {
                bool ok = false;
                const double number = raw->trimmed().toDouble(&ok);
                // Content that does not parse as a number is kept as text instead of being dropped
                // or failing the import.
                value = ok ? SpreadsheetValue(number) : SpreadsheetValue(*raw);
            } else {
                value = *raw;  // str, inlineStr, e (error text), d (ISO date text)
            }
            row.cells.emplace_back(column, std::move(value));
        }
    }
    return rows;
}

}  // namespace

std::vector<SpreadsheetRow> read_xlsx_active_sheet(const QString& path) {
    int error_code = 0;
    const QByteArray name = QFile::encodeName(path);
    ZipArchive zip{zip_open(name.constData(), ZIP_RDONLY, &error_code)};
    if (!zip.archive) {
        zip_error_t error;
        // The message belongs to the error object, so it is copied into a QString before
        // zip_error_fini releases it.
        zip_error_init_with_code(&error, error_code);
        const QString message = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        unreadable(message);
    }
    if (zip_get_num_entries(zip.archive, 0) > MAX_ENTRIES) {
        throw ValidationError(QStringLiteral("El libro de Excel es demasiado grande para importarlo."));
    }
    const WorkbookParts parts = locate_parts(zip.archive);
    const QStringList shared = read_shared_strings(zip.archive, parts.shared_strings);
    const auto sheet = read_entry(zip.archive, parts.sheet, MAX_DATA_BYTES);
    if (!sheet) {
        unreadable(QStringLiteral("no se encuentra la hoja activa."));
    }
    return read_sheet(*sheet, shared);
}

}  // namespace almacenario
