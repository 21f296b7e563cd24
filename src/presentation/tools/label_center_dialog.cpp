/*
 * Lists articles or locations in a table and writes label sheets for the selected rows as a PDF.
 * The subject box steers everything: changing it adjusts the options and the right that is
 * checked, then refills the table, and generate_pdf later picks the matching export call. Rows
 * keep their ids in the model, and a selection is turned into ids only when a sheet is made.
 * Missing services are tolerated and leave the table empty or bring up a warning.
 */
#include "presentation/tools/label_center_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/operations/inventory_operations_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/maintenance/progress_window.h"
#include "presentation/models/id_text_table_model.h"
#include "presentation/operations/label_export.h"
#include "presentation/rights.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Centro de etiquetas");

// The small label leaves a barcode about 20 mm beside the QR code: most SKUs then print too thin to
// scan and come out as plain text. The window opens on the first size that holds both codes.
constexpr int OPENING_SIZE = 1;  // "Mediana"

// The label is what the user sees; the code is kept as item data and is what the export call
// receives for size and code mode.
QComboBox* choice_box(QWidget* parent, const std::vector<std::pair<QString, QString>>& entries) {
    auto* combo = new QComboBox(parent);
    for (const auto& [label, code] : entries) {
        combo->addItem(label, code);
    }
    return combo;
}

}  // namespace

LabelCenterDialog::LabelCenterDialog(const AuthorizedServices& services, AppPaths paths, QWidget* parent)
    : QDialog(parent), services_(services), paths_(std::move(paths)) {
    setWindowTitle(TITLE);
    resize(860, 580);
    setMinimumHeight(400);  // a few rows of the list besides the options

    auto* layout = new QVBoxLayout(this);
    auto* options = new QHBoxLayout();
    subject_ = choice_box(this, {{QStringLiteral("Artículos"), QStringLiteral("materials")},
                                 {QStringLiteral("Ubicaciones"), QStringLiteral("locations")}});
    size_ = choice_box(this, {{QStringLiteral("Pequeña"), QStringLiteral("small")},
                              {QStringLiteral("Mediana"), QStringLiteral("medium")},
                              {QStringLiteral("Grande"), QStringLiteral("large")}});
    // Index 1 is the second entry, "medium"; reordering the sizes above means changing
    // OPENING_SIZE too.
    size_->setCurrentIndex(OPENING_SIZE);
    code_mode_ = choice_box(this, {{QStringLiteral("QR + código de barras"), QStringLiteral("both")},
                                   {QStringLiteral("Solo QR"), QStringLiteral("qr")},
                                   {QStringLiteral("Solo código de barras"), QStringLiteral("barcode")}});
    copies_ = new QSpinBox(this);
    copies_->setRange(1, 100);
    copies_->setValue(1);
    include_location_ = new QCheckBox(QStringLiteral("Mostrar ubicación"), this);
    include_location_->setChecked(true);
    const auto add_option = [&](const QString& label, QWidget* field) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        options->addWidget(caption);
        options->addWidget(field);
    };
    add_option(QStringLiteral("Tipo"), subject_);
    add_option(QStringLiteral("Tamaño"), size_);
    add_option(QStringLiteral("Código"), code_mode_);
    add_option(QStringLiteral("Copias"), copies_);
    options->addWidget(include_location_);
    options->addStretch(1);
    layout->addLayout(options);

    model_ = new IdTextTableModel(
        {QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Stock")}, 2, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Limits how many rows Qt measures when it fits the columns to their contents, so a long list
    // does not have to be measured whole on each refresh.
    table_->horizontalHeader()->setResizeContentsPrecision(200);
    hide_table_until_filled(*table_);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout();
    select_all_button_ = new QPushButton(QStringLiteral("Seleccionar todo"), this);
    generate_button_ = new QPushButton(QStringLiteral("Generar PDF"), this);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addWidget(select_all_button_);
    buttons->addStretch(1);
    buttons->addWidget(generate_button_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Connected after the box is filled, because adding the first entry already changes the
    // current index and would call refresh before the model and table are there.
    connect(subject_, &QComboBox::currentIndexChanged, this, [this] {
        update_options();
        refresh();
    });
    connect(select_all_button_, &QPushButton::clicked, this, &LabelCenterDialog::select_all);
    connect(generate_button_, &QPushButton::clicked, this, &LabelCenterDialog::ask_and_generate);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The first fill is made by hand, since the signal fires only on a later change. Both calls
    // need the button, model and table created above.
    update_options();
    refresh();
}

// Goes by position, so the order of the entries in the box matters: index 1 is locations, and any
// other index, including -1 for no choice, counts as articles.
LabelCenterDialog::Subject LabelCenterDialog::subject() const {
    return subject_->currentIndex() == 1 ? Subject::Locations : Subject::Materials;
}

// Size, code mode and the location mark are passed only to the article export, so they are
// disabled for locations. The number of copies applies to both and stays enabled.
void LabelCenterDialog::update_options() {
    const bool materials = subject() == Subject::Materials;
    size_->setEnabled(materials);
    code_mode_->setEnabled(materials);
    include_location_->setEnabled(materials);
    // Asks about the same operation that generate_pdf will call for this subject, so the button
    // follows the right that is needed; it has to be asked again whenever the subject changes.
    offer_if_allowed(generate_button_, services_, SERVICE_OPERATIONS,
                     materials ? "export_material_labels_custom" : "export_location_labels");
}

void LabelCenterDialog::refresh() {
    // Declared first and so destroyed last, after the rows are set and the columns are sized,
    // whichever way the function ends.
    RevealTables reveal{table_};
    std::vector<IdTextRow> rows;
    const bool read = report_errors(this, [&] {
        if (subject() == Subject::Materials) {
            // A missing service is not an error: the function returns with no rows and the table
            // is emptied without a message.
            if (!services_.inventory) {
                return;
            }
            const std::vector<MaterialRow> materials = services_.inventory->list_material_rows({});
            rows.reserve(materials.size());
            for (const MaterialRow& material : materials) {
                rows.push_back({material.id, {material.sku, material.name, format_quantity(material.stock)}});
            }
        } else if (services_.catalog) {
            for (const Location& location : services_.catalog->list_locations(false)) {
                // A location without a code gets an empty first cell. Its full path is preferred
                // to its bare name, and the stock column holds the placeholder because a location
                // has no stock figure here.
                rows.push_back({location.id,
                                {location.code.value_or(QString()),
                                 location.path.isEmpty() ? location.name : location.path, MISSING_TEXT}});
            }
        }
    });
    // After a failure the table is emptied rather than left as it was. The old rows could belong
    // to the other subject, and their ids would then be exported as ids of the wrong kind.
    model_->set_rows(read ? std::move(rows) : std::vector<IdTextRow>{});
    table_->resizeColumnsToContents();
}

void LabelCenterDialog::select_all() {
    const int rows = model_->rowCount();
    // With no rows the last index below would be row -1, which is not a valid cell.
    if (rows == 0) {
        return;
    }
    // One rectangle from the first cell to the last covers the whole table: with 5 rows and 3
    // columns it runs from (0, 0) to (4, 2). This avoids building a separate range for each row.
    const QItemSelection every(model_->index(0, 0), model_->index(rows - 1, model_->columnCount() - 1));
    table_->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
}

// Row numbers of the selection index the model's rows directly. That holds because the view shows
// model_ itself; a sorting or filtering proxy in between would need its rows mapped back first.
std::vector<Id> LabelCenterDialog::selected_ids() const {
    std::vector<Id> ids;
    const std::vector<IdTextRow>& rows = model_->rows();
    for (const int row : selected_rows_in_order(table_->selectionModel()->selection(), model_->rowCount())) {
        ids.push_back(rows[static_cast<std::size_t>(row)].id);
    }
    return ids;
}

// Returns true when it has warned, which tells the caller to stop.
bool LabelCenterDialog::warn_without_selection() {
    if (table_->selectionModel()->hasSelection()) {
        return false;
    }
    QMessageBox::warning(this, TITLE, QStringLiteral("Selecciona al menos un elemento."));
    return true;
}

std::optional<QString> LabelCenterDialog::generate_pdf(const QString& destination) {
    // Checked here as well as in ask_and_generate, because this method is public and can be called
    // without the file dialog.
    if (warn_without_selection()) {
        return std::nullopt;
    }
    if (!services_.operations) {
        QMessageBox::warning(this, TITLE, QStringLiteral("El servicio de etiquetas no está disponible."));
        return std::nullopt;
    }
    const std::vector<Id> ids = selected_ids();
    const QString target = with_pdf_suffix(destination);
    std::optional<QString> written;
    const bool done = report_errors(this, [&] {
        // Lives inside the function given to report_errors, so it is gone before an error box or
        // the success message appears, also when an exception passes through.
        ProgressWindow progress(this);
        try {
            if (subject() == Subject::Materials) {
                written = services_.operations->export_material_labels_custom(
                    ids, target, copies_->value(), size_->currentData().toString(),
                    code_mode_->currentData().toString(), include_location_->isChecked(),
                    progress.callback());
            } else {
                written = services_.operations->export_location_labels(ids, target, copies_->value(),
                                                                       progress.callback());
            }
        } catch (const OperationCancelledError&) {
            // Stopped by the user: no sheet was written and nothing needs saying.
        }
    });
    if (!done || !written) {
        return std::nullopt;
    }
    QMessageBox::information(this, TITLE, QStringLiteral("PDF de etiquetas generado correctamente."));
    return written;
}

void LabelCenterDialog::ask_and_generate() {
    // Asked before the file dialog, so that nobody picks a file name only to learn that nothing is
    // selected.
    if (warn_without_selection()) {
        return;
    }
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("Guardar etiquetas"),
        QDir(paths_.exports).filePath(QStringLiteral("etiquetas.pdf")), QStringLiteral("PDF (*.pdf)"));
    if (!chosen.isEmpty()) {
        generate_pdf(chosen);
    }
}

}  // namespace almacenario
