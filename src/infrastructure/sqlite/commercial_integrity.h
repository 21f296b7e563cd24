#pragma once

#include "infrastructure/database/sqlite_error.h"

#include <utility>

namespace almacenario {

// The business error of a constraint failure in a commercial write (a trigger's error word or a
// violated constraint), with the commercial store's messages.
[[noreturn]] void throw_commercial_integrity_error(const SqliteError& error);

template <typename F>
auto translating_commercial_integrity(F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const SqliteError& error) {
        if (error.is_constraint()) {
            throw_commercial_integrity_error(error);
        }
        throw;
    }
}

}  // namespace almacenario
