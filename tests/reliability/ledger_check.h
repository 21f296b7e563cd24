#pragma once

#include <QString>
#include <QStringList>
#include <set>

namespace almacenario::testing {

// Everything a database must satisfy after any fault: SQLite's integrity check, every balance equal
// to the history that produced it, every document, transfer and count closing whole, and the
// average-cost state equal to a replay of the trade documents. Returns one line per fault found
// (empty when the file is sound); the file is only read.
QStringList ledger_faults(const QString& database_path);

// What a writer's log promises (see tests/tools/reliability_writer.cpp) compared with the file.
struct LogSummary {
    int committed = 0;  // operations the log says were committed
    int refused = 0;    // refused by a business rule (no stock, nothing to reverse, ...)
    int storage_failures = 0;
    QStringList storage_messages;
    int waited = 0;         // committed operations that took longer than the wait threshold
    qint64 longest_ms = 0;  // longest committed or failed operation
    std::set<QString> references;
};
LogSummary read_writer_log(const QString& log_path, qint64 wait_threshold_ms = 50);

// References of the committed writer operations found in the file.
std::set<QString> committed_references(const QString& database_path);

}  // namespace almacenario::testing
