/*
 * Lists the active articles with search and filters, and opens the dialogs that change them. A
 * reload takes the search text, category and location into one inventory query, drops rows of
 * another status in memory, hands the rest to the table model and then restores the selection and
 * the buttons. Dialogs run modally on top of the page, and afterwards it either just reloads or
 * goes through announce_change(), which also tells the outside. The reload counter table_reloads_
 * lets that method see whether a listener has already refreshed the table.
 */
#include "presentation/pages/materials_page.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "domain/stock_status.h"
#include "presentation/commercial/productivity_panel.h"
#include "presentation/commercial/supplier_manager_dialog.h"
#include "presentation/commercial/trade_history_dialog.h"
#include "presentation/components/status_pill.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/dialogs/movement_dialog.h"
#include "presentation/formatting.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/managers/material_manager_dialog.h"
#include "presentation/models/material_table_model.h"
#include "presentation/operations/label_export.h"
#include "presentation/operations/scanner_dialog.h"
#include "presentation/rights.h"
#include "presentation/theme/theme.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace almacenario {
namespace {

const QString SEARCH_PLACEHOLDER =
    QStringLiteral("Buscar código, artículo, categoría, ubicación, etiqueta, proveedor o referencia…");
// Typing pause after which the table follows the search text: a burst of keystrokes costs one query.
constexpr int SEARCH_DELAY_MS = 150;

// Falls back to row 0, the "Todas…" entry, for an empty id and for one that is not listed, where
// findData gives -1. The id is wrapped as qint64, the same type the entries are filled with.
void select_id(QComboBox& combo, std::optional<Id> id) {
    const int index = id ? combo.findData(QVariant::fromValue<qint64>(*id)) : -1;
    combo.setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

MaterialsPage::MaterialsPage(const AuthorizedServices& services, QWidget* parent)
    : Page(parent), services_(services) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);

    // Two rows: the search and the page's own windows, then the filters. In one row the seven controls
    // do not fit the narrowest window in any language without cutting texts.
    auto* toolbar = new QHBoxLayout();
    search_ = new QLineEdit(this);
    search_->setMaxLength(SEARCH_TEXT_MAX);
    search_->setPlaceholderText(SEARCH_PLACEHOLDER);
    search_->setClearButtonEnabled(true);
    toolbar->addWidget(search_, 1);
    suppliers_button_ = new QPushButton(QStringLiteral("Proveedores"), this);
    toolbar->addWidget(suppliers_button_);
    trade_button_ = new QPushButton(QStringLiteral("Compras / ventas"), this);
    toolbar->addWidget(trade_button_);
    new_button_ = new QPushButton(QStringLiteral("+ Nuevo artículo"), this);
    new_button_->setObjectName(OBJECT_PRIMARY_BUTTON);
    toolbar->addWidget(new_button_);
    layout->addLayout(toolbar);

    auto* filters = new QHBoxLayout();
    category_filter_ = new QComboBox(this);
    // Added without data, unlike the entries for real categories, so row 0 stands for no category
    // filter. The location list follows the same rule.
    category_filter_->addItem(QStringLiteral("Todas las categorías"));
    filters->addWidget(category_filter_, 1);
    location_filter_ = new QComboBox(this);
    location_filter_->addItem(QStringLiteral("Todas las ubicaciones"));
    filters->addWidget(location_filter_, 1);
    status_filter_ = new QComboBox(this);
    // This entry has no data, so refresh_table() reads an empty string from it and skips the
    // status test.
    status_filter_->addItem(QStringLiteral("Todos los estados"));
    status_filter_->addItem(QStringLiteral("Correcto"), stored_word(StockStatus::Ok));
    status_filter_->addItem(QStringLiteral("Stock bajo"), stored_word(StockStatus::Low));
    status_filter_->addItem(QStringLiteral("Agotado"), stored_word(StockStatus::Out));
    filters->addWidget(status_filter_, 1);
    // Long paths must not widen the page: the lists open as wide as they need.
    for (QComboBox* combo : {category_filter_, location_filter_, status_filter_}) {
        // With this policy the box is sized for 12 characters and an icon, whatever the length of
        // its entries.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(12);
    }
    layout->addLayout(filters);

    using Column = MaterialTableModel::Column;
    model_ = new MaterialTableModel({Column::Code, Column::Name, Column::Category, Column::Stock,
                                     Column::Unit, Column::Location, Column::Status},
                                    this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    // The section is asked of the model, so the delegate stays on the status column when the
    // column list above is reordered.
    table_->setItemDelegateForColumn(model_->section_of(Column::Status), new StatusPillDelegate(table_));
    hide_table_until_filled(*table_);
    layout->addWidget(table_, 1);

    auto* actions = new QHBoxLayout();
    edit_button_ = new QPushButton(QStringLiteral("Editar"), this);
    entry_button_ = new QPushButton(QStringLiteral("Entrada"), this);
    exit_button_ = new QPushButton(QStringLiteral("Salida"), this);
    adjust_button_ = new QPushButton(QStringLiteral("Ajustar stock"), this);
    scanner_button_ = new QPushButton(QStringLiteral("Escáner"), this);
    label_button_ = new QPushButton(QStringLiteral("Etiqueta"), this);
    for (QPushButton* button :
         {edit_button_, entry_button_, exit_button_, adjust_button_, scanner_button_, label_button_}) {
        actions->addWidget(button);
    }
    actions->addStretch(1);
    count_label_ = new QLabel(QStringLiteral("0 artículos"), this);
    actions->addWidget(count_label_);
    layout->addLayout(actions);

    search_timer_ = new QTimer(this);
    search_timer_->setSingleShot(true);
    search_timer_->setInterval(SEARCH_DELAY_MS);
    connect(search_timer_, &QTimer::timeout, this, &MaterialsPage::apply_search);
    // Each change of the text restarts the single-shot timer, so it fires only after the last one:
    // keys at 0, 100 and 200 ms give one query at 350 ms. qOverload picks the start() without
    // arguments, which keeps the interval set above.
    connect(search_, &QLineEdit::textChanged, search_timer_, qOverload<>(&QTimer::start));
    // Connected only after the boxes have their first entries, because adding an entry to an empty
    // box changes its index and would already run a query here.
    for (QComboBox* combo : {category_filter_, location_filter_, status_filter_}) {
        connect(combo, &QComboBox::currentIndexChanged, this, &MaterialsPage::refresh_table);
    }
    // setModel() gives the view a new selection model, so this connection must come after it. A
    // later setModel() on the table would need the connection made again.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MaterialsPage::update_buttons);
    connect(table_, &QTableView::doubleClicked, this, &MaterialsPage::edit_selected);
    connect(suppliers_button_, &QPushButton::clicked, this, &MaterialsPage::open_suppliers);
    connect(trade_button_, &QPushButton::clicked, this, &MaterialsPage::open_trade_history);
    connect(new_button_, &QPushButton::clicked, this, &MaterialsPage::new_material);
    connect(edit_button_, &QPushButton::clicked, this, &MaterialsPage::edit_selected);
    connect(entry_button_, &QPushButton::clicked, this, [this] { movement_selected(MovementType::Entry); });
    connect(exit_button_, &QPushButton::clicked, this, [this] { movement_selected(MovementType::Exit); });
    connect(adjust_button_, &QPushButton::clicked, this,
            [this] { movement_selected(MovementType::Adjustment); });
    connect(scanner_button_, &QPushButton::clicked, this, &MaterialsPage::open_scanner);
    connect(label_button_, &QPushButton::clicked, this, &MaterialsPage::export_selected_label);

    new_action_ = new QAction(QStringLiteral("Nuevo artículo"), this);
    new_action_->setShortcut(QKeySequence::New);
    connect(new_action_, &QAction::triggered, this, &MaterialsPage::new_material);
    scanner_action_ = new QAction(QStringLiteral("Escáner"), this);
    scanner_action_->setShortcut(QKeySequence(Qt::Key_F8));
    connect(scanner_action_, &QAction::triggered, this, &MaterialsPage::open_scanner);

    // Nothing is selected yet, so this puts the buttons in their starting state before any
    // selection signal arrives.
    update_buttons();
}

// The actions stay children of the page; the caller only gets pointers to them.
QList<QAction*> MaterialsPage::window_actions() {
    return {new_action_, scanner_action_};
}

void MaterialsPage::refresh() {
    refresh_filters();
    refresh_table();
}

// Fetches both lists before touching either box, so a failure returns false with the old entries
// and choices intact. It does not reload the table; that is left to the callers.
bool MaterialsPage::reload_filter_lists() {
    std::vector<Category> categories;
    std::vector<Location> locations;
    if (!report_errors(this, [&] {
            categories = services_.catalog->list_categories(false);
            locations = services_.catalog->list_locations(false);
        })) {
        return false;
    }
    // The chosen ids must be read before clear(), which removes the entries that carry them.
    const std::optional<Id> category = id_of(category_filter_->currentData());
    const std::optional<Id> location = id_of(location_filter_->currentData());
    // Clearing, filling and reselecting all move the current index. Without the blockers each move
    // would run refresh_table() against half-filled lists. They last until the function returns.
    const QSignalBlocker category_blocker(category_filter_);
    const QSignalBlocker location_blocker(location_filter_);
    category_filter_->clear();
    category_filter_->addItem(QStringLiteral("Todas las categorías"));
    for (const Category& entry : categories) {
        // An entry without a path is shown by its bare name.
        category_filter_->addItem(entry.path.isEmpty() ? entry.name : entry.path,
                                  QVariant::fromValue<qint64>(entry.id));
    }
    location_filter_->clear();
    location_filter_->addItem(QStringLiteral("Todas las ubicaciones"));
    for (const Location& entry : locations) {
        location_filter_->addItem(entry.path.isEmpty() ? entry.name : entry.path,
                                  QVariant::fromValue<qint64>(entry.id));
    }
    select_id(*category_filter_, category);
    select_id(*location_filter_, location);
    return true;
}

// The result is not needed: after a failure the old lists stay usable, and refresh() goes on to
// the table either way.
void MaterialsPage::refresh_filters() {
    reload_filter_lists();
}

void MaterialsPage::apply_search() {
    search_timer_->stop();
    refresh_table();
}

void MaterialsPage::refresh_table() {
    // A pending keystroke is covered by this reload.
    search_timer_->stop();
    // A named local, so it lives until the function returns, on the failure path as well.
    const RevealTables reveal{table_};
    // Counted before the query, so a failed attempt counts too and announce_change() does not
    // repeat it straight away.
    ++table_reloads_;
    std::vector<MaterialRow> materials;
    if (!report_errors(this, [&] {
            materials = services_.inventory->list_material_rows(
                {.search = search_->text(),
                 .category_id = id_of(category_filter_->currentData()),
                 .location_id = id_of(location_filter_->currentData()),
                 .include_inactive = false});
        })) {
        // The model is untouched at this point, so the previous rows, selection and count stay on
        // screen.
        return;
    }
    const QString status = status_filter_->currentData().toString();
    if (!status.isEmpty()) {
        // The query has no status field, so the status is filtered here by comparing stored words.
        // With "Agotado" chosen, the box holds the word for StockStatus::Out and rows that are Ok
        // or Low are erased.
        std::erase_if(materials, [&](const MaterialRow& material) {
            return stored_word(material.stock_status) != status;
        });
    }

    // Taken before set_rows(), because the selected row number is turned into an id through the
    // rows about to be replaced.
    const std::optional<Id> selected = selected_material_id();
    model_->set_rows(std::move(materials));
    if (selected) {
        // The article is found again by id, not by row: one that was in row 4 may now be in row 1.
        // If the filters no longer let it through, nothing is reselected.
        if (const std::optional<int> row = model_->row_of(*selected)) {
            const QModelIndex index = model_->index(*row, 0);
            table_->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            table_->scrollTo(index);
        }
    }
    // Counts the rows left after the status filter, not those the query returned.
    count_label_->setText(count_text(QStringLiteral("{} artículos"), model_->rowCount()));
    // A selection lost through a model reset sends no selectionChanged, so the buttons are updated
    // here directly.
    update_buttons();
}

std::optional<Id> MaterialsPage::selected_material_id() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const MaterialRow* material = model_->row_at(rows.first().row());
    return material ? std::optional<Id>(material->id) : std::nullopt;
}

// Creating an article needs no selection, so its button and action leave that argument out. The
// other controls here also depend on a selected row.
void MaterialsPage::update_buttons() {
    const bool selected = table_->selectionModel()->hasSelection();
    offer_if_allowed(new_button_, services_, SERVICE_INVENTORY, "create_material");
    offer_if_allowed(new_action_, services_, SERVICE_INVENTORY, "create_material");
    offer_if_allowed(edit_button_, services_, SERVICE_INVENTORY, "update_material", selected);
    offer_if_allowed(entry_button_, services_, SERVICE_INVENTORY, "register_entry", selected);
    offer_if_allowed(exit_button_, services_, SERVICE_INVENTORY, "register_exit", selected);
    offer_if_allowed(adjust_button_, services_, SERVICE_INVENTORY, "set_stock", selected);
    offer_if_allowed(label_button_, services_, SERVICE_OPERATIONS, "export_material_labels", selected);
}

void MaterialsPage::new_material() {
    open_manager(std::nullopt);
}

void MaterialsPage::edit_selected() {
    if (const std::optional<Id> material_id = selected_material_id()) {
        open_manager(*material_id);
    }
}

// An empty id comes from new_material(); edit_selected() and open_scanner() pass the article to
// open.
void MaterialsPage::open_manager(std::optional<Id> material_id) {
    MaterialManagerDialog dialog(services_, material_id, this);
    install_productivity_panel(dialog, services_);
    // The page is hidden behind the modal dialog: one reload after it closes shows every change made.
    bool stored = false;
    connect(&dialog, &MaterialManagerDialog::changed, this, [&stored] { stored = true; });
    dialog.exec();
    if (stored) {
        announce_change();
    } else {
        // Closing without a stored change still reloads the page, but does not emit changed().
        refresh();
    }
}

void MaterialsPage::movement_selected(MovementType movement_type) {
    const std::optional<Id> material_id = selected_material_id();
    if (!material_id) {
        return;
    }
    // The table keeps compact rows; the dialog works on the complete article as stored now.
    Material material;
    // If the article cannot be read, the error ends the method before a dialog opens on an empty
    // record.
    if (!report_errors(this, [&] { material = services_.inventory->get_material(*material_id); })) {
        return;
    }
    MovementDialog dialog(services_, material, movement_type, this);
    if (dialog.exec() == QDialog::Accepted) {
        announce_change();
    }
}

void MaterialsPage::open_suppliers() {
    almacenario::open_supplier_manager(this, services_);
    // Reloads only this page; changed() is not emitted for supplier work.
    refresh();
}

void MaterialsPage::open_trade_history() {
    // The qualifier is required: inside the class the plain name finds this member, which takes no
    // arguments, and hides the free function.
    almacenario::open_trade_history(this, services_);
    // Announced on every close, whether or not anything was changed in the dialog.
    announce_change();
}

void MaterialsPage::open_scanner() {
    // Declared outside the lambda because the dialog lives only inside it. The id is merely noted
    // while the scanner runs, and the article manager opens after that dialog is destroyed and the
    // page reloaded. If several requests arrive, the last one wins.
    std::optional<Id> to_open;
    report_errors(this, [&] {
        ScannerDialog dialog(services_, this);
        connect(&dialog, &ScannerDialog::open_material, this,
                [&to_open](Id material_id) { to_open = material_id; });
        // Forwarded while the scanner is still open, so each stock change is announced at once
        // instead of when the dialog closes.
        connect(&dialog, &ScannerDialog::stock_changed, this, &MaterialsPage::announce_change);
        dialog.exec();
    });
    // Runs even when the scanner ended with an error.
    refresh();
    if (to_open) {
        open_manager(*to_open);
    }
}

void MaterialsPage::export_selected_label() {
    if (const std::optional<Id> material_id = selected_material_id()) {
        report_errors(this, [&] { export_material_labels_interactive(this, services_, {*material_id}); });
    }
}

// Relies on changed() being delivered directly, so that a listener's reload has finished when emit
// returns. If the counter was 4 and is now 5, the table is current; if it is still 4, nobody
// reloaded the page and it does so itself.
void MaterialsPage::announce_change() {
    const int reloads = table_reloads_;
    emit changed();
    // The window reloads the page it shows; reloading again would list every article twice.
    if (table_reloads_ == reloads) {
        refresh();
    }
}

void MaterialsPage::set_category_filter(Id category_id) {
    // The lists are reloaded first so that a recently added category can be found. If that fails,
    // the box keeps its old choice and the table is still reloaded with it.
    if (reload_filter_lists()) {
        // Keeps the new choice from running refresh_table() through the signal, so the call below
        // is the only query.
        const QSignalBlocker blocker(category_filter_);
        select_id(*category_filter_, category_id);
    }
    refresh_table();
}

// Works like set_category_filter(). The search text and the other filters stay in force, so the
// table shows only articles that match all of them.
void MaterialsPage::set_location_filter(Id location_id) {
    if (reload_filter_lists()) {
        const QSignalBlocker blocker(location_filter_);
        select_id(*location_filter_, location_id);
    }
    refresh_table();
}

}  // namespace almacenario
