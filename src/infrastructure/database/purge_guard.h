#pragma once

#include <QString>
#include <array>
#include <functional>

namespace almacenario {

class Connection;

// The triggers that keep history rows unchangeable, in the order they are dropped and re-created.
inline constexpr std::array<const char*, 13> PROTECTIVE_TRIGGERS = {
    "trg_movements_immutable_update",
    "trg_movements_immutable_delete",
    "trg_supplier_price_history_immutable_update",
    "trg_supplier_price_history_immutable_delete",
    "trg_stock_transfers_immutable_update",
    "trg_stock_transfers_immutable_delete",
    "trg_trade_documents_immutable_update",
    "trg_trade_documents_immutable_delete",
    "trg_trade_lines_immutable_update",
    "trg_trade_lines_immutable_delete",
    "trg_stock_count_lines_open_update",
    "trg_stock_count_lines_immutable_delete",
    "trg_stock_count_sessions_immutable_delete",
};

// Runs `purge` with the protective triggers lifted, inside the caller's open write transaction on
// `connection`. The triggers are re-created from the definitions the database itself held, whether
// `purge` returns or fails; a trigger missing beforehand stays missing. Refuses to run outside a
// write transaction.
void allow_explicit_hard_delete(Connection& connection, const std::function<void()>& purge);

}  // namespace almacenario
