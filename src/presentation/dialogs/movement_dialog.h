#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace almacenario {

// Stock of one article at one location; no location id for the stock not assigned to any location.
struct LocationStock {
    std::optional<Id> location_id;
    double quantity = 0.0;
};

// Reads the per-location stock of an article; may throw (the dialog then shows "—").
using LocationStockLookup = std::function<std::vector<LocationStock>(Id material_id)>;

// The per-location stock source the services offer, or an empty lookup when they offer none.
LocationStockLookup location_stock_lookup(const AuthorizedServices& services);

// Registers one entry, exit or adjustment of one article. exec() returns Accepted only once the
// movement was stored (or an adjustment found nothing to change); a failed save keeps the dialog open
// with its contents.
class MovementDialog : public QDialog {
    Q_OBJECT

public:
    MovementDialog(const AuthorizedServices& services, Material material, MovementType movement_type,
                   QWidget* parent = nullptr);
    MovementDialog(const AuthorizedServices& services, Material material, MovementType movement_type,
                   LocationStockLookup location_stock, QWidget* parent = nullptr);

    const Material& material() const { return material_; }
    MovementType movement_type() const { return movement_type_; }

    // The location the movement will use: the one chosen, else the article's usual one.
    std::optional<Id> effective_location_id() const;

    // Guardar: stores the movement, warns about exhausted or minimum stock and accepts.
    void save();

    QDoubleSpinBox* quantity_field() const { return quantity_; }
    QComboBox* location_field() const { return location_; }
    QLabel* location_stock_label() const { return location_stock_; }
    QLabel* info_label() const { return info_; }
    QLineEdit* reference_field() const { return reference_; }
    QPlainTextEdit* notes_field() const { return notes_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    void build();
    void load_locations();
    void update_location_stock();
    void warn_about_stock(const Material& updated);

    AuthorizedServices services_;
    Material material_;
    MovementType movement_type_;
    LocationStockLookup location_stock_lookup_;

    QLabel* info_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QComboBox* location_ = nullptr;
    QLabel* location_stock_ = nullptr;
    QLineEdit* reference_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

}  // namespace almacenario
