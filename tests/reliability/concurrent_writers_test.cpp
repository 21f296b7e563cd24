#include "reliability/ledger_check.h"
#include "reliability/writer_process.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace almacenario::testing {
namespace {

const QString BUSY_MESSAGE =
    QStringLiteral("La base de datos está ocupada por otro proceso. Inténtalo de nuevo en unos segundos.");

// Three processes book entries, exits and transfers on the same four articles while a fourth takes
// online copies. Nothing may be lost or doubled, every copy must be sound, and an operation that
// could not get the file in time fails with the busy message, never with anything else.
TEST(ConcurrentWriters, LoseNothingDoubleNothingAndWaitOrFailClearly) {
    const int milliseconds = environment_number("ALMACENARIO_CONCURRENT_MS", 3000);
    constexpr int WRITERS = 3;
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("almacenario.db"));
    run_writer({QStringLiteral("setup"), database});

    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < WRITERS; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(writer_program(), {QStringLiteral("concurrent"), database,
                                                   folder.filePath(QStringLiteral("writer%1.log").arg(i)),
                                                   QString::number(100 + i), QString::number(milliseconds)});
    }
    processes.push_back(std::make_unique<QProcess>());
    processes.back()->start(writer_program(),
                            {QStringLiteral("backup"), database, folder.filePath(QStringLiteral("copy.db")),
                             QString::number(milliseconds)});
    for (const auto& process : processes) {
        ASSERT_TRUE(process->waitForFinished(milliseconds + 60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    const QString copies = QString::fromUtf8(processes.back()->readAllStandardOutput()).trimmed();

    LogSummary total;
    std::set<QString> logged;
    for (int i = 0; i < WRITERS; ++i) {
        const LogSummary summary = read_writer_log(folder.filePath(QStringLiteral("writer%1.log").arg(i)));
        EXPECT_GT(summary.committed, 0) << "writer " << i << " committed nothing";
        total.committed += summary.committed;
        total.refused += summary.refused;
        total.storage_failures += summary.storage_failures;
        total.waited += summary.waited;
        total.longest_ms = std::max(total.longest_ms, summary.longest_ms);
        for (const QString& message : summary.storage_messages) {
            EXPECT_EQ(message.toStdString(), BUSY_MESSAGE.toStdString());
        }
        logged.insert(summary.references.begin(), summary.references.end());
    }

    const QStringList faults = ledger_faults(database);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // Every reference is unique to one operation, and the ledger holds one movement per single
    // operation: equal sets mean nothing lost and nothing added.
    EXPECT_EQ(committed_references(database), logged);
    EXPECT_EQ(static_cast<int>(logged.size()), total.committed);

    report_figures(
        QStringLiteral("concurrent: writers=%1 seconds=%2 committed=%3 refused=%4 busy_failures=%5 "
                       "waited_over_50ms=%6 longest_ms=%7 %8")
            .arg(WRITERS)
            .arg(milliseconds / 1000.0)
            .arg(total.committed)
            .arg(total.refused)
            .arg(total.storage_failures)
            .arg(total.waited)
            .arg(total.longest_ms)
            .arg(copies));
}

}  // namespace
}  // namespace almacenario::testing
