#include "infrastructure/database/database.h"
#include "reliability/ledger_check.h"
#include "reliability/writer_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <random>

namespace almacenario::testing {
namespace {

// A writer busy with entries, exits, transfers, trade documents, reversals and count closings is
// killed with SIGKILL at random moments; after every kill the file must be sound, every figure must
// equal the history behind it, and every operation the writer saw committed must be there whole.
TEST(KilledWriter, LeavesEveryCommittedOperationWholeAndEveryFigureRight) {
    const int kills = environment_number("ALMACENARIO_CRASH_KILLS", 5);
    const unsigned seed = static_cast<unsigned>(environment_number("ALMACENARIO_CRASH_SEED", 20261221));
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("almacenario.db"));
    const QString log = folder.filePath(QStringLiteral("writer.log"));
    run_writer({QStringLiteral("setup"), database});

    std::mt19937 random(seed);
    int corrupt = 0;
    int faulty = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess writer;
        writer.start(writer_program(),
                     {QStringLiteral("crash"), database, log, QString::number(seed + kill)});
        ASSERT_TRUE(writer.waitForStarted());
        // Once the writer is in its loop (its log grew), the kill falls at a random moment of it.
        const qint64 logged = QFileInfo(log).size();
        QElapsedTimer started;
        started.start();
        while (QFileInfo(log).size() == logged && writer.state() == QProcess::Running &&
               started.elapsed() < 60000) {
            QThread::msleep(2);
        }
        QThread::msleep(std::uniform_int_distribution<unsigned>(0, 150)(random));
        ASSERT_EQ(writer.state(), QProcess::Running) << writer.readAllStandardError().toStdString();
        writer.kill();  // SIGKILL
        ASSERT_TRUE(writer.waitForFinished());

        const QStringList faults = ledger_faults(database);
        EXPECT_TRUE(faults.isEmpty()) << "after kill " << kill + 1 << ":\n"
                                      << faults.join(QLatin1Char('\n')).toStdString();
        faulty += faults.isEmpty() ? 0 : 1;
        corrupt += faults.filter(QStringLiteral("integrity_check")).isEmpty() ? 0 : 1;
        if (faulty > 0) {
            break;
        }
    }

    const LogSummary summary = read_writer_log(log);
    const std::set<QString> stored = committed_references(database);
    int lost = 0;
    for (const QString& reference : summary.references) {
        lost += stored.count(reference) ? 0 : 1;
    }
    // Only the operation a kill cut between its commit and its log line may be stored unlogged.
    const int unlogged =
        static_cast<int>(stored.size()) - (static_cast<int>(summary.references.size()) - lost);
    EXPECT_EQ(lost, 0) << "committed operations missing from the file";
    EXPECT_LE(unlogged, kills);
    EXPECT_GE(summary.committed + summary.refused, kills) << "a writer was killed before it wrote";
    EXPECT_EQ(summary.storage_failures, 0) << summary.storage_messages.join(QLatin1Char('\n')).toStdString();

    // The program still opens the file as it does at start (quick check, known migrations).
    EXPECT_NO_THROW(initialize_database(database));

    report_figures(QStringLiteral("crash: kills=%1 committed=%2 refused=%3 lost=%4 unlogged=%5 "
                                  "corrupt_files=%6 inconsistent_checks=%7 seed=%8")
                       .arg(kills)
                       .arg(summary.committed)
                       .arg(summary.refused)
                       .arg(lost)
                       .arg(unlogged)
                       .arg(corrupt)
                       .arg(faulty - corrupt)
                       .arg(seed));
}

}  // namespace
}  // namespace almacenario::testing
