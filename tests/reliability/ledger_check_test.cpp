/*
 * Tests the checker itself. The first test damages copies of a good database, one kind of damage
 * per copy, and expects the matching fault text; the second feeds a handwritten log to the reader
 * and compares every figure it extracts.
 */
#include "reliability/ledger_check.h"
#include "reliability/writer_process.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

namespace almacenario::testing {
namespace {

// The checker must see each kind of damage the crash and concurrency tests look for, or their
// silence would prove nothing.
TEST(LedgerCheck, FindsEveryKindOfBrokenFigureOrHalfOperation) {
    struct Case {
        const char* damage;
        const char* expected;
    };
    // Each expected text is a fragment of a message built in ledger_check.cpp, so rewording one
    // there breaks its case here. The trade line case drops a trigger first because that trigger
    // guards the lines against updates. The "s-1" case needs a loose movement with that reference
    // to be in the sample already.
    const Case cases[] = {
        {"UPDATE stock_balances SET quantity = quantity + 1 WHERE material_id = 1",
         "saldo distinto de sus movimientos"},
        {"UPDATE material_location_balances SET quantity = quantity + 1 WHERE material_id = 1 AND "
         "location_id = 3",
         "saldo por ubicación"},
        {"INSERT INTO trade_documents (document_type, reference) VALUES ('compra', 'x')",
         "documento sin líneas"},
        {"UPDATE material_cost_state SET total_cost_net_cents = total_cost_net_cents + 1 WHERE material_id = "
         "2",
         "coste medio del material 2"},
        {"DROP TRIGGER trg_trade_lines_immutable_update; UPDATE trade_lines SET cost_basis_net_cents = "
         "cost_basis_net_cents + 1"
         " WHERE cost_basis_net_cents IS NOT NULL",
         "coste de la línea"},
        {"INSERT INTO movements (material_id, movement_type, delta, reference) VALUES (1, 'ajuste', 1, "
         "'RECUENTO-99')",
         "movimiento de recuento sin su línea"},
        {"INSERT INTO movements (material_id, movement_type, delta, reference) VALUES (1, 'entrada', 1, "
         "'s-1')",
         "operación suelta con varios movimientos"},
        {"UPDATE stock_count_sessions SET status = 'abierto'", "ajuste de recuento suelto"},
    };
    QTemporaryDir folder;
    const QString pristine = folder.filePath(QStringLiteral("pristine.db"));
    run_writer({QStringLiteral("setup"), pristine});
    run_writer({QStringLiteral("sample"), pristine});
    // The starting file must be free of faults, or a later match could come from the sample and
    // not from the damage.
    ASSERT_EQ(ledger_faults(pristine), QStringList());

    for (const Case& test : cases) {
        const QString path = folder.filePath(QStringLiteral("damaged.db"));
        // QFile::copy refuses to overwrite, so the previous case's copy has to go first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(pristine, path));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, test.damage, nullptr, nullptr, &error);
        // The total covers all statements in the string. Requiring it to be above zero catches an
        // UPDATE that matched no row and so damaged nothing.
        const int changed = sqlite3_total_changes(db);
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << test.damage;
        ASSERT_GT(changed, 0) << test.damage;
        EXPECT_TRUE(ledger_faults(path).join(QLatin1Char('\n')).contains(QString::fromUtf8(test.expected)))
            << test.damage << " -> " << ledger_faults(path).join(QLatin1Char('\n')).toStdString();
    }
}

// A writer's log promises only what it wrote; lines cut short by a kill are not promises.
TEST(LedgerCheck, ReadsWriterLogsCutShortByAKill) {
    QTemporaryDir folder;
    QFile log(folder.filePath(QStringLiteral("writer.log")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The entry took 3 ms and the transfer 70, so only the transfer passes the threshold of 50.
    // The storage failure sets the longest time without counting as waited, and the unfinished
    // "docu" has too few fields to count.
    log.write(
        "entry 1 3 w1-1\nrefused exit 2\nstorage 10001 La base de datos está ocupada\ntransfer 4 70 "
        "w1-4\ndocu");
    log.close();
    const LogSummary summary = read_writer_log(log.fileName(), 50);
    EXPECT_EQ(summary.committed, 2);
    EXPECT_EQ(summary.refused, 1);
    EXPECT_EQ(summary.storage_failures, 1);
    EXPECT_EQ(summary.waited, 1);
    EXPECT_EQ(summary.longest_ms, 10001);
    EXPECT_EQ(summary.references, (std::set<QString>{QStringLiteral("w1-1"), QStringLiteral("w1-4")}));
}

}  // namespace
}  // namespace almacenario::testing
