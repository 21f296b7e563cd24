#pragma once

#include <QString>
#include <functional>

class QMenu;
class QWidget;

namespace almacenario {

class MainWindow;

// How the file-menu handlers ask the user; replaced in tests.
struct DataMenuPrompts {
    // Save or open dialog: title, start path, filter. An empty result means cancelled.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> save_file;
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> open_file;
    // The restore warning; true only for Yes.
    std::function<bool(QWidget*)> confirm_restore;
    // Information, warning and critical boxes titled "Almacenario".
    std::function<void(QWidget*, const QString&)> inform;
    std::function<void(QWidget*, const QString&)> warn;
    std::function<void(QWidget*, const QString&)> fail;

    static DataMenuPrompts interactive();
};

// The file menu's data entries: the two exports, then a separator, backup and restore. Entries the
// session may not use are disabled, with the reason as their tooltip.
void add_data_actions(QMenu* menu, MainWindow& window);

// The handlers behind those entries.
void export_workbook(MainWindow& window, const DataMenuPrompts& prompts);
void export_articles_csv(MainWindow& window, const DataMenuPrompts& prompts);
void create_backup(MainWindow& window, const DataMenuPrompts& prompts);
// After a restore the session is checked against the restored accounts; when it no longer matches,
// the user is told and the window closes.
void restore_backup(MainWindow& window, const DataMenuPrompts& prompts);

}  // namespace almacenario
