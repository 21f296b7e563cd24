/*
 * Shows the diagnostic report in a read-only window and saves it with the settings and logs as a
 * support ZIP. Opening the window and refreshing it both end in show_report, which differs only in
 * the backup line it is given. The text view is the one place where the report is kept, so the ZIP
 * takes it from there rather than building it again. The save prompt and the archive writer can be
 * replaced by the caller, which lets the flow run without a file dialog.
 */
#include "presentation/tools/diagnostics_dialog.h"

#include "app/settings.h"
#include "app/support_archive_writer.h"
#include "application/maintenance/maintenance_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/tools/diagnostics.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace almacenario {

DiagnosticsDialog::DiagnosticsDialog(AppPaths paths, std::shared_ptr<MaintenanceApi> maintenance,
                                     QWidget* parent, std::shared_ptr<SupportArchivePort> archive)
    : QDialog(parent),
      paths_(std::move(paths)),
      maintenance_(std::move(maintenance)),
      archive_(archive ? std::move(archive) : make_support_archive_writer()),
      save_file_([](QWidget* owner, const QString& title, const QString& start, const QString& filter) {
          return QFileDialog::getSaveFileName(owner, translate_text(title), start, translate_text(filter));
      }) {
    setWindowTitle(QStringLiteral("Diagnóstico"));
    setModal(true);
    resize(760, 520);

    auto* layout = new QVBoxLayout(this);
    report_view_ = new QPlainTextEdit(this);
    report_view_->setReadOnly(true);
    report_view_->setProperty(USER_DATA_PROPERTY, true);  // the report stays as the program wrote it
    layout->addWidget(report_view_, 1);

    auto* buttons = new QHBoxLayout();
    zip_button_ = new QPushButton(QStringLiteral("Generar ZIP de soporte"), this);
    refresh_button_ = new QPushButton(QStringLiteral("Actualizar diagnóstico"), this);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addWidget(zip_button_);
    buttons->addWidget(refresh_button_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(zip_button_, &QPushButton::clicked, this, [this] { generate_support_zip(); });
    connect(refresh_button_, &QPushButton::clicked, this, &DiagnosticsDialog::refresh_with_test_backup);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The test backup copies the whole database: it runs when asked, not on every opening.
    show_report(TEST_BACKUP_NOT_RUN);
}

void DiagnosticsDialog::show_report(const QString& test_backup) {
    // The settings are opened anew for each report, so backup times stored since the window opened
    // are picked up.
    report_view_->setPlainText(diagnostic_report(paths_, *open_settings(), test_backup));
}

void DiagnosticsDialog::refresh_with_test_backup() {
    // The backup runs in this call and the window does not respond meanwhile, hence the wait
    // cursor. test_backup_line turns a failed backup into text instead of throwing, so the cursor
    // is restored after a failure as well.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString line = maintenance_
                             ? test_backup_line(*maintenance_)
                             : QStringLiteral("Backup SQLite de prueba: ERROR sin servicio de copias");
    QApplication::restoreOverrideCursor();
    show_report(line);
}

QString DiagnosticsDialog::report() const {
    return report_view_->toPlainText();
}

// Catches nothing: an exception from the writer reaches the caller, and generate_support_zip wraps
// the call for that reason. The settings are read again here, while the report is the text already
// on screen.
QString DiagnosticsDialog::write_support_zip(const QString& file) {
    const QString destination = with_zip_suffix(file);
    archive_->write_archive(destination, support_archive_entries(paths_, *open_settings(), report()));
    return destination;
}

bool DiagnosticsDialog::generate_support_zip() {
    const QString chosen =
        save_file_(this, QStringLiteral("Guardar diagnóstico"),
                   QDir(paths_.exports).filePath(QStringLiteral("Almacenario_Diagnostico.zip")),
                   QStringLiteral("ZIP (*.zip)"));
    if (chosen.isEmpty()) {
        return false;
    }
    // A failure has been shown by the time report_errors gives false, so the success message is
    // skipped and nothing more is said.
    if (!report_errors(this, [&] { write_support_zip(chosen); })) {
        return false;
    }
    QMessageBox::information(this, translate_text(QStringLiteral("Diagnóstico")),
                             translate_text(QStringLiteral("ZIP de soporte generado correctamente.")));
    return true;
}

}  // namespace almacenario
