#pragma once

#include "app/app_paths.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace almacenario {

class MaintenanceApi;
class SupportArchivePort;

// The installation's state, a test backup on request and the support ZIP.
class DiagnosticsDialog : public QDialog {
    Q_OBJECT

public:
    // Save dialog: parent, title, proposed path, filter; an empty answer means cancelled.
    using SaveFilePrompt = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    DiagnosticsDialog(AppPaths paths, std::shared_ptr<MaintenanceApi> maintenance, QWidget* parent = nullptr,
                      std::shared_ptr<SupportArchivePort> archive = nullptr);

    // Rebuilds the report, running a new test backup.
    void refresh_with_test_backup();
    // Asks where to save and writes the ZIP there; false when cancelled or failed (the failure is shown).
    bool generate_support_zip();
    // Writes the support ZIP of the report shown to `file` (".zip" added when missing); returns the path.
    QString write_support_zip(const QString& file);

    void set_save_file_prompt(SaveFilePrompt prompt) { save_file_ = std::move(prompt); }
    QString report() const;
    QPlainTextEdit* report_view() const { return report_view_; }
    QPushButton* zip_button() const { return zip_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }

private:
    void show_report(const QString& test_backup);

    AppPaths paths_;
    std::shared_ptr<MaintenanceApi> maintenance_;
    std::shared_ptr<SupportArchivePort> archive_;
    SaveFilePrompt save_file_;
    QPlainTextEdit* report_view_ = nullptr;
    QPushButton* zip_button_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
};

}  // namespace almacenario
