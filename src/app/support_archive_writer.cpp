/*
 * Creates the concrete ZIP writer and returns it as the port type, so callers depend on the
 * interface alone.
 */
#include "app/support_archive_writer.h"

#include "infrastructure/files/zip_archive_writer.h"

namespace almacenario {

std::shared_ptr<SupportArchivePort> make_support_archive_writer() {
    return std::make_shared<ZipArchiveWriter>();
}

}  // namespace almacenario
