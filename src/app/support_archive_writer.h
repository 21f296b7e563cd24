#pragma once

#include "application/maintenance/support_archive_port.h"

#include <memory>

namespace almacenario {

// The ZIP writer behind the support archive of the diagnostics window.
std::shared_ptr<SupportArchivePort> make_support_archive_writer();

}  // namespace almacenario
