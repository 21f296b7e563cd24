/*
 * Lifts the protective triggers for the length of one callback and puts them back, all within the
 * caller's transaction. The definitions are read before the first drop, since dropping a trigger
 * also removes its text from sqlite_master. Commit and rollback stay with the caller.
 */
#include "infrastructure/database/purge_guard.h"

#include "infrastructure/database/connection.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace almacenario {
namespace {

struct DroppedTrigger {
    QString name;
    QString definition;
};

void recreate(Connection& connection, const std::vector<DroppedTrigger>& dropped) {
    for (const DroppedTrigger& trigger : dropped) {
        connection.execute_script(trigger.definition);
    }
}

}  // namespace

void allow_explicit_hard_delete(Connection& connection, const std::function<void()>& purge) {
    // Outside a transaction each DROP TRIGGER would commit by itself, and a failure halfway would
    // leave the history tables unprotected.
    if (!connection.in_transaction()) {
        throw std::logic_error("allow_explicit_hard_delete needs an open write transaction");
    }

    std::vector<DroppedTrigger> dropped;
    {
        Statement lookup = connection.prepare(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"));
        for (const char* name : PROTECTIVE_TRIGGERS) {
            lookup.reset();
            lookup.bind(1, QString::fromLatin1(name));
            if (lookup.step()) {
                dropped.push_back({QString::fromLatin1(name), lookup.text(0)});
            }
        }
    }
    for (const DroppedTrigger& trigger : dropped) {
        connection.execute_script(QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger.name));
    }

    try {
        purge();
    } catch (...) {
        try {
            recreate(connection, dropped);
        } catch (...) {
            // The caller's rollback restores the triggers; the purge's own failure is the one to report.
        }
        throw;
    }
    // A failure here propagates, and the caller must then roll back to get the triggers back.
    recreate(connection, dropped);
}

}  // namespace almacenario
