/*
 * Runs the two import entries of the interface: importing articles from a file and saving an empty
 * template. Both get a path from the prompts, call the importing service inside report_errors and
 * return false when the user cancels or the call fails. The import adds a step between reading and
 * writing, the preview dialog, whose outcome becomes its return value.
 */
#include "presentation/importing/material_import_flow.h"

#include "application/importing/material_import_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/importing/import_preview_dialog.h"
#include "presentation/maintenance/progress_window.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace almacenario {

// Qt's file dialogs return a null string on cancel, which the isEmpty() checks of both callers
// catch.
ImportFilePrompts ImportFilePrompts::interactive() {
    return {
        .open_file =
            [](QWidget* parent, const QString& title, const QString& start, const QString& filter) {
                return QFileDialog::getOpenFileName(parent, title, start, filter);
            },
        .save_file =
            [](QWidget* parent, const QString& title, const QString& start, const QString& filter) {
                return QFileDialog::getSaveFileName(parent, title, start, filter);
            },
    };
}

bool import_materials_from_file(QWidget* parent, const AuthorizedServices& services,
                                const ImportFilePrompts& prompts) {
    const QString file =
        prompts.open_file(parent, QStringLiteral("Importar artículos"), QString(),
                          QStringLiteral("Almacenario (*.xlsx *.csv);;Excel (*.xlsx);;CSV (*.csv)"));
    if (file.isEmpty()) {
        return false;
    }
    MaterialImportPreview preview;
    // The preview is filled by reference from inside the lambda, whose end also closes the
    // progress window before the dialog opens.
    const bool read = report_errors(parent, [&] {
        ProgressWindow progress(parent);
        preview = services.importing->preview(file, progress.callback());
    });
    if (!read) {
        return false;
    }
    // The dialog takes over the preview, so the local one must not be read after this. Closing
    // without importing gives false, the same as cancelling the file prompt.
    ImportPreviewDialog dialog(services, std::move(preview), parent);
    return dialog.exec() == QDialog::Accepted;
}

bool save_import_template(QWidget* parent, const AuthorizedServices& services,
                          const ImportFilePrompts& prompts) {
    const QString file =
        prompts.save_file(parent, QStringLiteral("Guardar plantilla de importación"),
                          QStringLiteral("Plantilla_Almacenario.xlsx"), QStringLiteral("Excel (*.xlsx)"));
    if (file.isEmpty()) {
        return false;
    }
    QString written;
    if (!report_errors(parent, [&] { written = services.importing->create_template(file); })) {
        return false;
    }
    // Shows the path the service returned, not the one the user picked.
    QMessageBox::information(parent, QStringLiteral("Almacenario"),
                             QStringLiteral("Plantilla creada:\n") + written);
    return true;
}

}  // namespace almacenario
