/*
 * Shows how one article's stock is spread over locations and moves quantities between them. reload
 * reads the balances and the catalog's locations, then fills the table, the source combo from the
 * balances and the target combo from the catalog. transfer takes its ids from those combos, hands
 * the move to the commercial service and reloads on success. The dialog does no stock arithmetic
 * of its own; new quantities appear only by reading the balances again.
 */
#include "presentation/commercial/stock_locations_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/commercial/commercial_api.h"
#include "presentation/commercial/commercial_table_model.h"
#include "presentation/commercial/commercial_view_helpers.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/rights.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {
namespace {

// An empty combo has no current data and gives nullopt, which transfer treats as a missing choice.
std::optional<Id> combo_id(const QComboBox* combo) {
    const QVariant value = combo->currentData();
    return value.isValid() ? std::optional<Id>(value.toLongLong()) : std::nullopt;
}

// Rebuilds a combo keeping the previous choice when it is still offered, else the first entry.
void refill(QComboBox* combo, const std::vector<std::pair<QString, Id>>& entries) {
    // The old choice is remembered by id, not by position or text, because both can change: source
    // texts contain the quantity. It must be read before clear().
    const std::optional<Id> previous = combo_id(combo);
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto& [text, id] : entries) {
        combo->addItem(text, QVariant::fromValue<qlonglong>(id));
    }
    // With ids 3 and 5 on offer, a previous 5 gives index 1. If 5 is gone, findData gives -1 and
    // index 0 is used; with no entries at all the index stays -1.
    const int index = previous ? combo->findData(QVariant::fromValue<qlonglong>(*previous)) : -1;
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

}  // namespace

StockLocationsDialog::StockLocationsDialog(const AuthorizedServices& services, Material material,
                                           QWidget* parent)
    : QDialog(parent), services_(services), material_(std::move(material)) {
    setWindowTitle(QStringLiteral("Stock por ubicación · %1").arg(material_.sku));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(material_.sku + QStringLiteral(" · ") + material_.name, this);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    // Column 1, the quantity, is the one named in the second set; columns count from 0.
    model_ =
        new CommercialTableModel({QStringLiteral("Ubicación"), QStringLiteral("Cantidad")}, {}, {1}, this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    layout->addWidget(table_, 1);

    auto* group = new QGroupBox(QStringLiteral("Trasladar stock"), this);
    auto* form = new QFormLayout(group);
    source_ = new QComboBox(group);
    target_ = new QComboBox(group);
    quantity_ = new QDoubleSpinBox(group);
    // The C locale fixes the decimal separator to a point, whatever the system language.
    quantity_->setLocale(QLocale::c());
    quantity_->setGroupSeparatorShown(false);
    quantity_->setDecimals(material_.unit_allow_decimals ? 3 : 0);
    // The minimum is one step of the last decimal shown: 0.001 with three decimals, 1 for units
    // that allow none. Zero and negative quantities therefore cannot be entered.
    quantity_->setRange(material_.unit_allow_decimals ? 0.001 : 1.0, 999999999.0);
    quantity_->setValue(1.0);
    reference_ = new QLineEdit(group);
    notes_ = new QLineEdit(group);
    form->addRow(QStringLiteral("Origen"), source_);
    form->addRow(QStringLiteral("Destino"), target_);
    form->addRow(QStringLiteral("Cantidad"), quantity_);
    form->addRow(QStringLiteral("Referencia"), reference_);
    form->addRow(QStringLiteral("Observaciones"), notes_);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    transfer_button_ = make_button(QStringLiteral("Trasladar"), true, this);
    auto* close = make_button(QStringLiteral("Cerrar"), false, this);
    buttons->addWidget(transfer_button_);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The name is the service operation that transfer() calls, so the two have to stay in step.
    offer_if_allowed(transfer_button_, services_, SERVICE_COMMERCIAL, "transfer_stock");
    connect(transfer_button_, &QPushButton::clicked, this, [this] { transfer(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumSize(760, 540);
    resize(900, 620);
    reload();
}

void StockLocationsDialog::reload() {
    if (!services_.commercial) {
        return;
    }
    report_errors(this, [&] {
        // All reading and list building comes before the first change to the dialog. An exception
        // on the way leaves the old balances, table and combos together instead of a mix.
        std::vector<LocationBalance> balances = services_.commercial->list_location_balances(material_.id);
        std::vector<Location> locations;
        // Without a catalog service the table and the sources still work, but the target combo
        // stays empty and transfer asks for a choice.
        if (services_.catalog) {
            locations = services_.catalog->list_locations(false);
        }
        std::vector<CommercialTableModel::Row> rows;
        std::vector<std::pair<QString, Id>> sources;
        for (const LocationBalance& balance : balances) {
            // Stock without a location has no id. Its row carries an extra set naming column 0,
            // which rows with a location leave empty.
            rows.push_back({balance.location_id,
                            {balance.location_path, format_quantity(balance.quantity)},
                            balance.location_id ? QSet<int>{} : QSet<int>{0}});
            // Only stock at a real location can be a source, because a transfer needs a source id.
            // The quantity in the text lets the user see what is there before choosing.
            if (balance.location_id) {
                sources.emplace_back(
                    QStringLiteral("%1 (%2)").arg(balance.location_path, format_quantity(balance.quantity)),
                    *balance.location_id);
            }
        }
        std::vector<std::pair<QString, Id>> targets;
        for (const Location& location : locations) {
            // The full path tells apart locations that share a name; the bare name is used only if
            // the path is empty.
            targets.emplace_back(location.path.isEmpty() ? location.name : location.path, location.id);
        }
        // The balances are moved last, since the sources and rows above were built from them.
        balances_ = std::move(balances);
        model_->set_rows(std::move(rows));
        refill(source_, sources);
        refill(target_, targets);
    });
}

bool StockLocationsDialog::transfer() {
    const std::optional<Id> source = combo_id(source_);
    const std::optional<Id> target = combo_id(target_);
    // Covers empty combos too, so the ids can be dereferenced below.
    if (!source || !target) {
        QMessageBox::warning(this, QStringLiteral("Almacenario"),
                             QStringLiteral("Selecciona origen y destino."));
        return false;
    }
    if (!services_.commercial) {
        return false;
    }
    // The quantity goes out as entered; whether the move is possible is left to the service, and
    // an error keeps the form filled for another try.
    const bool done = report_errors(this, [&] {
        services_.commercial->transfer_stock({.material_id = material_.id,
                                              .source_location_id = *source,
                                              .target_location_id = *target,
                                              .quantity = quantity_->value(),
                                              .reference = reference_->text(),
                                              .notes = notes_->text()});
    });
    if (done) {
        // Reference and notes belong to one transfer and are cleared. The quantity and, where
        // still offered, both locations stay for a following one.
        reference_->clear();
        notes_->clear();
        reload();
    }
    // This reports the transfer alone: a failed reload after it does not turn the result to false.
    return done;
}

}  // namespace almacenario
