/*
 * Shows categories and units side by side and opens their manager dialogs to add or edit records.
 * Both tables are filled by load(), which event() runs silently before the first show and
 * refresh() runs with errors reported. Each row keeps its record id in the first column, and the
 * selection, the edit actions and the restoring of the selection after a reload depend on it. A
 * change made in a manager dialog reloads this page first and is then passed on through changed().
 */
#include "presentation/pages/catalogs_page.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/i18n/program_text_delegate.h"
#include "presentation/formatting.h"
#include "presentation/managers/category_manager_dialog.h"
#include "presentation/managers/unit_manager_dialog.h"
#include "presentation/rights.h"
#include "presentation/models/record_ids.h"
#include "presentation/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace almacenario {
namespace {

QString status_text(bool active) {
    return active ? QStringLiteral("Activa") : QStringLiteral("Inactiva");
}

// Builds a titled frame with an add button. The button and the body layout come back through the
// two out pointers, which must not be null; the caller appends its table and actions to that
// layout, below the header.
QFrame* card(QWidget* parent, const QString& title, QPushButton** add_button, QVBoxLayout** body) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(OBJECT_CARD);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout();
    auto* label = new QLabel(title, frame);
    label->setObjectName(OBJECT_SECTION_TITLE);
    header->addWidget(label);
    header->addStretch(1);
    *add_button = new QPushButton(QStringLiteral("+ Añadir"), frame);
    header->addWidget(*add_button);
    layout->addLayout(header);
    *body = layout;
    return frame;
}

std::optional<Id> selected_id(const QTableWidget* table) {
    const int row = table->currentRow();
    // The current row alone is not enough: Qt can keep a current cell after the selection is
    // cleared, and an action would then hit a row that is not highlighted. selectedRows() counts
    // only rows selected across all columns.
    if (row < 0 || table->selectionModel()->selectedRows().isEmpty()) {
        return std::nullopt;
    }
    const QTableWidgetItem* item = table->item(row, 0);
    if (item == nullptr) {
        return std::nullopt;
    }
    return item->data(RECORD_ID_ROLE).toLongLong();
}

// The row must already exist, so callers set the row count first. The table takes ownership of the
// items.
void fill_row(QTableWidget* table, int row, Id id, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Only the first cell carries the id, which is where selected_id() and reselect() look for
        // it.
        if (c == 0) {
            item->setData(RECORD_ID_ROLE, id_data(id));
        }
        table->setItem(row, c, item);
    }
}

// Searches by id and not by row number, because a reload can move a record: one that was in row 2
// may now be in row 5. With no id or no matching row it selects nothing.
void reselect(QTableWidget* table, std::optional<Id> id) {
    if (!id) {
        return;
    }
    // Restoring a selection is not a user action, so the table's own signals are held back.
    const QSignalBlocker blocker(table);
    for (int row = 0; row < table->rowCount(); ++row) {
        // Reads the item without a null test, which holds as long as fill_row() has filled the
        // first column of every row.
        if (table->item(row, 0)->data(RECORD_ID_ROLE).toLongLong() == *id) {
            table->selectRow(row);
            return;
        }
    }
}

}  // namespace

// Builds both cards, then applies the user's rights to the add and edit buttons, then connects
// them. The tables stay empty here; the first load comes with the polish event or an earlier
// refresh().
CatalogsPage::CatalogsPage(AuthorizedServices services, QWidget* parent)
    : Page(parent), services_(std::move(services)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);

    QVBoxLayout* categories_body = nullptr;
    QFrame* categories_card =
        card(this, QStringLiteral("Categorías"), &add_category_button_, &categories_body);
    categories_table_ = new QTableWidget(0, 3, categories_card);
    categories_table_->setHorizontalHeaderLabels(
        {QStringLiteral("Nombre"), QStringLiteral("Descripción"), QStringLiteral("Estado")});
    apply_table_defaults(*categories_table_);
    // Only the state column holds words supplied by the program; name and description are the
    // user's own text and keep the default delegate.
    categories_table_->setItemDelegateForColumn(2, new ProgramTextDelegate(categories_table_));
    categories_body->addWidget(categories_table_, 1);
    auto* category_actions = new QHBoxLayout();
    edit_category_button_ = new QPushButton(QStringLiteral("Editar categoría"), categories_card);
    category_materials_button_ = new QPushButton(QStringLiteral("Ver artículos"), categories_card);
    category_actions->addWidget(edit_category_button_);
    category_actions->addWidget(category_materials_button_);
    category_actions->addStretch(1);
    categories_body->addLayout(category_actions);
    layout->addWidget(categories_card, 1);

    QVBoxLayout* units_body = nullptr;
    QFrame* units_card = card(this, QStringLiteral("Unidades"), &add_unit_button_, &units_body);
    units_table_ = new QTableWidget(0, 4, units_card);
    units_table_->setHorizontalHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Símbolo"),
                                             QStringLiteral("Decimales"), QStringLiteral("Estado")});
    apply_table_defaults(*units_table_);
    // One delegate serves both columns. A view does not take ownership of its delegates, so the
    // table is given as the parent to have it deleted along with it.
    auto* program_text = new ProgramTextDelegate(units_table_);
    units_table_->setItemDelegateForColumn(2, program_text);
    units_table_->setItemDelegateForColumn(3, program_text);
    units_body->addWidget(units_table_, 1);
    auto* unit_actions = new QHBoxLayout();
    edit_unit_button_ = new QPushButton(QStringLiteral("Editar unidad"), units_card);
    unit_actions->addWidget(edit_unit_button_);
    unit_actions->addStretch(1);
    units_body->addLayout(unit_actions);
    layout->addWidget(units_card, 1);

    offer_if_allowed(add_category_button_, services_, SERVICE_CATALOG, "create_category");
    offer_if_allowed(edit_category_button_, services_, SERVICE_CATALOG, "update_category");
    offer_if_allowed(add_unit_button_, services_, SERVICE_CATALOG, "create_unit");
    offer_if_allowed(edit_unit_button_, services_, SERVICE_CATALOG, "update_unit");

    connect(add_category_button_, &QPushButton::clicked, this, &CatalogsPage::new_category);
    connect(edit_category_button_, &QPushButton::clicked, this, &CatalogsPage::edit_category);
    connect(category_materials_button_, &QPushButton::clicked, this, &CatalogsPage::view_category_materials);
    // The lambda drops the row and column of the signal; editing works from the selection, as it
    // does from the button.
    connect(categories_table_, &QTableWidget::cellDoubleClicked, this, [this] { edit_category(); });
    connect(add_unit_button_, &QPushButton::clicked, this, &CatalogsPage::new_unit);
    connect(edit_unit_button_, &QPushButton::clicked, this, &CatalogsPage::edit_unit);
    connect(units_table_, &QTableWidget::cellDoubleClicked, this, [this] { edit_unit(); });
}

bool CatalogsPage::event(QEvent* event) {
    // Filled once before the first show, so that the columns are first sized to real contents. A
    // failure here stays silent: the refresh that follows the show reports it.
    if (event->type() == QEvent::Polish && !loaded_) {
        load(false);
    }
    // The event is always passed on, since the base class still has its own handling to do.
    return Page::event(event);
}

void CatalogsPage::refresh() {
    load(true);
}

// Reloads both tables and returns false if either list could not be read. `report` decides whether
// the error is shown.
bool CatalogsPage::load(bool report) {
    // Both lists are read into locals first, so a failure in the second leaves the members and the
    // tables as they were, not half replaced.
    std::vector<Category> categories;
    std::vector<Unit> units;
    if (!report_errors(this, {.shown = report}, [&] {
            categories = services_.catalog->list_categories(true);
            units = services_.catalog->list_units(true);
        })) {
        return false;
    }
    loaded_ = true;
    // The selection survives a reload while the record is still listed.
    const std::optional<Id> category_id = selected_category_id();
    const std::optional<Id> unit_id = selected_unit_id();
    categories_ = std::move(categories);
    units_ = std::move(units);

    {
        // Keeps the table from emitting signals for each cell while the rows are half filled. The
        // inner scope ends the block before the selection is restored.
        const QSignalBlocker blocker(categories_table_);
        categories_table_->clearContents();
        categories_table_->setRowCount(static_cast<int>(categories_.size()));
        for (int r = 0; r < static_cast<int>(categories_.size()); ++r) {
            const Category& category = categories_[static_cast<size_t>(r)];
            // The path is preferred over the bare name and the name is the fallback when the path
            // is empty. The cell order must match the header labels and the delegate column set in
            // the constructor.
            fill_row(categories_table_, r, category.id,
                     {category.path.isEmpty() ? category.name : category.path, category.description,
                      status_text(category.active)});
        }
    }
    {
        const QSignalBlocker blocker(units_table_);
        units_table_->clearContents();
        units_table_->setRowCount(static_cast<int>(units_.size()));
        for (int r = 0; r < static_cast<int>(units_.size()); ++r) {
            const Unit& unit = units_[static_cast<size_t>(r)];
            // The yes/no and state texts land in columns 2 and 3, the two that carry the program
            // text delegate.
            fill_row(
                units_table_, r, unit.id,
                {unit.name, unit.symbol, unit.allow_decimals ? QStringLiteral("Sí") : QStringLiteral("No"),
                 status_text(unit.active)});
        }
    }
    // Runs once the rows are filled, because it looks for the ids in the new items.
    reselect(categories_table_, category_id);
    reselect(units_table_, unit_id);
    return true;
}

std::optional<Id> CatalogsPage::selected_category_id() const {
    return selected_id(categories_table_);
}

std::optional<Id> CatalogsPage::selected_unit_id() const {
    return selected_id(units_table_);
}

void CatalogsPage::open_category_manager(std::optional<Id> initial_id) {
    CategoryManagerDialog dialog(services_, initial_id, this);
    // Runs while the dialog is still open, so the table behind it follows each change. The page
    // reloads before it emits changed(), so listeners find it already up to date.
    connect(&dialog, &RecordEditorDialog::changed, this, [this] {
        refresh();
        emit changed();
    });
    // Blocks until the dialog closes, which is why the dialog can live on the stack.
    dialog.exec();
    // A last reload on closing, whether or not anything changed; it does not emit changed().
    refresh();
}

// Same sequence as open_category_manager(). load() reads both lists, so the categories are
// reloaded here too.
void CatalogsPage::open_unit_manager(std::optional<Id> initial_id) {
    UnitManagerDialog dialog(services_, initial_id, this);
    connect(&dialog, &RecordEditorDialog::changed, this, [this] {
        refresh();
        emit changed();
    });
    dialog.exec();
    refresh();
}

void CatalogsPage::new_category() {
    // No id means the manager opens without a record chosen by this page.
    open_category_manager(std::nullopt);
}

void CatalogsPage::edit_category() {
    // Does nothing without a selected row, so the button can be pressed on an empty table.
    if (const std::optional<Id> id = selected_category_id()) {
        open_category_manager(id);
    }
}

void CatalogsPage::view_category_materials() {
    if (const std::optional<Id> id = selected_category_id()) {
        // The page only announces the wish with the category id; showing the articles is left to
        // whoever is connected.
        emit request_materials_for_category(*id);
    }
}

void CatalogsPage::new_unit() {
    open_unit_manager(std::nullopt);
}

void CatalogsPage::edit_unit() {
    if (const std::optional<Id> id = selected_unit_id()) {
        open_unit_manager(id);
    }
}

}  // namespace almacenario
