#pragma once

#include "domain/repositories.h"

#include <memory>

namespace almacenario {

class Connection;
class Database;

// The movement ledger over SQLite. The schema's triggers check every movement against the total and
// per-location stock and apply it; this store only inserts and reads.
class SQLiteStockRepository : public StockRepository {
public:
    explicit SQLiteStockRepository(std::shared_ptr<Database> database);

    Movement add_movement(const NewMovement& movement) override;
    std::optional<Movement> adjust_to_target(const StockTarget& target) override;
    // Each row's resulting stock is the article's balance minus the deltas of its later movements.
    // Every later movement of the article is itself on the page (the page is the newest rows), so
    // the cost grows with `limit`, never with the length of the history.
    std::size_t adjust_to_targets(const std::vector<StockTarget>& targets) override;
    std::vector<Movement> list_movements(std::optional<Id> material_id, int limit) override;

    // The statement behind list_movements (parameters ?1 article, ?2 limit), for plan checks.
    static QString page_query(bool one_article);

private:
    // The article's total stock as `connection` sees it (0 without a balance row).
    static double total_stock(Connection& connection, Id material_id);
    // Inserts `movement` on the caller's write and reads back what the caller did not give.
    static Movement record(Connection& connection, const NewMovement& movement);

    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
