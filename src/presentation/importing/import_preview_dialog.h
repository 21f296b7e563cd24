#pragma once

#include "application/authorization/authorized_services.h"
#include "application/importing/import_records.h"
#include "presentation/models/record_table_model.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace almacenario {

// The valid records of an import preview, one row each in file order. The rows are read from the
// preview on demand, so a file of any size opens at once. The sheet row number is in ID_ROLE of
// column 0.
class ImportPreviewModel : public RecordTableModel {
    Q_OBJECT

public:
    enum Column { Row, Code, Name, Unit, Location, Stock };

    explicit ImportPreviewModel(const std::vector<MaterialImportRecord>* records, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const std::vector<MaterialImportRecord>* records_;
};

// A stock figure as the preview shows it: its shortest decimal form with at least one decimal (5.0).
QString preview_stock_text(const std::optional<double>& stock);
// One line of the issues list: "Fila 3: …", or the message alone for the whole file.
QString preview_issue_line(const ImportIssue& issue);

// The preview of an import file: what it will create or update and, first, what stops it. "Importar"
// runs the import and accepts the dialog; it is offered only for a file without issues.
class ImportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    ImportPreviewDialog(const AuthorizedServices& services, MaterialImportPreview preview,
                        QWidget* parent = nullptr);

    // "Importar": runs the import; on success reports the figures and accepts.
    void execute_import();

    // Widgets, for tests.
    QLabel* summary_label() const { return summary_; }
    QTableView* table() const { return table_; }
    QPlainTextEdit* issues_field() const { return issues_; }
    QPushButton* import_button() const { return import_; }

private:
    AuthorizedServices services_;
    MaterialImportPreview preview_;
    QLabel* summary_;
    QTableView* table_;
    QPlainTextEdit* issues_ = nullptr;
    QPushButton* import_;
};

}  // namespace almacenario
