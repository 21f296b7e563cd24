/*
 * Lets the user link suppliers to one article, record purchase prices and look through earlier
 * ones. The supplier combo holds the working choice: save_link, record_price and remove_link act
 * on it, and a row picked in the links table is first copied into the combo. reload fills links_,
 * the table and the combo from the commercial service, then on_supplier_chosen shows the row and
 * history that belong to the choice. The two selection handlers block each other's signals, so one
 * change does not bounce back. Each successful write ends in reload, so the dialog shows what the
 * service now returns.
 */
#include "presentation/commercial/material_suppliers_dialog.h"

#include "application/authorization/permission_table.h"
#include "application/commercial/commercial_api.h"
#include "presentation/commercial/commercial_table_model.h"
#include "presentation/commercial/commercial_view_helpers.h"
#include "presentation/commercial/supplier_manager_dialog.h"
#include "presentation/components/money_pair_widget.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");
const QString CHOOSE_SUPPLIER = QStringLiteral("Selecciona un proveedor.");

QTableView* make_table(CommercialTableModel* model, QWidget* parent) {
    auto* table = new QTableView(parent);
    // The view does not take ownership of the model, so both are given the dialog as parent.
    // Setting the model also creates the selection model that the constructor connects to later.
    table->setModel(model);
    apply_table_defaults(*table);
    return table;
}

}  // namespace

// The article is taken by value and kept, so heading, title and service calls use this copy for as
// long as the dialog lives.
MaterialSuppliersDialog::MaterialSuppliersDialog(const AuthorizedServices& services, Material material,
                                                 QWidget* parent)
    : QDialog(parent), services_(services), material_(std::move(material)) {
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside the article's own
    // code is not taken for a marker.
    setWindowTitle(QStringLiteral("Proveedores · %1 · %2").arg(material_.sku, material_.name));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(material_.sku + QStringLiteral(" · ") + material_.name, this);
    // Plain text keeps Qt from reading markup in an article name and shows the characters as
    // typed.
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    manage_suppliers_button_ = make_button(QStringLiteral("Gestionar proveedores"), false, this);
    auto* top = new QHBoxLayout;
    top->addWidget(heading, 1);
    top->addWidget(manage_suppliers_button_);
    layout->addLayout(top);
    connect(manage_suppliers_button_, &QPushButton::clicked, this, [this] {
        open_supplier_manager(this, services_);
        // The list is read again once the manager call returns, because suppliers may have been
        // added, renamed or removed there; the present choice is kept if it still exists.
        reload(chosen_supplier());
    });

    // The column sets count from 0: 2 is "Preferido", 3 and 4 are the two prices. Adding or moving
    // a heading means changing these numbers and the cell order in reload.
    links_model_ = new CommercialTableModel(
        {QStringLiteral("Proveedor"), QStringLiteral("Referencia"), QStringLiteral("Preferido"),
         QStringLiteral("Último neto"), QStringLiteral("Último con IVA")},
        {2}, {3, 4}, this);
    links_table_ = make_table(links_model_, this);
    layout->addWidget(links_table_, 1);

    auto* editing = new QHBoxLayout;
    auto* form = new QFormLayout;
    supplier_ = new QComboBox(this);
    reference_ = new QLineEdit(this);
    preferred_ = new QCheckBox(QStringLiteral("Proveedor habitual/preferido"), this);
    form->addRow(QStringLiteral("Proveedor"), supplier_);
    form->addRow(QStringLiteral("Referencia proveedor"), reference_);
    form->addRow(QString(), preferred_);
    editing->addLayout(form, 3);
    price_ = new MoneyPairWidget(QStringLiteral("Nuevo precio de compra"), this);
    editing->addWidget(price_, 2);
    auto* actions = new QVBoxLayout;
    save_link_button_ = make_button(QStringLiteral("Guardar relación"), false, this);
    record_price_button_ = make_button(QStringLiteral("Registrar precio"), true, this);
    remove_link_button_ = make_button(QStringLiteral("Quitar relación"), false, this);
    actions->addWidget(save_link_button_);
    actions->addWidget(record_price_button_);
    actions->addWidget(remove_link_button_);
    actions->addStretch(1);
    editing->addLayout(actions);
    layout->addLayout(editing);

    history_model_ =
        new CommercialTableModel({QStringLiteral("Fecha"), QStringLiteral("Neto"), QStringLiteral("IVA"),
                                  QStringLiteral("Con IVA"), QStringLiteral("Origen")},
                                 {4}, {1, 2, 3}, this);
    history_table_ = make_table(history_model_, this);
    layout->addWidget(history_table_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* close = make_button(QStringLiteral("Cerrar"), false, this);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // Each name is the commercial service operation that the button's handler calls, so button,
    // name and handler have to change together.
    offer_if_allowed(save_link_button_, services_, SERVICE_COMMERCIAL, "set_material_supplier");
    offer_if_allowed(record_price_button_, services_, SERVICE_COMMERCIAL, "record_supplier_price");
    offer_if_allowed(remove_link_button_, services_, SERVICE_COMMERCIAL, "remove_material_supplier");

    // This needs the selection model made by setModel in make_table. Swapping the table's model
    // later would create another selection model and leave this connection on the old one.
    connect(links_table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { on_link_selected(); });
    connect(supplier_, &QComboBox::currentIndexChanged, this, [this] { on_supplier_chosen(); });
    connect(save_link_button_, &QPushButton::clicked, this, [this] { save_link(); });
    connect(record_price_button_, &QPushButton::clicked, this, [this] { record_price(); });
    connect(remove_link_button_, &QPushButton::clicked, this, [this] { remove_link(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumSize(1000, 640);  // room for every column heading in the longer languages
    resize(1150, 720);
    // The combo is still empty here, so no supplier is wanted and this first load ends on the
    // placeholder entry with a cleared form.
    reload();
}

std::optional<Id> MaterialSuppliersDialog::chosen_supplier() const {
    // The placeholder entry is added without data, so its value is invalid and gives nullopt, as
    // does an empty combo. Callers rely on this to tell "nothing chosen" from a supplier.
    const QVariant value = supplier_->currentData();
    return value.isValid() ? std::optional<Id>(value.toLongLong()) : std::nullopt;
}

// The pointer refers to an element of links_ and is dangling once reload replaces that vector, so
// use it at once and do not store it. Null means the supplier is not linked to the article.
const MaterialSupplier* MaterialSuppliersDialog::link_of(Id supplier_id) const {
    for (const MaterialSupplier& link : links_) {
        if (link.supplier_id == supplier_id) {
            return &link;
        }
    }
    return nullptr;
}

void MaterialSuppliersDialog::reload(std::optional<Id> keep_supplier) {
    if (!services_.commercial) {
        return;
    }
    // The current choice has to be read before the combo is cleared further down. An explicit
    // keep_supplier wins over it.
    const std::optional<Id> wanted = keep_supplier ? keep_supplier : chosen_supplier();
    report_errors(this, [&] {
        // Inactive suppliers are listed too, so that a link to one can still be found and selected
        // in the combo. They get a suffix in the text but keep their plain id as data.
        const std::vector<Supplier> suppliers =
            services_.commercial->list_suppliers({.include_inactive = true});
        // Both lists are read before anything on screen changes. If either call throws, the rest
        // of the lambda is skipped and links_, the table and the combo keep their old contents.
        std::vector<MaterialSupplier> links =
            services_.commercial->list_material_suppliers(material_.id, true);
        std::vector<CommercialTableModel::Row> rows;
        for (const MaterialSupplier& link : links) {
            const std::optional<SupplierPrice>& price = link.latest_price;
            // The row id is the supplier's id, not one of the link itself; select_link_row and
            // on_link_selected use it to get from supplier to row and back.
            rows.push_back({link.supplier_id,
                            {link.supplier_name, link.supplier_reference,
                             link.preferred ? QStringLiteral("Sí") : QString(),
                             price ? money_text(price->net) : MISSING_TEXT,
                             price ? money_text(price->gross) : MISSING_TEXT}});
        }
        // The move comes after the rows are built, because the loop above still reads from links.
        links_ = std::move(links);
        {
            // Replacing the rows can change the current row, which would run on_link_selected
            // while the combo still holds the old suppliers.
            const QSignalBlocker table_block(links_table_->selectionModel());
            links_model_->set_rows(std::move(rows));
        }
        // This blocker lasts until the lambda ends, so clearing, filling and choosing cause no
        // on_supplier_chosen calls; the single call after the lambda replaces them.
        const QSignalBlocker combo_block(supplier_);
        supplier_->clear();
        supplier_->addItem(QStringLiteral("— Seleccionar proveedor —"));
        for (const Supplier& supplier : suppliers) {
            supplier_->addItem(
                supplier.active ? supplier.name : supplier.name + QStringLiteral(" (inactivo)"),
                QVariant::fromValue<qlonglong>(supplier.id));
        }
        // With suppliers 4 and 7 after the placeholder, a wanted 7 is found at index 2. A wanted 9
        // gives -1 and falls back to index 0, the placeholder.
        const int index = wanted ? supplier_->findData(QVariant::fromValue<qlonglong>(*wanted)) : -1;
        supplier_->setCurrentIndex(index >= 0 ? index : 0);
    });
    // Called by hand because the combo's signal was blocked, and called even if the index did not
    // change, since the link's data may have.
    on_supplier_chosen();
}

// Moves the table to a supplier's row without starting on_link_selected, which would otherwise
// write back into the combo that caused the move.
void MaterialSuppliersDialog::select_link_row(Id supplier_id) {
    const QSignalBlocker blocker(links_table_->selectionModel());
    const int row = links_model_->row_of(supplier_id);
    if (row >= 0) {
        links_table_->selectRow(row);
    } else {
        links_table_->clearSelection();
        // The current index is dropped as well as the selection. If it stayed, clicking that same
        // row again would not count as a change and on_link_selected would not run.
        links_table_->setCurrentIndex(QModelIndex());
    }
}

// Handles the way from table to form. Without a current row or a matching link it returns early
// and leaves the form as it is.
void MaterialSuppliersDialog::on_link_selected() {
    const QModelIndex current = links_table_->currentIndex();
    const std::optional<Id> supplier_id =
        current.isValid() ? links_model_->id_at(current.row()) : std::nullopt;
    const MaterialSupplier* link = supplier_id ? link_of(*supplier_id) : nullptr;
    if (link == nullptr) {
        return;
    }
    {
        // Without the blocker, changing the combo would run on_supplier_chosen, which selects the
        // row again and reads the history a second time.
        const QSignalBlocker blocker(supplier_);
        const int index = supplier_->findData(QVariant::fromValue<qlonglong>(link->supplier_id));
        if (index >= 0) {
            supplier_->setCurrentIndex(index);
        }
    }
    reference_->setText(link->supplier_reference);
    preferred_->setChecked(link->preferred);
    if (link->latest_price) {
        const SupplierPrice& price = *link->latest_price;
        price_->set_values(price.net, price.gross, price.vat_percent, price.input_mode);
    } else {
        // A link without a recorded price must not go on showing the price of the row selected
        // before it.
        price_->reset();
    }
    load_history(link->supplier_id);
}

void MaterialSuppliersDialog::on_supplier_chosen() {
    const std::optional<Id> supplier_id = chosen_supplier();
    const MaterialSupplier* link = supplier_id ? link_of(*supplier_id) : nullptr;
    if (link == nullptr) {
        // No supplier is linked here, so 0 stands for "no row" and is meant to lead
        // select_link_row to its clearing branch.
        select_link_row(0);
        reference_->clear();
        preferred_->setChecked(false);
        price_->reset();
        // Passing nullopt empties the history table without asking the service.
        load_history(std::nullopt);
        return;
    }
    select_link_row(link->supplier_id);
    reference_->setText(link->supplier_reference);
    preferred_->setChecked(link->preferred);
    if (link->latest_price) {
        const SupplierPrice& price = *link->latest_price;
        price_->set_values(price.net, price.gross, price.vat_percent, price.input_mode);
    }
    load_history(link->supplier_id);
}

// The rows start empty and are set in every case. No supplier, no service or a failed read
// therefore gives an empty table, not the history of the supplier shown before.
void MaterialSuppliersDialog::load_history(std::optional<Id> supplier_id) {
    std::vector<CommercialTableModel::Row> rows;
    if (supplier_id && services_.commercial) {
        report_errors(this, [&] {
            for (const SupplierPrice& price :
                 services_.commercial->list_supplier_prices(material_.id, *supplier_id, 100)) {
                rows.push_back({price.id,
                                {price.recorded_at, money_text(price.net), percent_text(price.vat_percent),
                                 money_text(price.gross),
                                 price.input_mode == INPUT_MODE_GROSS ? QStringLiteral("Con IVA")
                                                                      : QStringLiteral("Sin IVA")}});
            }
        });
    }
    history_model_->set_rows(std::move(rows));
}

// Stores the reference and the preferred mark for the chosen supplier; the price field is not
// sent. The result is true only if the service call went through.
bool MaterialSuppliersDialog::save_link() {
    const std::optional<Id> supplier_id = chosen_supplier();
    if (!supplier_id) {
        QMessageBox::warning(this, APP_TITLE, CHOOSE_SUPPLIER);
        return false;
    }
    if (!services_.commercial) {
        return false;
    }
    const bool saved = report_errors(this, [&] {
        services_.commercial->set_material_supplier(material_.id, *supplier_id, reference_->text(),
                                                    preferred_->isChecked());
    });
    // After a failure nothing is reloaded, so the user's input stays in the form for another try.
    if (saved) {
        reload(supplier_id);
    }
    return saved;
}

// Sends the reference and the preferred mark along with the price, so unsaved edits to those two
// fields are stored by this button as well.
bool MaterialSuppliersDialog::record_price() {
    const std::optional<Id> supplier_id = chosen_supplier();
    if (!supplier_id) {
        QMessageBox::warning(this, APP_TITLE, CHOOSE_SUPPLIER);
        return false;
    }
    if (!services_.commercial) {
        return false;
    }
    // The price is read first and stored with the link in one go: a bad VAT saves neither.
    const bool saved = report_errors(this, [&] {
        // The calculation happens inside the lambda so that an error in the entered amounts is
        // reported in the same way as one from the service.
        const PriceCalculation price = price_->calculation();
        services_.commercial->record_supplier_price(material_.id, *supplier_id, reference_->text(),
                                                    preferred_->isChecked(),
                                                    {.net = price.net,
                                                     .gross = price.gross,
                                                     .vat_percent = price.vat_percent,
                                                     .input_mode = price.input_mode});
    });
    if (saved) {
        reload(supplier_id);
    }
    return saved;
}

// Unlike the two saving methods, this returns false without a message when no supplier is chosen.
bool MaterialSuppliersDialog::remove_link() {
    const std::optional<Id> supplier_id = chosen_supplier();
    if (!supplier_id || !services_.commercial) {
        return false;
    }
    // "No" is the default button, and every answer other than "Yes" leaves the link in place.
    const auto answer =
        QMessageBox::question(this, APP_TITLE, QStringLiteral("¿Quitar este proveedor del artículo?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return false;
    }
    const bool removed = report_errors(
        this, [&] { services_.commercial->remove_material_supplier(material_.id, *supplier_id); });
    if (removed) {
        // The supplier stays chosen in the combo although its link is gone; on_supplier_chosen
        // then finds no link and clears reference, preferred mark, price and history.
        reload(supplier_id);
    }
    return removed;
}

}  // namespace almacenario
