/*
 * Turns a set of record ids into a PDF label sheet through a short chain of dialogs. The two
 * public functions differ only in their texts and in the service call they pass on as a callback;
 * export_labels runs the questions, the write and the closing message for both.
 */
#include "presentation/operations/label_export.h"

#include "application/operations/inventory_operations_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/operations/scanner_dialog.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <functional>
#include <stdexcept>

namespace almacenario {
namespace {

// The texts that differ between the two exports, filled in the order of the fields.
struct LabelPrompt {
    QString title;
    QString copies_label;
    QString save_title;
    QString default_name;
};

std::optional<QString> export_labels(
    QWidget* parent, const AuthorizedServices& services, const LabelPrompt& prompt,
    const std::function<QString(InventoryOperationsApi&, const QString&, int)>& write) {
    // Checked before the first question, so the user is not asked for anything when nothing could
    // be written. The callback may then dereference the service.
    if (!services.operations) {
        throw std::invalid_argument(OPERATIONS_UNAVAILABLE.toStdString());
    }
    bool accepted = false;
    // Starts at 1 and accepts 1 to 100 in steps of 1, so the callback never gets zero or a
    // negative number of copies.
    const int copies =
        QInputDialog::getInt(parent, prompt.title, prompt.copies_label, 1, 1, 100, 1, &accepted);
    if (!accepted) {
        return std::nullopt;
    }
    const QString chosen = QFileDialog::getSaveFileName(parent, prompt.save_title, prompt.default_name,
                                                        QStringLiteral("PDF (*.pdf)"));
    // An empty name is how the file dialog reports cancelling.
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    // Declared outside the lambda because the path is needed after report_errors returns, for the
    // message and as the result.
    QString written;
    if (!report_errors(parent,
                       [&] { written = write(*services.operations, with_pdf_suffix(chosen), copies); })) {
        return std::nullopt;
    }
    QMessageBox::information(parent, QStringLiteral("Almacenario"),
                             QStringLiteral("Etiquetas generadas correctamente:\n\n%1").arg(written));
    return written;
}

}  // namespace

QString with_pdf_suffix(const QString& path) {
    return with_suffix(path, QStringLiteral(".pdf"));
}

std::optional<QString> export_material_labels_interactive(QWidget* parent, const AuthorizedServices& services,
                                                          const std::vector<Id>& material_ids) {
    // The callback captures the ids by reference. That holds because export_labels calls it before
    // returning and does not store it.
    return export_labels(
        parent, services,
        {QStringLiteral("Etiquetas de artículo"), QStringLiteral("Número de copias por artículo:"),
         QStringLiteral("Guardar etiquetas de artículo"), QStringLiteral("etiquetas_materiales.pdf")},
        [&](InventoryOperationsApi& operations, const QString& destination, int copies) {
            return operations.export_material_labels(material_ids, destination, copies);
        });
}

std::optional<QString> export_location_labels_interactive(QWidget* parent, const AuthorizedServices& services,
                                                          const std::vector<Id>& location_ids) {
    return export_labels(
        parent, services,
        {QStringLiteral("Etiquetas de ubicación"), QStringLiteral("Número de copias por ubicación:"),
         QStringLiteral("Guardar etiquetas de ubicación"), QStringLiteral("etiquetas_ubicaciones.pdf")},
        [&](InventoryOperationsApi& operations, const QString& destination, int copies) {
            return operations.export_location_labels(location_ids, destination, copies);
        });
}

}  // namespace almacenario
