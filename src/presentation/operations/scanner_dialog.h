#pragma once

#include "application/authorization/authorized_services.h"
#include "application/operations/inventory_operations_records.h"
#include "domain/records.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace almacenario {

class ScanField;

// A station for keyboard-emulating scanners: scan an article or a location, see what it is and book an
// entry or exit of the scanned article on the spot.
class ScannerDialog : public QDialog {
    Q_OBJECT

public:
    // std::invalid_argument with the Spanish message when the services carry no operations service.
    explicit ScannerDialog(const AuthorizedServices& services, QWidget* parent = nullptr);

    // Resolves a scanned text as Return in the scan field does.
    void resolve(const QString& text);
    void book(MovementType movement_type);

    std::optional<Id> current_material_id() const { return current_material_; }
    const std::optional<ScanMatch>& last_match() const { return match_; }

    ScanField* scan_field() const { return scan_; }
    QLabel* result_label() const { return result_; }
    QDoubleSpinBox* quantity_box() const { return quantity_; }
    QComboBox* location_box() const { return location_; }
    QPushButton* entry_button() const { return entry_button_; }
    QPushButton* exit_button() const { return exit_button_; }
    QPushButton* open_button() const { return open_button_; }
    QPushButton* close_button() const { return close_button_; }

signals:
    void open_material(Id material_id);
    void stock_changed();

private:
    void load_locations();
    void show_material(const Material& material);
    void set_quantity_rules(bool allow_decimals);
    void select_location(std::optional<Id> location_id);
    void forget_match();
    void update_buttons();
    void ready_for_next_scan();

    AuthorizedServices services_;
    std::optional<ScanMatch> match_;
    std::optional<Id> current_material_;

    ScanField* scan_ = nullptr;
    QLabel* result_ = nullptr;
    QDoubleSpinBox* quantity_ = nullptr;
    QComboBox* location_ = nullptr;
    QPushButton* entry_button_ = nullptr;
    QPushButton* exit_button_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

// The error text of a window of counts, scans or labels opened without the operations service.
inline const QString OPERATIONS_UNAVAILABLE =
    QStringLiteral("El módulo de operaciones de almacenario no está disponible.");

}  // namespace almacenario
