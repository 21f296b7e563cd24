/*
 * Shows what an import file holds and runs the import once the user confirms. The dialog keeps the
 * preview as its own member: the summary, the issue list and the table are built from it, and the
 * table model reads the records through a pointer. The import button hands that same preview to
 * the importing service, so what is imported is what was shown. Success accepts the dialog; a
 * failure leaves it open.
 */
#include "presentation/importing/import_preview_dialog.h"

#include "application/importing/material_import_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/maintenance/progress_window.h"
#include "presentation/rights.h"
#include "presentation/translation_hook.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {

// The vector is not copied: it must be non-null, outlive its use by the model and stay unchanged
// while a view is attached, since no change signal is sent from here.
ImportPreviewModel::ImportPreviewModel(const std::vector<MaterialImportRecord>* records, QObject* parent)
    : RecordTableModel(parent), records_(records) {
    add_column(Row, QStringLiteral("Fila"));
    add_column(Code, QStringLiteral("Código"));
    add_column(Name, QStringLiteral("Artículo"));
    add_column(Unit, QStringLiteral("Unidad"));
    add_column(Location, QStringLiteral("Ubicación"));
    add_column(Stock, QStringLiteral("Stock"));
}

// Rows have no children, so a valid parent gets 0, as Qt expects of a flat table.
int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_->size());
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const MaterialImportRecord& record = (*records_)[static_cast<std::size_t>(index.row())];
    // Must come before the display filter below, which would turn this role away.
    if (role == ID_ROLE && index.column() == 0) {
        return record.row_number;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (column_code(index.column())) {
        case Row:
            return QString::number(record.row_number);
        case Code:
            return record.sku;
        case Name:
            return record.name;
        case Unit:
            return record.unit;
        case Location:
            return record.location;
        case Stock:
            // A record without a stock figure gets a blank cell, distinct from a real zero, shown
            // as 0.0.
            return preview_stock_text(record.current_stock);
        default:
            return {};
    }
}

QString preview_stock_text(const std::optional<double>& stock) {
    if (!stock) {
        return {};
    }
    QString text = QString::number(*stock, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString preview_issue_line(const ImportIssue& issue) {
    // Row number 0 marks an issue tied to no single row, so no row prefix is put before it.
    if (issue.row_number == 0) {
        return issue.message;
    }
    return QStringLiteral("Fila ") + QString::number(issue.row_number) + QStringLiteral(": ") + issue.message;
}

// The argument is moved into preview_ first, so the body must read preview_, never the emptied
// parameter.
ImportPreviewDialog::ImportPreviewDialog(const AuthorizedServices& services, MaterialImportPreview preview,
                                         QWidget* parent)
    : QDialog(parent), services_(services), preview_(std::move(preview)) {
    setWindowTitle(QStringLiteral("Importar artículos"));
    setMinimumSize(720, 420);
    resize(1100, 680);
    auto* layout = new QVBoxLayout(this);

    summary_ = new QLabel(QStringLiteral("Archivo: ") + QFileInfo(preview_.source).fileName() +
                              QStringLiteral(" · ") + QString::number(preview_.records.size()) +
                              QStringLiteral(" artículos · ") + QString::number(preview_.issues.size()) +
                              QStringLiteral(" incidencias"),
                          this);
    summary_->setObjectName(QStringLiteral("SectionTitle"));
    layout->addWidget(summary_);

    // What stops the import comes first, above the records.
    if (!preview_.issues.empty()) {
        auto* group = new QGroupBox(QStringLiteral("Incidencias"), this);
        auto* group_layout = new QVBoxLayout(group);
        // Created only when there are issues; otherwise issues_field() returns null.
        issues_ = new QPlainTextEdit(group);
        issues_->setReadOnly(true);
        issues_->setMaximumHeight(150);
        QStringList lines;
        lines.reserve(static_cast<qsizetype>(preview_.issues.size()));
        for (const ImportIssue& issue : preview_.issues) {
            // The text field is not rewritten on a language switch: its lines are translated here.
            lines << translate_ui_text(preview_issue_line(issue));
        }
        issues_->setPlainText(lines.join(QLatin1Char('\n')));
        group_layout->addWidget(issues_);
        layout->addWidget(group);
    }

    table_ = new QTableView(this);
    // setModel takes no ownership, so the table is made the model's parent and frees it.
    table_->setModel(new ImportPreviewModel(&preview_.records, table_));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    // Fixed row heights and no measuring of contents keep a large file quick to open.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    import_ = new QPushButton(QStringLiteral("Importar"), this);
    import_->setObjectName(QStringLiteral("PrimaryButton"));
    buttons->addWidget(close);
    buttons->addWidget(import_);
    layout->addLayout(buttons);

    // The condition needs both no issues and at least one record: 12 records with 1 issue fail it,
    // and so does an empty file with no issues.
    offer_if_allowed(import_, services_, "importing", "execute",
                     preview_.issues.empty() && !preview_.records.empty());
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(import_, &QPushButton::clicked, this, &ImportPreviewDialog::execute_import);
}

void ImportPreviewDialog::execute_import() {
    MaterialImportResult result;
    // The progress window lives only inside the lambda, so it is gone before the result message
    // opens. The result is declared outside because the message needs it afterwards.
    const bool done = report_errors(this, [&] {
        ProgressWindow progress(this);
        result = services_.importing->execute(preview_, progress.callback());
    });
    if (!done) {
        return;
    }
    QMessageBox::information(this, QStringLiteral("Almacenario"),
                             QStringLiteral("Importación completada.\n\nNuevos: ") +
                                 QString::number(result.created) + QStringLiteral("\nActualizados: ") +
                                 QString::number(result.updated) + QStringLiteral("\nAjustes de stock: ") +
                                 QString::number(result.adjusted) + QStringLiteral("\n\nCopia previa: ") +
                                 result.backup);
    // Reached only after a successful import, so an accepted dialog tells the caller that the
    // import ran.
    accept();
}

}  // namespace almacenario
