#pragma once

#include "infrastructure/database/sqlite_error.h"

#include <utility>

namespace almacenario {

// Raises the business error that matches an SQLite constraint failure (a violated constraint or
// a trigger's error word).
[[noreturn]] void throw_integrity_error(const SqliteError& error);

// Runs `body`; constraint failures come back as business errors, every other failure unchanged.
template <typename F>
auto translating_integrity(F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const SqliteError& error) {
        if (error.is_constraint()) {
            throw_integrity_error(error);
        }
        throw;
    }
}

}  // namespace almacenario
