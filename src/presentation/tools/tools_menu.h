#pragma once

#include <memory>

class QMenu;

namespace almacenario {

class AutoBackupController;
class MainWindow;
class MaintenanceApi;

// The entries of the "Herramientas" menu, in their order, each opening its window over `window`.
void add_tools_actions(QMenu* menu, MainWindow& window);

// The settings window; after saving, the chosen language and theme take effect at once.
void open_public_settings(MainWindow& window);

// Starts the automatic backups of `window`'s database on the unwrapped maintenance service; a failure,
// now or in an earlier run, is shown in the window's status bar.
AutoBackupController* start_auto_backups(MainWindow& window, std::shared_ptr<MaintenanceApi> maintenance);

}  // namespace almacenario
