#pragma once

#include "app/app_paths.h"
#include "application/maintenance/support_archive_port.h"

#include <QString>
#include <vector>

class QSettings;

namespace almacenario {

class MaintenanceApi;

// The last line of the report before a test backup was asked for.
inline const QString TEST_BACKUP_NOT_RUN =
    QStringLiteral("Backup SQLite de prueba: sin realizar (pulsa «Actualizar diagnóstico»)");

// "Backup SQLite de prueba: OK", or ": ERROR " and the reason. The copy is written into a fresh
// temporary folder (almacenario_diag_…) that is removed afterwards whatever happened.
QString test_backup_line(MaintenanceApi& maintenance);

// The diagnostic report, one item per line. `test_backup` is the line test_backup_line gave, or
// TEST_BACKUP_NOT_RUN. The last lines tell when the last automatic backup was made and when one failed.
QString diagnostic_report(const AppPaths& paths, const QSettings& settings, const QString& test_backup);

// The entries of the support archive: the report, the settings without secrets, and the log files.
std::vector<ArchiveEntry> support_archive_entries(const AppPaths& paths, const QSettings& settings,
                                                  const QString& report);

// `name` with ".zip" added when it does not end with it (in any case).
QString with_zip_suffix(const QString& name);

}  // namespace almacenario
