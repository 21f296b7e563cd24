/*
 * Builds and runs the form that stores one stock movement. Construction does the whole setup:
 * build() creates the fields, load_locations() fills the location list, and
 * update_location_stock() shows the balance the movement would change, again after a change of
 * location. save() hands the fields to the inventory service by movement type and closes the
 * dialog once that call has succeeded. Reads that merely help the user fail quietly, while a
 * failed save is shown and leaves the form as it was.
 */
#include "presentation/dialogs/movement_dialog.h"

#include "application/catalog/catalog_api.h"
#include "application/commercial/commercial_api.h"
#include "application/inventory/inventory_api.h"
#include "domain/stock_status.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/models/record_ids.h"
#include "presentation/theme/theme.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace almacenario {
namespace {

// Upper limit of the quantity field. With three decimals it needs 12 significant digits, within
// the 15 a double keeps.
constexpr double QUANTITY_MAXIMUM = 999999999.0;

// Types other than Exit and Adjustment get the entry title, the same split save() uses to choose
// its service call.
QString window_title(MovementType type) {
    if (type == MovementType::Exit) {
        return QStringLiteral("Registrar salida");
    }
    if (type == MovementType::Adjustment) {
        return QStringLiteral("Ajustar stock");
    }
    return QStringLiteral("Registrar entrada");
}

}  // namespace

LocationStockLookup location_stock_lookup(const AuthorizedServices& services) {
    if (!services.commercial) {
        return {};
    }
    // The lambda holds its own copy of the commercial pointer, so the lookup keeps no reference to
    // the services argument.
    return [commercial = services.commercial](Id material_id) {
        std::vector<LocationStock> stock;
        for (const LocationBalance& balance : commercial->list_location_balances(material_id)) {
            stock.push_back({balance.location_id, balance.quantity});
        }
        return stock;
    };
}

MovementDialog::MovementDialog(const AuthorizedServices& services, Material material, MovementType movement_type,
                               QWidget* parent)
    : MovementDialog(services, std::move(material), movement_type, location_stock_lookup(services),
                     parent) {}

// Precondition: services.inventory is set, because save() dereferences it without a check. The
// catalog and the lookup may be missing; the list then has just its first entry, or the stock
// label shows MISSING_TEXT.
MovementDialog::MovementDialog(const AuthorizedServices& services, Material material, MovementType movement_type,
                               LocationStockLookup location_stock, QWidget* parent)
    : QDialog(parent),
      services_(services),
      material_(std::move(material)),
      movement_type_(movement_type),
      location_stock_lookup_(std::move(location_stock)) {
    build();
}

void MovementDialog::build() {
    setWindowTitle(window_title(movement_type_));
    setModal(true);
    resize(560, 520);

    auto* layout = new QVBoxLayout(this);

    info_ = new QLabel(this);
    info_->setTextFormat(Qt::RichText);
    info_->setWordWrap(true);
    // The label renders rich text, so SKU, name and unit are escaped; a name such as "A<B" would
    // otherwise be read as markup. One arg() call with five values fills the places in a single
    // pass, so a "%3" inside a name is not replaced.
    info_->setText(QStringLiteral("<b>%1 · %2</b><br>Stock total actual: %3 %4<br>Stock mínimo: %5")
                       .arg(material_.sku.toHtmlEscaped(), material_.name.toHtmlEscaped(),
                            format_quantity(material_.stock), unit_label(material_).toHtmlEscaped(),
                            format_quantity(material_.minimum_stock)));
    layout->addWidget(info_);

    auto* form = new QFormLayout();
    quantity_ = new QDoubleSpinBox(this);
    quantity_->setRange(0.0, QUANTITY_MAXIMUM);
    const bool decimals = material_.unit_allow_decimals;
    // Must come before the minimum and value are set: QDoubleSpinBox rounds both to its current
    // decimals, and with its default of two a minimum of 0.001 would become 0.
    quantity_->setDecimals(decimals ? 3 : 0);
    quantity_->setSingleStep(decimals ? 0.1 : 1.0);
    // An adjustment takes the resulting total, not a difference: to go from 10 to 8 the user
    // enters 8, and set_stock() receives 8.
    form->addRow(movement_type_ == MovementType::Adjustment ? QStringLiteral("Nuevo stock total*")
                                                       : QStringLiteral("Cantidad*"),
                 quantity_);

    location_ = new QComboBox(this);
    form->addRow(QStringLiteral("Ubicación"), location_);
    location_stock_ = new QLabel(MISSING_TEXT, this);
    form->addRow(QStringLiteral("Stock en ubicación"), location_stock_);
    reference_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Referencia"), reference_);
    notes_ = new QPlainTextEdit(this);
    notes_->setFixedHeight(90);
    form->addRow(QStringLiteral("Observaciones"), notes_);
    layout->addLayout(form);

    if (movement_type_ == MovementType::Adjustment) {
        auto* explanation = new QLabel(
            QStringLiteral(
                "El ajuste fija el stock total del material. La diferencia se aplica a la ubicación "
                "seleccionada para mantener la trazabilidad."),
            this);
        explanation->setWordWrap(true);
        explanation->setObjectName(OBJECT_PAGE_SUBTITLE);
        layout->addWidget(explanation);
    }
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    save_button_ = buttons->button(QDialogButtonBox::Save);
    save_button_->setText(QStringLiteral("Guardar"));
    save_button_->setObjectName(OBJECT_PRIMARY_BUTTON);
    // The button box has already polished its buttons: the new name needs the style applied again.
    save_button_->style()->unpolish(save_button_);
    save_button_->style()->polish(save_button_);
    cancel_button_ = buttons->button(QDialogButtonBox::Cancel);
    cancel_button_->setText(QStringLiteral("Cancelar"));
    // Guardar saves first and accepts only when the movement was stored.
    connect(save_button_, &QPushButton::clicked, this, &MovementDialog::save);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // An adjustment keeps the minimum of 0, so stock can be set to nothing, and starts at the
    // current total. Entries and exits exclude zero: the smallest quantity is 0.001 with decimals
    // and 1 without.
    if (movement_type_ == MovementType::Adjustment) {
        quantity_->setValue(material_.stock);
    } else {
        quantity_->setMinimum(decimals ? 0.001 : 1.0);
        quantity_->setValue(decimals ? 0.1 : 1.0);
    }

    // Filled before the signal is connected, since adding the first item already changes the
    // current index and would query the balances too early. The explicit call below then does the
    // first update.
    load_locations();
    connect(location_, &QComboBox::currentIndexChanged, this, [this] { update_location_stock(); });
    update_location_stock();
}

void MovementDialog::load_locations() {
    // This entry carries no data, which is how the other methods recognise that no location was
    // chosen.
    location_->addItem(QStringLiteral("— Sin ubicación —"));
    std::vector<Location> locations;
    // Without the list the movement can still go to the article's usual location: nothing is shown.
    if (!services_.catalog || !report_errors(this, {.shown = false},
                                             [&] { locations = services_.catalog->list_locations(false); })) {
        return;
    }
    for (const Location& location : locations) {
        location_->addItem(location.path.isEmpty() ? location.name : location.path, id_data(location.id));
    }
    if (material_.location_id) {
        // A usual location missing from the list leaves the first entry selected.
        // effective_location_id() still returns it then: with usual location 7 not listed, the
        // result is 7.
        const int index = location_->findData(id_data(*material_.location_id));
        if (index >= 0) {
            location_->setCurrentIndex(index);
        }
    }
}

std::optional<Id> MovementDialog::effective_location_id() const {
    const std::optional<Id> chosen = id_of(location_->currentData());
    return chosen ? chosen : material_.location_id;
}

// Reads the balances again at each call, so the label follows the service and not a copy from when
// the dialog opened. A failed read shows MISSING_TEXT and no box, because the movement can still
// be saved.
void MovementDialog::update_location_stock() {
    if (!location_stock_lookup_) {
        location_stock_->setText(MISSING_TEXT);
        return;
    }
    std::vector<LocationStock> balances;
    if (!report_errors(this, {.shown = false}, [&] { balances = location_stock_lookup_(material_.id); })) {
        location_stock_->setText(MISSING_TEXT);
        return;
    }
    // "— Sin ubicación —" sends the movement to the usual location when the article has one, so that is
    // the stock the movement changes.
    const std::optional<Id> location_id = effective_location_id();
    // Stays 0 when no balance matches, so a location that has no record of the article shows zero
    // stock.
    double quantity = 0.0;
    for (const LocationStock& balance : balances) {
        // Two empty optionals compare equal: with no chosen and no usual location, this finds the
        // stock not assigned to a location.
        if (balance.location_id == location_id) {
            quantity = balance.quantity;
            break;
        }
    }
    QString text = format_quantity_with_unit(quantity, material_);
    // Names the usual location, because the combo box itself says that none was chosen.
    if (!location_->currentData().isValid() && material_.location_id) {
        text += QStringLiteral(" · ") + material_.location_path.value_or(QString());
    }
    location_stock_->setText(text);
}

void MovementDialog::save() {
    const double quantity = quantity_->value();
    MovementDetails details;
    details.reference = reference_->text();
    details.notes = notes_->toPlainText();
    // Passes on the bare choice, empty for the first entry, and not effective_location_id().
    details.location_id = id_of(location_->currentData());

    InventoryApi& inventory = *services_.inventory;
    // An exception from the service is shown here, and the early return keeps the dialog open with
    // its fields untouched for another try.
    if (!report_errors(this, [&] {
            if (movement_type_ == MovementType::Exit) {
                inventory.register_exit(material_.id, quantity, details);
            } else if (movement_type_ == MovementType::Adjustment) {
                inventory.set_stock(material_.id, quantity, details);
            } else {
                inventory.register_entry(material_.id, quantity, details);
            }
        })) {
        return;
    }

    // The movement is stored from here on: whatever happens next, the dialog must not stay open for a
    // second save of the same movement.
    report_errors(this, [&] { warn_about_stock(inventory.get_material(material_.id)); });
    // Reached even when reading the material back failed, since the movement itself is stored.
    accept();
}

// Needs the material read after the save, because material_ still holds the old stock. It runs
// after entries too: going from 1 to 3 with a minimum of 5 still warns.
void MovementDialog::warn_about_stock(const Material& updated) {
    if (updated.stock <= QUANTITY_EPSILON) {
        QMessageBox::warning(this, QStringLiteral("Stock agotado"),
                             QStringLiteral("%1 · %2\n\nEl material se ha quedado sin existencias.")
                                 .arg(updated.sku, updated.name));
        return;
    }
    // Reaching the minimum counts: minimum 5 and stock 5 warns. The tolerance absorbs rounding in
    // the doubles, and an article with no minimum gets no such warning.
    if (updated.minimum_stock > QUANTITY_EPSILON &&
        updated.stock <= updated.minimum_stock + QUANTITY_EPSILON) {
        QMessageBox::warning(
            this, QStringLiteral("Stock mínimo alcanzado"),
            QStringLiteral(
                "%1 · %2\n\nStock actual: %3\nStock mínimo: %4\n\nEl material requiere reposición.")
                .arg(updated.sku, updated.name, format_quantity(updated.stock),
                     format_quantity(updated.minimum_stock)));
    }
}

}  // namespace almacenario
