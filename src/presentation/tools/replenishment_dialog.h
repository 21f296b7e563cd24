#pragma once

#include "app/app_paths.h"
#include "application/authorization/authorized_services.h"
#include "application/inventory/replenishment.h"

#include <QDialog>
#include <optional>
#include <vector>

class QPushButton;
class QTableView;

namespace almacenario {

class IdTextTableModel;

// The purchase list: the active articles at or below their minimum stock with the quantity that
// brings each back to it, and its export as CSV.
class ReplenishmentDialog : public QDialog {
    Q_OBJECT

public:
    ReplenishmentDialog(const AuthorizedServices& services, AppPaths paths, QWidget* parent = nullptr);

    // Reads the articles again; a failure is shown and the list keeps what it showed.
    void refresh();
    // Writes the rows listed to `destination` (".csv" appended when missing) and says so; a failure is
    // shown and gives nothing.
    std::optional<QString> export_purchase_list(const QString& destination);

    const std::vector<ReplenishmentRow>& rows() const { return rows_; }
    QTableView* table() const { return table_; }
    QPushButton* export_button() const { return export_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }

private:
    void ask_and_export();

    AuthorizedServices services_;
    AppPaths paths_;
    std::vector<ReplenishmentRow> rows_;
    IdTextTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
};

// ".csv" appended unless the name already ends so (in any case).
QString with_csv_suffix(const QString& path);

}  // namespace almacenario
