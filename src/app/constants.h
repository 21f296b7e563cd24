#pragma once

#include <QString>

namespace almacenario {

inline const QString VENDOR_NAME = QStringLiteral("Kestrova");
inline const QString APPLICATION_NAME = QStringLiteral("Almacenario");
inline const QString DATABASE_FILE_NAME = QStringLiteral("almacenario.db");
inline const QString PACKAGE_VERSION = QStringLiteral(ALMACENARIO_VERSION);
inline const QString APPLICATION_ICON = QStringLiteral("resources/icons/almacenario_app.ico");
// Names the menu entry, its icon and the AppStream data, so the desktop matches windows to the entry.
inline const QString DESKTOP_ENTRY_ID = QStringLiteral("com.kestrova.Almacenario");

inline const char* const PORTABLE_ENV = "KESTROVA_ALMACENARIO_PORTABLE";
inline const char* const PORTABLE_ROOT_ENV = "KESTROVA_ALMACENARIO_PORTABLE_ROOT";
inline const QString PORTABLE_MARKER_FILE = QStringLiteral("portable.mode");
inline const QString PORTABLE_DATA_FOLDER = QStringLiteral("portable_data");

// The packaged program honours a portable.mode marker beside its executable; a build run from
// the source tree does not.
#ifdef ALMACENARIO_PACKAGED
inline constexpr bool RUNS_PACKAGED = true;
#else
inline constexpr bool RUNS_PACKAGED = false;
#endif

}  // namespace almacenario
