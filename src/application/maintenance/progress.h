#pragma once

#include "domain/errors.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace almacenario {

// How far a long operation has come. `total` 0 means the amount of work is not known (a check
// that runs until it is done); `stage` is a finished Spanish sentence for a progress window.
struct ProgressStep {
    QString stage;
    std::int64_t done = 0;
    std::int64_t total = 0;
};

// Called now and then during long work; returning false asks the operation to stop. Operations
// stop only where stopping loses nothing, and then raise OperationCancelledError.
using ProgressCallback = std::function<bool(const ProgressStep&)>;

inline const QString OPERATION_CANCELLED_MESSAGE = QStringLiteral("Operación cancelada.");

// The user stopped a long operation; nothing was changed.
class OperationCancelledError : public InventoryError {
public:
    OperationCancelledError() : InventoryError(OPERATION_CANCELLED_MESSAGE) {}
};

// Reports `step` and raises OperationCancelledError when the callback asks to stop.
inline void report_progress(const ProgressCallback& progress, const ProgressStep& step) {
    if (progress && !progress(step)) {
        throw OperationCancelledError();
    }
}

}  // namespace almacenario
