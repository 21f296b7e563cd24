/*
 * Resolves each scanned text into an article or a location and books entries and exits of the
 * article on the spot. A delivered scan goes to resolve(), which stores the match and sets or
 * clears current_material_. Booking, opening the record and the state of the three action buttons
 * hang on that id, so update_buttons() has to follow each change of it. Service calls run inside
 * report_errors(), and a false result makes the caller skip whatever needed the data. After a scan
 * or a successful booking the focus goes back to the scan field, so that the next code can be read
 * without the mouse.
 */
#include "presentation/operations/scanner_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/operations/inventory_operations_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/models/record_ids.h"
#include "presentation/operations/scan_field.h"
#include "presentation/rights.h"
#include "presentation/theme/theme.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace almacenario {
namespace {

// Reference and notes go unchanged into each movement booked here, entry and exit alike.
const QString SCANNER_REFERENCE = QStringLiteral("ESCANER");
const QString SCANNER_NOTES = QStringLiteral("Movimiento registrado mediante escáner.");
constexpr double QUANTITY_MAX = 999999999.0;

}  // namespace

ScannerDialog::ScannerDialog(const AuthorizedServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
    // Checked before any widget is built, because resolve() dereferences the operations service
    // without testing it again.
    if (!services_.operations) {
        throw std::invalid_argument(OPERATIONS_UNAVAILABLE.toStdString());
    }
    setWindowTitle(QStringLiteral("Escáner de códigos"));
    resize(720, 420);
    setMinimumSize(620, 360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Escanear artículo o ubicación"), this);
    title->setObjectName(OBJECT_SECTION_TITLE);
    layout->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Compatible con lectores USB que actúan como teclado. Escanea un "
                                           "código de barras, QR o escribe un SKU/código de ubicación y "
                                           "pulsa Intro."),
                            this);
    hint->setObjectName(OBJECT_PAGE_SUBTITLE);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    scan_ = new ScanField(this);
    scan_->setPlaceholderText(QStringLiteral("Escanea aquí…"));
    layout->addWidget(scan_);

    result_ = new QLabel(QStringLiteral("Esperando código…"), this);
    result_->setObjectName(OBJECT_PAGE_SUBTITLE);
    result_->setWordWrap(true);
    // Names and codes come from stored records, so the format is fixed: with automatic detection a
    // name such as "<b>X</b>" would be rendered as markup.
    result_->setTextFormat(Qt::PlainText);
    layout->addWidget(result_);

    auto* form = new QFormLayout();
    quantity_ = new QDoubleSpinBox(this);
    // The range is explicit because a QDoubleSpinBox stops at 99.99 by default. The upper bound
    // stays for the life of the dialog, while set_quantity_rules() changes the lower one per
    // article.
    quantity_->setRange(0.001, QUANTITY_MAX);
    quantity_->setDecimals(3);
    quantity_->setValue(1.0);
    form->addRow(QStringLiteral("Cantidad"), quantity_);
    location_ = new QComboBox(this);
    location_->setMinimumWidth(360);
    // Keeps a long location path from widening the box, and with it the dialog.
    location_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    form->addRow(QStringLiteral("Ubicación"), location_);
    layout->addLayout(form);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout();
    entry_button_ = new QPushButton(QStringLiteral("Entrada"), this);
    exit_button_ = new QPushButton(QStringLiteral("Salida"), this);
    open_button_ = new QPushButton(QStringLiteral("Abrir ficha"), this);
    close_button_ = new QPushButton(QStringLiteral("Cerrar"), this);
    buttons->addWidget(entry_button_);
    buttons->addWidget(exit_button_);
    buttons->addWidget(open_button_);
    buttons->addStretch(1);
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);
    // Return belongs to the scan field: no button may take it as the dialog's default.
    for (QPushButton* button : {entry_button_, exit_button_, open_button_, close_button_}) {
        button->setAutoDefault(false);
    }

    connect(scan_, &ScanField::scanned, this, &ScannerDialog::resolve);
    connect(entry_button_, &QPushButton::clicked, this, [this] { book(MovementType::Entry); });
    connect(exit_button_, &QPushButton::clicked, this, [this] { book(MovementType::Exit); });
    // The signal goes out before accept(), so directly connected receivers run while the dialog is
    // still open. Closing also ends in accept(), so the result code does not tell the two apart;
    // only the signal does.
    connect(open_button_, &QPushButton::clicked, this, [this] {
        if (current_material_) {
            emit open_material(*current_material_);
            accept();
        }
    });
    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);

    // Needs location_ to exist. If the list cannot be read, construction still completes with the
    // single entry that has no location.
    load_locations();
    update_buttons();
    scan_->setFocus();
}

void ScannerDialog::load_locations() {
    location_->clear();
    // This entry carries no id, which is how book() sees that no particular location was chosen.
    location_->addItem(QStringLiteral("Sin ubicación específica"));
    location_->setProperty(TRANSLATED_ENTRIES_PROPERTY, 1);
    std::vector<Location> locations;
    if (!report_errors(this, [&] { locations = services_.catalog->list_locations(false); })) {
        return;
    }
    for (const Location& entry : locations) {
        // The id is stored in the same form that select_location() searches for, so both must keep
        // using id_data().
        location_->addItem(entry.path.isEmpty() ? entry.name : entry.path, id_data(entry.id));
    }
}

// Leaves the box alone when there is no id or the id is not listed. A location scanned first
// therefore stays chosen when the next article has no location of its own, but an article with a
// listed one replaces it.
void ScannerDialog::select_location(std::optional<Id> location_id) {
    if (!location_id) {
        return;
    }
    const int index = location_->findData(id_data(*location_id));
    if (index >= 0) {
        location_->setCurrentIndex(index);
    }
}

// Run when a scan fails to resolve, so that the previous article cannot be booked under the new
// code.
void ScannerDialog::forget_match() {
    match_.reset();
    current_material_.reset();
    update_buttons();
}

void ScannerDialog::update_buttons() {
    const bool article = current_material_.has_value();
    offer_if_allowed(entry_button_, services_, SERVICE_INVENTORY, "register_entry", article);
    offer_if_allowed(exit_button_, services_, SERVICE_INVENTORY, "register_exit", article);
    open_button_->setEnabled(article);
}

void ScannerDialog::ready_for_next_scan() {
    scan_->setFocus();
    // With the old text selected, the first character of the next scan replaces it instead of
    // being appended.
    scan_->selectAll();
}

void ScannerDialog::set_quantity_rules(bool allow_decimals) {
    if (allow_decimals) {
        // Decimals are set before the minimum, since the spin box rounds its bounds to the current
        // decimals: 0.001 at zero decimals would become 0.
        quantity_->setDecimals(3);
        quantity_->setSingleStep(0.1);
        quantity_->setMinimum(0.001);
    } else {
        quantity_->setDecimals(0);
        quantity_->setSingleStep(1.0);
        // Also lifts a fraction left from an earlier article: 0.25 becomes 1.
        quantity_->setMinimum(1.0);
    }
}

void ScannerDialog::show_material(const Material& material) {
    result_->setText(
        QStringLiteral("Artículo: %1 · %2\nStock total: %3 %4")
            .arg(material.sku, material.name, format_quantity(material.stock), unit_label(material)));
}

void ScannerDialog::resolve(const QString& text) {
    ScanMatch match;
    if (!report_errors(this, [&] { match = services_.operations->resolve_scan(text); })) {
        forget_match();
        ready_for_next_scan();
        return;
    }
    match_ = match;
    // entity_id is an article id for this kind; any other kind is handled as a location.
    if (match.kind == SCAN_MATERIAL) {
        current_material_ = match.entity_id;
        update_buttons();
        Material material;
        if (report_errors(this, [&] { material = services_.inventory->get_material(match.entity_id); })) {
            show_material(material);
            select_location(material.location_id);
            set_quantity_rules(material.unit_allow_decimals);
        }
    } else {
        // A location scan drops the current article, so the article has to be scanned again before
        // booking.
        current_material_.reset();
        update_buttons();
        result_->setText(match.code.isEmpty()
                             ? QStringLiteral("Ubicación: %1").arg(match.label)
                             : QStringLiteral("Ubicación: %1\nCódigo: %2").arg(match.label, match.code));
        select_location(match.entity_id);
    }
    ready_for_next_scan();
}

void ScannerDialog::book(MovementType movement_type) {
    if (!current_material_) {
        return;
    }
    // Copied so that the stock read after the booking concerns the same article, whatever the
    // stock_changed() receivers do meanwhile.
    const Id material_id = *current_material_;
    const MovementDetails details{.reference = SCANNER_REFERENCE,
                                  .notes = SCANNER_NOTES,
                                  .location_id = id_of(location_->currentData())};
    const double quantity = quantity_->value();
    Material material;
    if (!report_errors(this, [&] {
            // Only Exit takes stock out; any other type passed in is booked as an entry.
            if (movement_type == MovementType::Exit) {
                services_.inventory->register_exit(material_id, quantity, details);
            } else {
                services_.inventory->register_entry(material_id, quantity, details);
            }
        })) {
        // Quantity, location and scan text stay as they were, so the user can correct them and
        // press again.
        return;
    }
    // A second scan of the same article must not book a large quantity again by accident.
    quantity_->setValue(1.0);
    // Sent as soon as the movement is booked and before the total is read back, so a failed read
    // does not hide the change from listeners.
    emit stock_changed();
    if (report_errors(this, [&] { material = services_.inventory->get_material(material_id); })) {
        result_->setText(
            QStringLiteral("%1 · %2\nMovimiento registrado. Stock total: %3 %4")
                .arg(material.sku, material.name, format_quantity(material.stock), unit_label(material)));
    }
    // Only the text is cleared; current_material_ remains, so another press books the same article
    // again, now with quantity 1.
    scan_->clear();
    scan_->setFocus();
}

}  // namespace almacenario
