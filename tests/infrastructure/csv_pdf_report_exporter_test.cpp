/*
 * Checks report export from the file name and single cell texts up to complete CSV and PDF files.
 * The fixture gives each test a temporary folder and an exporter, and the written files are judged
 * by their raw bytes and by what python3 and the PDF command line tools read from them. A test
 * that needs a tool which is not installed is skipped. Tests that export a PDF call
 * ensure_gui_application first, and the application it creates is shared by those that follow.
 */
#include "infrastructure/files/csv_pdf_report_exporter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace almacenario {
namespace {

// PDF drawing needs the font database of a GUI application (offscreen in the tests).
void ensure_gui_application() {
    // Qt keeps references to argc and argv for as long as the application lives, so they are
    // static, and the application is not deleted. An application that already exists is kept,
    // whatever its type.
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "almacenario_infrastructure_tests";
        static char* argv[] = {name, nullptr};
        static auto* application = new QGuiApplication(argc, argv);
        (void)application;
    }
}

// Waits up to a minute and returns standard output only. A tool that fails to start yields an
// empty text, which the callers' checks then reject.
QString run_tool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ReportExporterTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return QDir(folder.path()).filePath(QString::fromLatin1(name)); }
    QByteArray read(const QString& file) const {
        // An unreadable file gives empty bytes, so checks on its beginning or content fail.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    CsvPdfReportExporter exporter;
};

// Works on names only and writes no file. Another extension is replaced, the right one is kept in
// whatever case it was typed, the dot in the folder v1.2 is left alone, and the leading dot of
// .informe does not start an extension.
TEST_F(ReportExporterTest, DestinationsGetTheExpectedExtension) {
    const struct {
        const char* given;
        const char* extension;
        const char* written;
    } cases[] = {
        {"/tmp/informe", "csv", "/tmp/informe.csv"},
        {"/tmp/informe.txt", "csv", "/tmp/informe.csv"},
        {"/tmp/informe.CSV", "csv", "/tmp/informe.CSV"},
        {"/tmp/informe.xlsx", "pdf", "/tmp/informe.pdf"},
        {"/tmp/v1.2/informe", "pdf", "/tmp/v1.2/informe.pdf"},
        {"/tmp/.informe", "csv", "/tmp/.informe.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_report_extension(QString::fromLatin1(c.given), QString::fromLatin1(c.extension)),
                  QString::fromLatin1(c.written));
    }
}

// The first character decides, except that a minus is accepted when the rest reads as an amount:
// -1.234,50 € stays, -A1 gets the apostrophe. An equals sign further inside is harmless, a numeric
// cell such as -4.0 becomes -4, and an empty variant becomes empty text.
TEST_F(ReportExporterTest, CsvCellsThatASpreadsheetWouldRunGetAnApostrophe) {
    const struct {
        ReportCell cell;
        const char* text;
    } cases[] = {
        {QStringLiteral("=SUMA(A1:A9)"), "'=SUMA(A1:A9)"},
        {QStringLiteral("+34 600"), "'+34 600"},
        {QStringLiteral("@cmd"), "'@cmd"},
        {QStringLiteral("-A1"), "'-A1"},
        {QStringLiteral("\tTab"), "'\tTab"},
        {QStringLiteral("\rRetorno"), "'\rRetorno"},
        {QStringLiteral("-3"), "-3"},
        {QStringLiteral("-2.5"), "-2.5"},
        {QStringLiteral("-1.234,50 €"), "-1.234,50 €"},
        {QStringLiteral("Tornillo = M6"), "Tornillo = M6"},
        {QVariant(-4.0), "-4"},
        {QVariant(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv_cell_text(c.cell), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST_F(ReportExporterTest, CsvIsUtf8WithBomSemicolonsAndQuotingThatPythonReadsBack) {
    // Each row carries its own difficulty: a separator inside a cell, then quotes, a line break
    // and a missing value, then a formula beside a negative decimal.
    const QString written = exporter.export_csv(
        path("informe.txt"), {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Stock")},
        {{QStringLiteral("T-1"), QStringLiteral("Tornillo; M6"), 3.0},
         {QStringLiteral("C-\"2\""), QStringLiteral("Cable\nrojo"), QVariant()},
         {QStringLiteral("=1+1"), QStringLiteral("Ñandú"), -2.5}});
    EXPECT_EQ(written, path("informe.csv"));
    const QByteArray bytes = read(written);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("Código;Artículo;Stock\r\n"));
    // The cell holding a semicolon is quoted because that is the separator, and the number 3.0
    // loses its decimals.
    EXPECT_TRUE(bytes.contains("T-1;\"Tornillo; M6\";3\r\n"));
    // Inner quotes are doubled, and the break inside the cell stays a bare line feed while the row
    // ends in CR LF. The missing value leaves nothing after the last semicolon.
    EXPECT_TRUE(bytes.contains("\"C-\"\"2\"\"\";\"Cable\nrojo\";\r\n"));

    // Skipping leaves the test here, so the byte checks stand before it and count on every
    // machine.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    // The utf-8-sig codec drops the byte order mark, and newline='' hands line breaks to the csv
    // module untouched. JSON puts all rows on one line that can be compared as text.
    const QString rows = run_tool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import csv,sys,json\n"
             "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),delimiter=';'))\n"
             "print(json.dumps(rows,ensure_ascii=False))"),
         written});
    EXPECT_EQ(rows.trimmed(),
              QStringLiteral("[[\"Código\", \"Artículo\", \"Stock\"], [\"T-1\", \"Tornillo; M6\", \"3\"], "
                             "[\"C-\\\"2\\\"\", \"Cable\\nrojo\", \"\"], [\"'=1+1\", \"Ñandú\", \"-2.5\"]]"));
}

TEST_F(ReportExporterTest, AFailedExportLeavesTheEarlierFileAsItWas) {
    const QString file =
        exporter.export_csv(path("informe.csv"), {QStringLiteral("A")}, {{QStringLiteral("1")}});
    const QByteArray before = read(file);
    // Two headings against a row of one cell are refused; the PDF call below tries the opposite,
    // one heading and two cells.
    EXPECT_THROW(
        exporter.export_csv(file, {QStringLiteral("A"), QStringLiteral("B")}, {{QStringLiteral("1")}}),
        std::invalid_argument);
    ensure_gui_application();
    EXPECT_THROW(exporter.export_pdf(path("informe.pdf"), QStringLiteral("T"), {}, {QStringLiteral("A")},
                                     {{QStringLiteral("1"), QStringLiteral("2")}}),
                 std::invalid_argument);
    EXPECT_EQ(read(file), before);
    EXPECT_FALSE(QFile::exists(path("informe.pdf")));
    // The complete listing also shows that neither failed export left a partial file beside the
    // earlier one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("informe.csv")});
}

// pdftotext finds every row and the header on every page; pdffonts shows the font embedded; the
// document names its author.
TEST_F(ReportExporterTest, PdfTablesSpanPagesWithTheirHeaderAndEmbeddedFonts) {
    for (const char* tool : {"pdftotext", "pdfinfo", "pdffonts"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    ensure_gui_application();
    std::vector<ReportRow> rows;
    for (int i = 1; i <= 300; ++i) {
        // Four padded digits keep the codes distinct in a text search: COD-0003 is not part of
        // COD-0030, whereas COD-3 would be found in COD-30. The angle brackets and ampersand must
        // come out as typed, not be taken for markup.
        rows.push_back({QStringLiteral("COD-%1").arg(i, 4, 10, QLatin1Char('0')),
                        QStringLiteral("Tornillo <M%1> & tuerca\nsegunda línea").arg(i), double(i) / 2});
    }
    const QString written =
        exporter.export_pdf(path("informe.xlsx"), QStringLiteral("Informe de almacenario"),
                            QStringLiteral("Artículos: 300 · Agotados: 0"),
                            {QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Stock")},
                            rows, {QStringLiteral("Fin del informe — €")});
    ASSERT_EQ(written, path("informe.pdf"));

    const QString info = run_tool(QStringLiteral("pdfinfo"), {written});
    const QRegularExpression pages_line(QStringLiteral("Pages:\\s+(\\d+)"));
    // Without a match the captured text is empty and converts to 0, so the check on the next line
    // fails.
    const int pages = pages_line.match(info).captured(1).toInt();
    EXPECT_GT(pages, 3);
    EXPECT_TRUE(info.contains(QStringLiteral("Informe de almacenario"))) << info.toStdString();
    // A4 on its side is 297 by 210 mm, and 297 / 25.4 * 72 gives 841.89 points. The alternatives
    // allow for different ways of printing the size.
    EXPECT_TRUE(info.contains(QStringLiteral("landscape")) || info.contains(QStringLiteral("842 x 595")) ||
                info.contains(QStringLiteral("841.89 x 595.276")))
        << info.toStdString();

    const QString text =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), written, QStringLiteral("-")});
    // The word occurs only in the column heading, so its count equals the number of pages exactly
    // when each page repeats the header once.
    EXPECT_EQ(text.count(QStringLiteral("Código")), pages);
    for (int i = 1; i <= 300; ++i) {
        EXPECT_TRUE(text.contains(QStringLiteral("COD-%1").arg(i, 4, 10, QLatin1Char('0')))) << i;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Tornillo <M17> & tuerca")));
    EXPECT_TRUE(text.contains(QStringLiteral("segunda línea")));
    EXPECT_TRUE(text.contains(QStringLiteral("Fin del informe — €")));
    EXPECT_TRUE(text.contains(QStringLiteral("Artículos: 300 · Agotados: 0")));

    const QString fonts = run_tool(QStringLiteral("pdffonts"), {written});
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVu"))) << fonts.toStdString();
    // pdffonts prints a title line and a line of dashes first, so the fonts begin at the third
    // line.
    for (const QString& line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << line.toStdString();  // embedded
        }
    }
    // The search runs on the raw file, so this metadata has to be stored uncompressed.
    EXPECT_TRUE(read(written).contains("<dc:creator><rdf:Seq><rdf:li>Kestrova Almacenario</rdf:li>"));
}

TEST_F(ReportExporterTest, AnEmptyReportHasItsTitleAndHeaderOnly) {
    ensure_gui_application();
    const QString csv = exporter.export_csv(path("vacio.csv"), {QStringLiteral("Fecha")}, {});
    // The literal is split because a hex escape takes all hex digits that follow, and the F, e and
    // c of "Fecha" would be read as part of \xBF.
    EXPECT_EQ(read(csv), QByteArray("\xEF\xBB\xBF"
                                    "Fecha\r\n"));
    const QString pdf =
        exporter.export_pdf(path("vacio.pdf"), QStringLiteral("Informe"), {}, {QStringLiteral("Fecha")}, {});
    EXPECT_TRUE(read(pdf).startsWith("%PDF"));
}

}  // namespace
}  // namespace almacenario
