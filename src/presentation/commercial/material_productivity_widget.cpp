/*
 * Adds tags and four shortcuts to supplier, tariff, stock and trade windows to the editing of an
 * article. The widget keeps a copy of the article last loaded or saved, and the buttons act on
 * that copy, not on unsaved edits elsewhere. A new article has no copy yet, so its buttons stay
 * disabled until persist_after_save() delivers the stored record. Tags are read on load and
 * written only in that same call, once the article has an id to attach them to.
 */
#include "presentation/commercial/material_productivity_widget.h"

#include "application/commercial/commercial_api.h"
#include "presentation/commercial/commercial_view_helpers.h"
#include "presentation/commercial/material_suppliers_dialog.h"
#include "presentation/commercial/stock_locations_dialog.h"
#include "presentation/commercial/tariff_prices_dialog.h"
#include "presentation/commercial/trade_history_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace almacenario {

MaterialProductivityWidget::MaterialProductivityWidget(const AuthorizedServices& services, QWidget* parent)
    : QGroupBox(QStringLiteral("Clasificación, proveedores y economía"), parent), services_(services) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    tags_ = new QLineEdit(this);
    tags_->setPlaceholderText(QStringLiteral("Ej.: inox, 1/4, neumática, alta presión"));
    form->addRow(QStringLiteral("Etiquetas"), tags_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    suppliers_button_ = make_button(QStringLiteral("Proveedores / compra"), false, this);
    tariffs_button_ = make_button(QStringLiteral("Tarifas / descuentos"), false, this);
    stock_button_ = make_button(QStringLiteral("Stock por ubicación"), false, this);
    trade_button_ = make_button(QStringLiteral("Compras / ventas"), false, this);
    for (QPushButton* button : {suppliers_button_, tariffs_button_, stock_button_, trade_button_}) {
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(suppliers_button_, &QPushButton::clicked, this, [this] {
        // Each handler checks the article again before dereferencing it, so it does not rely on
        // the button state alone.
        if (current_) {
            open_supplier_links(this, services_, *current_);
        }
    });
    connect(tariffs_button_, &QPushButton::clicked, this, [this] {
        if (current_) {
            open_tariff_prices(this, services_, *current_);
        }
    });
    connect(stock_button_, &QPushButton::clicked, this, [this] {
        if (current_) {
            open_stock_locations(this, services_, *current_);
        }
    });
    connect(trade_button_, &QPushButton::clicked, this, [this] {
        if (current_) {
            // The history window takes only the article's id, while the other three receive the
            // whole record.
            open_trade_history(this, services_, current_->id);
        }
    });
    // No article is loaded yet, so this first call disables all four buttons.
    update_buttons();
}

void MaterialProductivityWidget::new_record() {
    current_.reset();
    tags_->clear();
    update_buttons();
}

void MaterialProductivityWidget::load_material(const Material& material) {
    current_ = material;
    // Cleared before the lookup, so a missing service or a failed read cannot leave the previous
    // article's tags on display.
    tags_->clear();
    if (services_.commercial) {
        try {
            // Several tags share one line, separated by a comma and a blank: "inox" and "1/4" show
            // as "inox, 1/4".
            tags_->setText(services_.commercial->list_tags(material.id).join(QStringLiteral(", ")));
        } catch (...) {
            // Tags are an aid: the article stays editable without them.
        }
    }
    update_buttons();
}

// Must be called after the article itself is stored, because the tags are saved under its id.
void MaterialProductivityWidget::persist_after_save(const Material& material) {
    // The article is taken over before the tags are written, so the buttons work even if
    // set_tags() throws. Unlike on load, such an error is passed on to the caller.
    current_ = material;
    update_buttons();
    if (services_.commercial) {
        services_.commercial->set_tags(material.id, tags_->text());
    }
}

void MaterialProductivityWidget::update_buttons() {
    // Both conditions count: the windows need a stored article and the commercial service.
    const bool enabled = current_.has_value() && services_.commercial != nullptr;
    for (QPushButton* button : {suppliers_button_, tariffs_button_, stock_button_, trade_button_}) {
        button->setEnabled(enabled);
    }
}

void open_supplier_links(QWidget* parent, const AuthorizedServices& services, const Material& material) {
    // The dialog lives on the stack and exec() blocks until it closes, so the references passed in
    // only have to last for this call.
    MaterialSuppliersDialog dialog(services, material, parent);
    dialog.exec();
}

void open_tariff_prices(QWidget* parent, const AuthorizedServices& services, const Material& material) {
    TariffPricesDialog dialog(services, material, parent);
    dialog.exec();
}

void open_stock_locations(QWidget* parent, const AuthorizedServices& services, const Material& material) {
    StockLocationsDialog dialog(services, material, parent);
    dialog.exec();
}

}  // namespace almacenario
