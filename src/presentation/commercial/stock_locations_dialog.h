/*
 * Declares a dialog that works on one article, given at construction. Callers can drive it through
 * the field accessors and transfer(), which reads the same fields as the button does. Balances are
 * a snapshot taken by reload, not a live view.
 */
#pragma once

#include "application/authorization/authorized_services.h"
#include "application/commercial/commercial_records.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace almacenario {

class CommercialTableModel;

// An article's stock per location, the unlocated remainder included, and transfers between locations.
class StockLocationsDialog : public QDialog {
    Q_OBJECT

public:
    StockLocationsDialog(const AuthorizedServices& services, Material material, QWidget* parent = nullptr);

    // Keeps the chosen source and target if they are still offered. A failed read leaves the
    // previous contents.
    void reload();
    // True when the transfer was stored.
    bool transfer();

    // Includes entries without a location id, which the source combo leaves out.
    const std::vector<LocationBalance>& balances() const { return balances_; }
    QTableView* table() const { return table_; }
    QComboBox* source_field() const { return source_; }
    QComboBox* target_field() const { return target_; }
    QDoubleSpinBox* quantity_field() const { return quantity_; }
    QLineEdit* reference_field() const { return reference_; }
    QLineEdit* notes_field() const { return notes_; }
    QPushButton* transfer_button() const { return transfer_button_; }

private:
    AuthorizedServices services_;
    // Its unit decides whether the quantity field accepts decimals.
    Material material_;
    // Replaced as a whole by each successful reload.
    std::vector<LocationBalance> balances_;

    QTableView* table_ = nullptr;
    CommercialTableModel* model_ = nullptr;
    QComboBox* source_ = nullptr;
    QComboBox* target_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QLineEdit* notes_ = nullptr;
    QPushButton* transfer_button_ = nullptr;
};

}  // namespace almacenario
