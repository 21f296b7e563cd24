/*
 * Writes purchase lists as CSV and checks them twice: byte by byte for the mark, header and line
 * ends, and through Python's csv module for the fields a reader gets back. Number formatting is
 * tested on its own, and a failed write must not touch a list written earlier.
 */
#include "infrastructure/files/purchase_list_csv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace almacenario {
namespace {

TEST(PurchaseListCsv, NumbersAreShortestDecimalsWithAtLeastOneDecimal) {
    // Whole numbers get ".0", and 999999999 must not turn into exponent notation.
    const struct {
        double value;
        const char* text;
    } cases[] = {{5, "5.0"},
                 {12.5, "12.5"},
                 {0, "0.0"},
                 {0.2, "0.2"},
                 {0.001, "0.001"},
                 {999999999, "999999999.0"},
                 {1234567.125, "1234567.125"}};
    for (const auto& c : cases) {
        EXPECT_EQ(purchase_list_number(c.value), QString::fromLatin1(c.text)) << c.text;
    }
}

// Read back with Python's csv module, as a spreadsheet user's script would.
TEST(PurchaseListCsv, ReadsBackWithItsHeaderNumbersAndFormulaLookingNamesAsText) {
    QTemporaryDir folder;
    // The semicolon in the first name is also the separator, so that field has to be quoted. The
    // other rows start with =, - or @, which a spreadsheet could take for a formula.
    const std::vector<ReplenishmentRow> rows{
        {1, QStringLiteral("T-1"), QStringLiteral("Tornillo; M6 «acero»"), 3, 5, 2},
        {2, QStringLiteral("=1+1"), QStringLiteral("=HYPERLINK(\"http://x\")"), 0, 12.5, 12.5},
        {3, QStringLiteral("-7"), QStringLiteral("@Cable"), 0.1, 0.3, 0.2},
    };
    // The name has no extension; the writer adds it and returns the path it really used.
    const QString written = write_purchase_list_csv(QDir(folder.path()).filePath("lista"), rows);
    EXPECT_EQ(written, QDir(folder.path()).filePath("lista.csv"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The literal is split because a hex escape takes in every hex digit that follows: the d of
    // "digo" would become part of \xB3.
    EXPECT_TRUE(
        bytes.startsWith("\xEF\xBB\xBF"
                         "C\xC3\xB3"
                         "digo;Art\xC3\xAD"
                         "culo;Stock;M\xC3\xAD"
                         "nimo;"
                         "Cantidad sugerida\r\n"));
    // One header and three rows make 4 lines. The same count for the bare line feed proves that
    // none lacks its carriage return.
    EXPECT_EQ(bytes.count("\r\n"), 4);
    EXPECT_EQ(bytes.count("\n"), 4);

    // The byte checks above have already run, so only the reading with Python is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        GTEST_SKIP() << "python3 is not installed";
    }
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys,json\n"
                                 "raw=open(sys.argv[1],'rb').read()\n"
                                 "assert raw.startswith(b'\\xef\\xbb\\xbf')\n"
                                 "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                                 "delimiter=';',strict=True))\n"
                                 "print(json.dumps(rows,ensure_ascii=False))"),
                  written});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The apostrophe in front of =, - and @ is part of the stored field, while the numbers have
    // none.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("[[\"Código\", \"Artículo\", \"Stock\", \"Mínimo\", \"Cantidad sugerida\"], "
                             "[\"T-1\", \"Tornillo; M6 «acero»\", \"3.0\", \"5.0\", \"2.0\"], "
                             "[\"'=1+1\", \"'=HYPERLINK(\\\"http://x\\\")\", \"0.0\", \"12.5\", \"12.5\"], "
                             "[\"'-7\", \"'@Cable\", \"0.1\", \"0.3\", \"0.2\"]]"));
}

TEST(PurchaseListCsv, AFailedWriteLeavesTheEarlierFileAsItWas) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("lista.csv");
    write_purchase_list_csv(path, {{1, QStringLiteral("A"), QStringLiteral("B"), 1, 2, 1}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // A folder where the file's parent should be: the writer cannot even start.
    EXPECT_THROW(write_purchase_list_csv(path + QStringLiteral("/x.csv"), {}), std::runtime_error);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The path tried above lies below lista.csv itself, so the earlier list is the file at risk.
    EXPECT_EQ(file.readAll(), before);
}

}  // namespace
}  // namespace almacenario
