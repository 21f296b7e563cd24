/*
 * Exports label sheets as PDF and checks them from the outside: pages are rendered, their codes
 * decoded and resolved back to records, and the poppler tools report page counts, fonts and text.
 * The fixture fills a temporary database with awkward articles and locations, which the tests
 * print through the operations service or the gateway. Other tests examine the computed layouts
 * directly, without a PDF. The last ones make exports fail or cancel them, and compare the file's
 * bytes to show that the earlier sheet survives.
 */
#include "infrastructure/files/label_sheet_writer.h"

#include "application/operations/inventory_operations_service.h"
#include "application/operations/scan_payload.h"
#include "application/sqlite_services.h"
#include "domain/errors.h"
#include "domain/text_folding.h"
#include "infrastructure/label_scan_support.h"
#include "infrastructure/sqlite/sqlite_inventory_operations_gateway.h"
#include "support/gui_application.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>

#include <algorithm>

namespace almacenario {
namespace {

constexpr int DPI = 300;

// Appends whole copies and then cuts, so the result has exactly length characters: a 17-character
// piece asked for 120 is appended 8 times (136) and trimmed. The piece must not be empty, or the
// loop would not end.
QString repeated(const QString& piece, int length) {
    QString text;
    while (text.size() < length) {
        text += piece;
    }
    return text.left(length);
}

// Does not report failure: a program that cannot be started gives an empty string, which the
// callers' expectations then reject.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray read_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the count from pdfinfo's "Pages:" line; mid(6) drops that six-character label. The result
// is -1 when there is no such line, which matches no expected count.
int page_count(const QString& pdf) {
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

// Articles and locations with accents, Polish letters and the longest values the catalogue accepts.
class LabelSheets : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs a GUI application object before fonts can be used, so this comes before any
        // label work.
        testing::ensure_gui_application();
        const Id root =
            s.catalog
                .create_location({.code = QStringLiteral("ŁDZ-1"), .name = QStringLiteral("Almacén Łódź")})
                .id;
        const Id shelf = s.catalog
                             .create_location({.parent_id = root,
                                               .code = QStringLiteral("EST-Ñ"),
                                               .name = QStringLiteral("Estantería Ñandú")})
                             .id;
        location_ids = {root, shelf};
        Id parent = shelf;
        for (int level = 0; level < 3; ++level) {  // a path of 120-character names
            // Each new location becomes the parent of the next, so after the loop parent is the
            // deepest one, with the longest path. Two of the articles below are stored there.
            parent = s.catalog
                         .create_location(
                             {.parent_id = parent,
                              .code = level == 2 ? std::optional<QString>(repeated(QStringLiteral("Z9"), 80))
                                                 : std::nullopt,
                              .name = repeated(QStringLiteral("Sección źdźbło %1 ").arg(level), 120)})
                         .id;
            location_ids.push_back(parent);
        }
        // The name of CAJA-9 contains the beginning of a location payload, so its QR code must
        // still resolve to an article. The last article stretches SKU, name and barcode to 80, 180
        // and 120 characters.
        const struct {
            QString sku;
            QString name;
            std::optional<QString> barcode;
            std::optional<Id> location;
        } articles[] = {
            {QStringLiteral("MAT-000001"), QStringLiteral("Tornillo cabeza hexagonal M6 × 20"), std::nullopt,
             shelf},
            {QStringLiteral("PL-ŁÓDŹ-7"), QStringLiteral("Łożysko żółć ĄĘŚ źdźbło"),
             QStringLiteral("84123456"), root},
            {QStringLiteral("AÑO-ÉXITO"), QStringLiteral("Cinta aislante azul — ñ ü é"), std::nullopt,
             std::nullopt},
            {QStringLiteral("CAJA-9"), QStringLiteral("Caja KESTROVA-UBICACION|ID=1"),
             QStringLiteral("CAJA-9-B"), parent},
            {repeated(QStringLiteral("SKU-LARGO-"), 80),
             repeated(QStringLiteral("Nombre larguísimo ñ "), 180),
             repeated(QStringLiteral("1234567890"), 120), parent},
        };
        for (const auto& a : articles) {
            const Material m = s.inventory.create_material({.sku = a.sku,
                                                            .name = a.name,
                                                            .unit_id = 1,
                                                            .location_id = a.location,
                                                            .barcode = a.barcode});
            material_ids.push_back(m.id);
        }
    }

    // The records in printing order, as the sheets show them.
    std::vector<std::pair<Id, MaterialLabelData>> printed_materials() {
        // Restates the expected order on its own, so that slot i of a sheet can be compared with
        // the right record. NOCASE folds ASCII letters only, so the order is Caja, Cinta, Nombre,
        // Tornillo, Łożysko: the Ł sorts after the plain letters. The SKU decides between equal
        // names.
        std::vector<std::pair<Id, MaterialLabelData>> printed;
        s.temp.db().read([&](Connection& c) {
            Statement rows = c.prepare(
                QStringLiteral("SELECT id FROM materials ORDER BY name COLLATE NOCASE, sku COLLATE NOCASE"));
            while (rows.step()) {
                const Material m = s.inventory.get_material(rows.int64(0));
                printed.push_back(
                    {m.id,
                     {m.sku, m.name, m.barcode.value_or(QString()), m.location_path.value_or(QString())}});
            }
        });
        return printed;
    }

    // Decodes every code of every label and resolves it back; returns how many codes were read.
    int check_sheet(const QString& pdf, const std::vector<QRectF>& positions,
                    const std::vector<std::pair<Id, LabelLayout>>& expected, const QString& kind) {
        const std::vector<QImage> pages = testing::render_pdf_pages(pdf, DPI);
        // Rounds up: 41 labels on 40 positions give (41 + 39) / 40 = 2 pages.
        EXPECT_EQ(pages.size(), (expected.size() + positions.size() - 1) / positions.size());
        int codes = 0;
        // A slot counts labels across the whole document, so slot / positions.size() is its page.
        // The second condition stops the loop when too few pages were rendered, because the
        // expectation above does not end the function.
        for (std::size_t slot = 0; slot < expected.size() && slot / positions.size() < pages.size(); ++slot) {
            const QImage& page = pages[slot / positions.size()];
            for (const LabelItem& item : expected[slot].second.items) {
                if (item.kind != LabelItem::Kind::QrCode && item.kind != LabelItem::Kind::Barcode) {
                    continue;
                }
                SCOPED_TRACE(item.text.toStdString());
                // The box grows by 1.5 mm on each side, about 18 pixels at 300 dpi, to leave some
                // margin around the code. The expected single result also shows that no second
                // code of the same format reaches into that area.
                const QStringList read =
                    testing::decode_codes(page, item.box.adjusted(-1.5, -1.5, 1.5, 1.5), DPI,
                                          item.kind == LabelItem::Kind::QrCode ? "qr" : "code128");
                EXPECT_EQ(read.size(), 1);
                // front() needs an element, so an unread or doubled code is skipped after being
                // reported, and is left out of the count.
                if (read.size() != 1) {
                    continue;
                }
                EXPECT_EQ(read.front(), item.text);
                const ScanMatch match = ops.resolve_scan(read.front());
                EXPECT_EQ(match.kind, kind);
                EXPECT_EQ(match.entity_id, expected[slot].first);
                ++codes;
            }
        }
        return codes;
    }

    // Owns the database and the services that ops points to. It is declared before ops so that it
    // is built first and destroyed last.
    testing::SqliteServices s;
    // The empty deleters make these shared pointers mere references: s keeps ownership of
    // inventory and catalog, and deleting them here would free members of s.
    InventoryOperationsService ops{std::make_shared<SQLiteInventoryOperationsGateway>(s.temp.shared()),
                                   std::shared_ptr<InventoryApi>(&s.inventory, [](InventoryApi*) {}),
                                   std::shared_ptr<CatalogApi>(&s.catalog, [](CatalogApi*) {})};
    // In creation order, which differs from the printed order, so exporting this list also
    // exercises the sorting.
    std::vector<Id> material_ids;
    // From the root down to the deepest location, five in all.
    std::vector<Id> location_ids;
};

TEST_F(LabelSheets, EveryPrintedCodeScansBackToItsRecord) {
    const auto printed = printed_materials();
    const QString pdf = s.temp.folder() + QStringLiteral("/etiquetas/a.pdf");  // folders are created

    std::vector<std::pair<Id, LabelLayout>> standard;
    const std::vector<QRectF> standard_positions = standard_sheet_positions();
    for (std::size_t i = 0; i < printed.size(); ++i) {
        // The expected layout is computed for the slot where the record should be printed, so its
        // boxes are already in page coordinates and can be looked up in the rendered image.
        standard.push_back(
            {printed[i].first, material_label_layout(printed[i].second, standard_positions[i])});
    }
    // The fixed total matters because check_sheet looks only for codes that the layouts contain:
    // if the layouts lost their codes, it would compare nothing and return 0.
    EXPECT_EQ(ops.export_material_labels(material_ids, pdf), pdf);
    EXPECT_EQ(check_sheet(pdf, standard_positions, standard, SCAN_MATERIAL),
              5 + 4);  // the longest barcode is text

    // Nine sheets, one for each pairing of size and code mode, each overwriting the same file. The
    // names are needed because the service takes both settings as strings.
    for (const LabelSize size : {LabelSize::Small, LabelSize::Medium, LabelSize::Large}) {
        for (const LabelCodeMode mode : {LabelCodeMode::Qr, LabelCodeMode::Both, LabelCodeMode::Barcode}) {
            const char* size_name = size == LabelSize::Small    ? "small"
                                    : size == LabelSize::Medium ? "medium"
                                                                : "large";
            const char* mode_name = mode == LabelCodeMode::Qr     ? "qr"
                                    : mode == LabelCodeMode::Both ? "both"
                                                                  : "barcode";
            SCOPED_TRACE(std::string(size_name) + " " + mode_name);
            const std::vector<QRectF> positions = sized_sheet_positions(size);
            std::vector<std::pair<Id, LabelLayout>> expected;
            int barcodes = 0;
            // Copies of an article are printed side by side, so copy / 2 gives its index: labels 0
            // and 1 show article 0, labels 2 and 3 article 1. positions[copy] does not wrap to a
            // second page, so each size must offer at least 2 * 5 = 10 positions.
            for (std::size_t copy = 0; copy < 2 * printed.size(); ++copy) {
                const auto& [id, data] = printed[copy / 2];
                expected.push_back(
                    {id, sized_material_label_layout(data, positions[copy], size, mode, true)});
                // The barcodes are counted from the layouts instead of being fixed, as a barcode
                // may be laid out as text and the number can differ between sizes and modes.
                for (const LabelItem& item : expected.back().second.items) {
                    barcodes += item.kind == LabelItem::Kind::Barcode ? 1 : 0;
                }
            }
            ops.export_material_labels_custom(material_ids, pdf, 2, QString::fromLatin1(size_name),
                                              QString::fromLatin1(mode_name), true);
            // Five articles in two copies each carry one QR code, except in barcode mode.
            const int qr_codes = mode == LabelCodeMode::Barcode ? 0 : 10;
            EXPECT_EQ(check_sheet(pdf, positions, expected, SCAN_MATERIAL), qr_codes + barcodes);
            // Without this lower bound, layouts that printed every barcode as text would pass with
            // a count of 0.
            if (mode != LabelCodeMode::Qr) {
                EXPECT_GE(barcodes, 2) << "short barcodes print as bars";
            }
        }
    }

    const QString locations_pdf = s.temp.folder() + QStringLiteral("/u.pdf");
    std::vector<std::pair<Id, LabelLayout>> expected;
    std::vector<std::pair<QString, Location>> sorted;
    for (const Id id : location_ids) {
        const Location l = s.catalog.get_location(id);
        // The folded path is stored beside the location, so it is computed once per record and not
        // at each comparison.
        sorted.push_back({fold_case(l.path), l});
    }
    // Compares the folded paths alone; the default order of pairs would need an order on Location
    // too.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const Location& l = sorted[i].second;
        expected.push_back(
            {l.id, location_label_layout({l.id, l.code.value_or(QString()), l.path}, standard_positions[i])});
    }
    ops.export_location_labels(location_ids, locations_pdf);
    // One QR code for each of the five locations.
    EXPECT_EQ(check_sheet(locations_pdf, standard_positions, expected, SCAN_LOCATION), 5);
}

// Checks the limits of shortening: the payload may lose the end of its name, but not the part that
// identifies the article.
TEST_F(LabelSheets, QrPayloadsKeepTheirIdentifyingFieldsWhenLongValuesAreShortened) {
    const auto printed = printed_materials();
    for (const auto& [id, data] : printed) {
        for (const LabelSize size : {LabelSize::Small, LabelSize::Large}) {
            const LabelLayout layout = sized_material_label_layout(data, sized_sheet_positions(size).front(),
                                                                   size, LabelCodeMode::Qr, true);
            const auto qr = std::find_if(layout.items.begin(), layout.items.end(), [](const LabelItem& i) {
                return i.kind == LabelItem::Kind::QrCode;
            });
            // Fatal, because qr is dereferenced below.
            ASSERT_NE(qr, layout.items.end());
            // A payload built with an empty name serves as the prefix, so the complete SKU has to
            // appear before any name text, even at 80 characters.
            EXPECT_TRUE(qr->text.startsWith(material_payload(data.sku, {}))) << qr->text.toStdString();
            EXPECT_GE(qr->module, MIN_QR_MODULE_MM);
            // A payload that differs from the full one must show that it was cut, by ending in an
            // ellipsis.
            if (qr->text != material_payload(data.sku, data.name)) {
                EXPECT_TRUE(qr->text.endsWith(QStringLiteral("…")));
            }
        }
    }
    // The longest SKU and name do not fit an 18 mm code at a scannable module: the name is shortened.
    const auto longest =
        std::find_if(printed.begin(), printed.end(), [](const auto& p) { return p.second.sku.size() == 80; });
    ASSERT_NE(longest, printed.end());
    const LabelLayout small =
        sized_material_label_layout(longest->second, sized_sheet_positions(LabelSize::Small).front(),
                                    LabelSize::Small, LabelCodeMode::Qr, true);
    // Relies on the QR code being the last item of the layout.
    EXPECT_NE(small.items.back().text, material_payload(longest->second.sku, longest->second.name));
}

// Texts, barcodes and QR codes of a label never share ink, and stay inside the label.
TEST_F(LabelSheets, NothingOnALabelOverlapsAndLongTextsAreShortenedToFit) {
    // Broad letters at great lengths make the texts too wide for their boxes. The barcode stays at
    // 8 digits, which the text check below expects to see uncut.
    MaterialLabelData widest{repeated(QStringLiteral("W"), 80), repeated(QStringLiteral("WÑ"), 180),
                             QStringLiteral("12345678"), repeated(QStringLiteral("MMMM > "), 300)};
    std::vector<LabelLayout> layouts;
    for (const LabelSize size : {LabelSize::Small, LabelSize::Medium, LabelSize::Large}) {
        for (const LabelCodeMode mode : {LabelCodeMode::Qr, LabelCodeMode::Both, LabelCodeMode::Barcode}) {
            layouts.push_back(
                sized_material_label_layout(widest, sized_sheet_positions(size).front(), size, mode, true));
        }
    }
    // With the two standard layouts, 3 * 3 + 2 = 11 layouts are checked.
    layouts.push_back(material_label_layout(widest, standard_sheet_positions().front()));
    layouts.push_back(location_label_layout({123456, repeated(QStringLiteral("W"), 80), widest.location_path},
                                            standard_sheet_positions().front()));
    for (const LabelLayout& layout : layouts) {
        std::vector<const LabelItem*> inked;
        for (const LabelItem& item : layout.items) {
            // The outline surrounds the other items, so it would overlap them all.
            if (item.kind == LabelItem::Kind::Outline) {
                continue;
            }
            EXPECT_TRUE(layout.label.contains(item.box)) << item.text.toStdString();
            if (item.kind == LabelItem::Kind::Text) {
                // With such long values a text must have been shortened, unless it is an ID line
                // or the digits of the barcode.
                EXPECT_TRUE(item.text.endsWith(QStringLiteral("…")) ||
                            item.text.startsWith(QStringLiteral("ID")) || item.text == widest.barcode)
                    << item.text.toStdString();
            }
            inked.push_back(&item);
        }
        for (std::size_t a = 0; a < inked.size(); ++a) {
            // Starting at a + 1 visits each pair once and keeps an item from being compared with
            // itself. Boxes that only share an edge do not intersect.
            for (std::size_t b = a + 1; b < inked.size(); ++b) {
                EXPECT_FALSE(inked[a]->box.intersects(inked[b]->box))
                    << inked[a]->text.toStdString() << " / " << inked[b]->text.toStdString();
            }
        }
    }
}

TEST_F(LabelSheets, TextsKeepTheirCharacterLimits) {
    const QRectF box = standard_sheet_positions().front();
    // Returns the visible texts in layout order; the checks below rely on the name or path coming
    // first.
    const auto texts = [](const LabelLayout& layout) {
        QStringList shown;
        for (const LabelItem& item : layout.items) {
            if (item.kind == LabelItem::Kind::Text) {
                shown.append(item.text);
            }
        }
        return shown;
    };
    // Exactly at the limit of 30 characters, so it stays whole. One more character makes 31, and
    // the result is the first 29 plus an ellipsis, again 30.
    const QString name30 = QStringLiteral("Tornillo de acero inoxidable 6");
    ASSERT_EQ(name30.size(), 30);
    EXPECT_EQ(texts(material_label_layout({QStringLiteral("A-1"), name30, {}, {}}, box)).front(), name30);
    EXPECT_EQ(
        texts(material_label_layout({QStringLiteral("A-1"), name30 + QLatin1Char('x'), {}, {}}, box)).front(),
        name30.left(29) + QStringLiteral("…"));

    // A location without a code shows a dash to the reader, while the QR payload keeps the CODIGO
    // field and leaves it empty.
    const LabelLayout uncoded = location_label_layout({7, {}, QStringLiteral("Almacén > Balda")}, box);
    EXPECT_EQ(texts(uncoded), (QStringList{QStringLiteral("Almacén > Balda"), QStringLiteral("Código: —"),
                                           QStringLiteral("ID ubicación: 7")}));
    EXPECT_EQ(uncoded.items.back().text,
              QStringLiteral("KESTROVA-UBICACION|ID=7|CODIGO=|RUTA=Almacén > Balda"));
}

// Tests both sides of the page limit. 17 copies overflow a standard sheet, and the small grid
// holds 40, so 41 copies need a second page and 40 do not.
TEST_F(LabelSheets, SheetsPageByTheGridAndEmbedTheirFonts) {
    const QString pdf = s.temp.folder() + QStringLiteral("/p.pdf");
    ops.export_material_labels({material_ids[0]}, pdf, 17);
    EXPECT_EQ(page_count(pdf), 2);
    ops.export_material_labels_custom({material_ids[0]}, pdf, 41, QStringLiteral("small"));
    EXPECT_EQ(page_count(pdf), 2);
    ops.export_material_labels_custom({material_ids[0]}, pdf, 40, QStringLiteral("small"));
    EXPECT_EQ(page_count(pdf), 1);

    // Looks at the 40-label sheet written last, as the exports above share one path.
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QLatin1String("DejaVuSans"))) << fonts.toStdString();
    // pdffonts prints two header lines before its table, which mid(2) drops.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QLatin1String(" yes "))) << "not embedded: " << line.toStdString();
        }
    }
    ops.export_material_labels(material_ids, pdf);
    // The "-" sends the text to standard output, where run collects it. Finding the Polish name
    // there shows that the glyphs map back to their characters, not only that they look right.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Łożysko żółć ĄĘŚ źdźbło"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SKU: PL-ŁÓDŹ-7")));
}

TEST_F(LabelSheets, AFailedWriteKeepsTheEarlierSheet) {
    const QString pdf = s.temp.folder() + QStringLiteral("/keep.pdf");
    ops.export_material_labels({material_ids[0]}, pdf);
    QFile earlier(pdf);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();

    // A missing record is found before anything is written.
    s.temp.db().write([&](Connection& c) {
        // Deleted behind the service's back, so material_ids[1] becomes a stale id while
        // material_ids[0] stays valid.
        c.execute(QStringLiteral("DELETE FROM materials WHERE id = ?"), material_ids[1]);
    });
    EXPECT_THROW(ops.export_material_labels({material_ids[0], material_ids[1]}, pdf), NotFoundError);
    // A destination inside a file cannot be written.
    EXPECT_THROW(ops.export_material_labels({material_ids[0]}, pdf + QStringLiteral("/x.pdf")),
                 std::runtime_error);
    // Opening again goes by path, so this reads whatever file is there now, even if the first one
    // had been replaced.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), before);
}

// Uses 40000 ids, more than SQLite's default limit of 32766 bound parameters per statement, so a
// lookup that binds one parameter per id cannot serve the whole selection.
TEST_F(LabelSheets, LargeSelectionsAreReadWhole) {
    std::vector<Id> ids;
    s.temp.db().write([&](Connection& c) {
        Statement insert =
            c.prepare(QStringLiteral("INSERT INTO materials (sku, name, unit_id) VALUES (?, ?, 1)"));
        for (int i = 0; i < 40000; ++i) {
            // One prepared statement serves all rows and must be reset before new values are
            // bound.
            insert.reset();
            insert.bind_all(QStringLiteral("BULK-%1").arg(i), QStringLiteral("Artículo %1").arg(i));
            insert.run();
            ids.push_back(c.last_insert_id());
        }
    });
    SQLiteInventoryOperationsGateway gateway(s.temp.shared());
    const QString pdf = s.temp.folder() + QStringLiteral("/bulk.pdf");
    // The unknown id goes last, so it is noticed only if the list is read to its end.
    ids.push_back(999999);
    EXPECT_EQ(testing::error_message<NotFoundError>([&] { gateway.export_material_labels(ids, pdf, 1); }),
              QStringLiteral("Alguno de los artículos seleccionados ya no existe."));
    ids.pop_back();
    // 2000 small labels at 40 a page give the 50 pages expected below.
    ids.resize(2000);
    std::vector<ProgressStep> steps;
    const ProgressCallback record = [&](const ProgressStep& step) {
        steps.push_back(step);
        // Returning true lets the export go on; false cancels it, as the callbacks further down
        // do.
        return true;
    };
    gateway.export_material_labels_custom(ids, pdf, 1, LabelSize::Small, LabelCodeMode::Qr, false, record);
    EXPECT_EQ(page_count(pdf), 50);
    // Fatal, because front() and back() need elements. Three steps mean at least one report
    // between the start at 0 and the end at 2000.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front().done, 0);
    EXPECT_EQ(steps.back().done, 2000);
    EXPECT_EQ(steps.back().total, 2000);

    // Stopped half-way: the sheet written before is left as it was.
    const QByteArray before = read_bytes(pdf);
    // Returns false from the first report with done at 1000 or more, when part of the sheet has
    // been processed.
    const ProgressCallback stop_half_way = [](const ProgressStep& step) { return step.done < 1000; };
    EXPECT_THROW(gateway.export_material_labels_custom(ids, pdf, 2, LabelSize::Large, LabelCodeMode::Both,
                                                       true, stop_half_way),
                 OperationCancelledError);
    EXPECT_EQ(read_bytes(pdf), before);
    // Stopped at the last report, when every label is drawn: still nothing replaces the earlier sheet.
    const ProgressCallback stop_at_the_end = [](const ProgressStep& step) { return step.done < step.total; };
    // With a single label the first report, 0 of 1, continues and the last, 1 of 1, cancels.
    EXPECT_THROW(gateway.export_material_labels_custom({ids[0]}, pdf, 1, LabelSize::Small, LabelCodeMode::Qr,
                                                       false, stop_at_the_end),
                 OperationCancelledError);
    EXPECT_EQ(read_bytes(pdf), before);
    Id shelf = 0;
    s.temp.db().write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO locations (name) VALUES ('Estante')"));
        // Read inside the same write, directly after the insert, while that insert is still the
        // connection's latest.
        shelf = c.last_insert_id();
    });
    // Cancels at the first report, so the location export is held to the same rule as the article
    // export.
    EXPECT_THROW(gateway.export_location_labels({shelf}, pdf, 1, [](const ProgressStep&) { return false; }),
                 OperationCancelledError);
    EXPECT_EQ(read_bytes(pdf), before);
}

}  // namespace
}  // namespace almacenario
