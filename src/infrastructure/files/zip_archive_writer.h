/*
 * Puts the support archive port into practice by writing in-memory entries as a ZIP file.
 */
#pragma once

#include "application/maintenance/support_archive_port.h"

namespace almacenario {

class ZipArchiveWriter final : public SupportArchivePort {
public:
    void write_archive(const QString& destination, const std::vector<ArchiveEntry>& entries) override;
};

}  // namespace almacenario
