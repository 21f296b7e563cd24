/*
 * Lists the articles that need restocking and exports that list as a CSV file. refresh reads the
 * articles, has replenishment_rows work out the list, keeps the result in rows_ and shows a
 * formatted copy in the table. The export writes rows_ as last read and does not query the stock
 * again, so the file agrees with what is on screen. The inventory service is required, whereas the
 * maintenance service may be absent and is needed only for the export.
 */
#include "presentation/tools/replenishment_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/inventory/inventory_api.h"
#include "application/maintenance/maintenance_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/models/id_text_table_model.h"
#include "presentation/rights.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Reposición de stock");
const QString EXPORT_TITLE = QStringLiteral("Exportar lista de compra");

}  // namespace

QString with_csv_suffix(const QString& path) {
    return with_suffix(path, QStringLiteral(".csv"));
}

ReplenishmentDialog::ReplenishmentDialog(const AuthorizedServices& services, AppPaths paths, QWidget* parent)
    : QDialog(parent), services_(services), paths_(std::move(paths)) {
    // Refused at once because refresh uses the inventory service without a check, and the
    // constructor itself calls refresh at its end.
    if (!services_.inventory) {
        throw std::invalid_argument("ReplenishmentDialog needs the inventory service");
    }
    setWindowTitle(TITLE);
    resize(820, 520);
    // Room for every column title and a few rows in every language.
    setMinimumSize(680, 360);

    auto* layout = new QVBoxLayout(this);
    model_ =
        new IdTextTableModel({QStringLiteral("Código"), QStringLiteral("Artículo"), QStringLiteral("Stock"),
                              QStringLiteral("Mínimo"), QStringLiteral("Cantidad sugerida")},
                             2, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    table_->horizontalHeader()->setResizeContentsPrecision(200);
    hide_table_until_filled(*table_);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout();
    export_button_ = new QPushButton(EXPORT_TITLE, this);
    refresh_button_ = new QPushButton(QStringLiteral("Actualizar"), this);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addWidget(export_button_);
    buttons->addWidget(refresh_button_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The last argument adds a condition to the user's right: without a maintenance service there
    // is nothing to carry out the export.
    offer_if_allowed(export_button_, services_, SERVICE_MAINTENANCE, "export_purchase_list",
                     services_.maintenance != nullptr);

    connect(export_button_, &QPushButton::clicked, this, &ReplenishmentDialog::ask_and_export);
    connect(refresh_button_, &QPushButton::clicked, this, &ReplenishmentDialog::refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills the model and sizes the table created above.
    refresh();
}

void ReplenishmentDialog::refresh() {
    RevealTables reveal{table_};
    std::vector<MaterialRow> materials;
    // The articles are read into a local list first. On a failure the function leaves before
    // touching rows_ or the model, so the two still agree and an export matches the table.
    if (!report_errors(this, [&] { materials = services_.inventory->list_material_rows({}); })) {
        return;
    }
    // rows_ keeps the quantities as computed, for the export; the text made by format_quantity
    // goes only to the table.
    rows_ = replenishment_rows(materials);
    std::vector<IdTextRow> shown;
    shown.reserve(rows_.size());
    for (const ReplenishmentRow& row : rows_) {
        shown.push_back({row.material_id,
                         {row.sku, row.name, format_quantity(row.stock), format_quantity(row.minimum_stock),
                          format_quantity(row.suggested_quantity)}});
    }
    model_->set_rows(std::move(shown));
    table_->resizeColumnsToContents();
}

std::optional<QString> ReplenishmentDialog::export_purchase_list(const QString& destination) {
    std::optional<QString> written;
    if (!report_errors(this, [&] {
            // Thrown inside the guarded function so that a missing service is shown like any other
            // failed export instead of being dereferenced. This covers direct calls, which do not
            // pass through the button.
            if (!services_.maintenance) {
                throw std::invalid_argument("ReplenishmentDialog has no maintenance service");
            }
            // Set only when the call returns normally, so a path is never given back for an export
            // that threw.
            written = services_.maintenance->export_purchase_list(with_csv_suffix(destination), rows_);
        })) {
        return std::nullopt;
    }
    QMessageBox::information(this, TITLE, QStringLiteral("Lista exportada correctamente."));
    return written;
}

void ReplenishmentDialog::ask_and_export() {
    const QString chosen = QFileDialog::getSaveFileName(
        this, EXPORT_TITLE, QDir(paths_.exports).filePath(QStringLiteral("reposicion.csv")),
        QStringLiteral("CSV (*.csv)"));
    // An empty name means the dialog was cancelled. The path returned by the export is not needed
    // here, as the user has already been told the outcome.
    if (!chosen.isEmpty()) {
        export_purchase_list(chosen);
    }
}

}  // namespace almacenario
