/*
 * Declares a dialog bound to one article for its whole life. Its actions can be called directly as
 * well as through the buttons, and the field accessors give callers the widgets those actions
 * read. Choosing a supplier comes first: the three writing methods return false without one.
 */
#pragma once

#include "application/authorization/authorized_services.h"
#include "application/commercial/commercial_records.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace almacenario {

class CommercialTableModel;
class MoneyPairWidget;

// An article's suppliers with their own reference, the preferred one and the purchase-price history.
class MaterialSuppliersDialog : public QDialog {
    Q_OBJECT

public:
    MaterialSuppliersDialog(const AuthorizedServices& services, Material material, QWidget* parent = nullptr);

    // Reads suppliers and links again, keeping `keep_supplier` (or the current choice) chosen.
    void reload(std::optional<Id> keep_supplier = std::nullopt);
    // The writing methods return true once the service call succeeded; each then reloads the
    // dialog itself.
    bool save_link();
    bool record_price();
    bool remove_link();

    // Empty while the placeholder entry is selected.
    std::optional<Id> chosen_supplier() const;
    // The reference stays valid, but its elements are replaced by each successful reload.
    const std::vector<MaterialSupplier>& links() const { return links_; }

    QTableView* links_table() const { return links_table_; }
    QTableView* history_table() const { return history_table_; }
    QComboBox* supplier_field() const { return supplier_; }
    QLineEdit* reference_field() const { return reference_; }
    QCheckBox* preferred_field() const { return preferred_; }
    MoneyPairWidget* price_field() const { return price_; }
    QPushButton* manage_suppliers_button() const { return manage_suppliers_button_; }
    QPushButton* save_link_button() const { return save_link_button_; }
    QPushButton* record_price_button() const { return record_price_button_; }
    QPushButton* remove_link_button() const { return remove_link_button_; }

private:
    // Returns a pointer into links_, or null if the supplier is not linked.
    const MaterialSupplier* link_of(Id supplier_id) const;
    void on_link_selected();
    void on_supplier_chosen();
    void load_history(std::optional<Id> supplier_id);
    // Clears the table selection if the supplier has no row.
    void select_link_row(Id supplier_id);

    AuthorizedServices services_;
    Material material_;
    // Holds the links behind the table rows, as last read successfully.
    std::vector<MaterialSupplier> links_;

    // The widgets and models below are created in the constructor with Qt parents, so nothing here
    // deletes them.
    QTableView* links_table_ = nullptr;
    CommercialTableModel* links_model_ = nullptr;
    QComboBox* supplier_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QCheckBox* preferred_ = nullptr;
    MoneyPairWidget* price_ = nullptr;
    QPushButton* manage_suppliers_button_ = nullptr;
    QPushButton* save_link_button_ = nullptr;
    QPushButton* record_price_button_ = nullptr;
    QPushButton* remove_link_button_ = nullptr;
    QTableView* history_table_ = nullptr;
    CommercialTableModel* history_model_ = nullptr;
};

}  // namespace almacenario
