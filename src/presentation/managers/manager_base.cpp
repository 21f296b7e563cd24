/*
 * Runs a modal dialog that edits records beside their searchable list, leaving loading, storage
 * and the specific fields to virtual methods. The refresh() method loads the rows, filters them,
 * rebuilds the tree or table and the parent combo, then restores the selection. Picking an entry
 * loads it into the form, while saving or deleting goes through the subclass and back into
 * refresh(). Unsaved edits are detected by comparing the form with a snapshot, so whatever fills
 * the form must end by taking one. Programmatic list changes block signals, because a selection
 * signal would reload the form.
 */
#include "presentation/managers/manager_base.h"

#include "domain/text_folding.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <unordered_map>

namespace almacenario {
namespace {

// The record id is stored under this role on column 0 only, so code holding another cell must
// first go back to that column.
constexpr int ID_ROLE = Qt::UserRole;

QPushButton* make_button(const QString& text, QWidget* parent, QLayout* layout) {
    auto* button = new QPushButton(text, parent);
    // Enter in a field must not trigger a save or a close.
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

}  // namespace

void apply_table_defaults(QTableWidget* table) {
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(false);
}

// Only builds and connects the shared widgets. The record methods are pure virtual and the
// subclass part does not exist yet, so the first load waits for finish_setup(), called once the
// subclass has its fields.
ManagerBase::ManagerBase(ManagerConfig config, QWidget* parent)
    : QDialog(parent), config_(std::move(config)) {
    setWindowTitle(config_.window_title);
    setModal(true);
    resize(config_.initial_size);

    auto* layout = new QVBoxLayout(this);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_, 1);

    auto* left = new QWidget(splitter_);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 8, 0);
    search_ = new QLineEdit(left);
    search_->setPlaceholderText(config_.search_placeholder);
    search_->setClearButtonEnabled(true);
    left_layout->addWidget(search_);
    if (config_.hierarchical) {
        auto* buttons = new QHBoxLayout();
        new_root_button_ = make_button(QStringLiteral("Nueva raíz"), left, buttons);
        add_inside_button_ = make_button(QStringLiteral("Añadir dentro"), left, buttons);
        buttons->addStretch(1);
        left_layout->addLayout(buttons);
    }
    if (config_.inactive_check) {
        inactive_ = new QCheckBox(QStringLiteral("Mostrar inactivos"), left);
        left_layout->addWidget(inactive_);
    }
    // One of tree_ and table_ is created and the other stays null. Later methods test tree_ to
    // choose their branch, so this choice must hold for the dialog's lifetime.
    if (config_.hierarchical) {
        tree_ = new QTreeWidget(left);
        tree_->setHeaderLabels(config_.columns);
        tree_->setAlternatingRowColors(true);
        tree_->setSelectionMode(QAbstractItemView::SingleSelection);
        left_layout->addWidget(tree_, 1);
        connect(tree_, &QTreeWidget::itemSelectionChanged, this, &ManagerBase::selection_changed);
    } else {
        table_ = new QTableWidget(0, static_cast<int>(config_.columns.size()), left);
        table_->setHorizontalHeaderLabels(config_.columns);
        apply_table_defaults(table_);
        left_layout->addWidget(table_, 1);
        connect(table_, &QTableWidget::itemSelectionChanged, this, &ManagerBase::selection_changed);
    }

    auto* right = new QWidget(splitter_);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(8, 0, 0, 0);
    auto* title = new QLabel(config_.form_title, right);
    title->setObjectName(OBJECT_SECTION_TITLE);
    right_layout->addWidget(title);
    form_ = new QFormLayout();
    right_layout->addLayout(form_);
    extra_ = new QVBoxLayout();
    extra_->setContentsMargins(0, 0, 0, 0);
    right_layout->addLayout(extra_, 1);
    auto* actions = new QHBoxLayout();
    new_button_ = make_button(QStringLiteral("Nuevo"), right, actions);
    copy_button_ = make_button(QStringLiteral("Copiar"), right, actions);
    cancel_button_ = make_button(QStringLiteral("Cancelar"), right, actions);
    actions->addStretch(1);
    delete_button_ = make_button(QStringLiteral("Eliminar"), right, actions);
    save_and_new_button_ = make_button(QStringLiteral("Guardar y nuevo"), right, actions);
    save_button_ = make_button(QStringLiteral("Guardar"), right, actions);
    save_button_->setObjectName(OBJECT_PRIMARY_BUTTON);
    close_button_ = make_button(QStringLiteral("Cerrar"), right, actions);
    right_layout->addLayout(actions);

    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes(config_.splitter_sizes);

    // The combo gets a parent widget but no form row here; parent_combo() gives a subclass access
    // to it for placement.
    if (config_.hierarchical) {
        parent_ = new QComboBox(right);
        connect(new_root_button_, &QPushButton::clicked, this, &ManagerBase::new_root);
        connect(add_inside_button_, &QPushButton::clicked, this, &ManagerBase::add_inside);
    }
    // Stays outside the layout until finish_setup(), so that the rows a subclass adds come before
    // it.
    active_ = new QCheckBox(QStringLiteral("Activa"), right);

    // The lambda drops the signal's text argument, so refresh() runs without a requested id and
    // leaves the record in the form alone while the user types.
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    if (inactive_ != nullptr) {
        connect(inactive_, &QCheckBox::toggled, this, [this] { refresh(); });
    }
    connect(new_button_, &QPushButton::clicked, this, &ManagerBase::new_record);
    connect(copy_button_, &QPushButton::clicked, this, &ManagerBase::copy_selected);
    connect(cancel_button_, &QPushButton::clicked, this, &ManagerBase::cancel_edit);
    connect(delete_button_, &QPushButton::clicked, this, &ManagerBase::delete_selected);
    connect(save_and_new_button_, &QPushButton::clicked, this, &ManagerBase::save_and_new);
    connect(save_button_, &QPushButton::clicked, this, &ManagerBase::save_and_close);
    connect(close_button_, &QPushButton::clicked, this, &QWidget::close);
}

// Must run after the subclass has built its fields, since both paths below call its virtual
// methods. An initial id that was not loaded leaves current_id_ empty, and the dialog then starts
// on a new record.
void ManagerBase::finish_setup(std::optional<Id> initial_id, std::optional<Id> default_parent_id) {
    form_->addRow(QString(), active_);
    if (extra_->count() == 0) {
        extra_->addStretch(1);  // keeps the form at the top and the actions at the bottom
    }
    refresh(initial_id);
    if (!current_id_) {
        reset_form(ParentMode::given, default_parent_id);
    }
}

// The pointer goes into rows_ and becomes invalid when refresh() replaces that vector, so callers
// copy what they need before anything that may reload. Rows hidden by the search are found too.
const ManagerRow* ManagerBase::row(Id id) const {
    for (const ManagerRow& entry : rows_) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<Id> ManagerBase::listed_ids() const {
    std::vector<Id> ids;
    if (tree_ != nullptr) {
        for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
            ids.push_back((*it)->data(0, ID_ROLE).toLongLong());
        }
    } else {
        for (int r = 0; r < table_->rowCount(); ++r) {
            ids.push_back(table_->item(r, 0)->data(ID_ROLE).toLongLong());
        }
    }
    return ids;
}

void ManagerBase::refresh(std::optional<Id> select_id) {
    std::vector<ManagerRow> loaded;
    // Loading into a local vector keeps the old rows, list and form intact when the service
    // throws.
    if (!report_errors(this, [&] { loaded = load_rows(inactive_ != nullptr && inactive_->isChecked()); })) {
        return;
    }
    // Has to be read before the parent combo is rebuilt: a chosen parent that is no longer loaded
    // falls back to the root entry, which alters the form state without any user edit.
    const bool was_clean = !has_unsaved_changes();
    rows_ = std::move(loaded);

    const QString needle = fold_case(search_->text().trimmed());
    std::unordered_set<Id> shown_ids;
    for (const ManagerRow& entry : rows_) {
        bool matches = needle.isEmpty();
        for (qsizetype i = 0; !matches && i < entry.search_fields.size(); ++i) {
            matches = fold_case(entry.search_fields[i]).contains(needle);
        }
        if (matches) {
            shown_ids.insert(entry.id);
        }
    }
    if (config_.hierarchical && !needle.isEmpty()) {
        // Every ancestor of a match is shown too, so that matches stay in their place in the tree.
        std::unordered_map<Id, const ManagerRow*> by_id;
        for (const ManagerRow& entry : rows_) {
            by_id[entry.id] = &entry;
        }
        // Repeats until a pass adds nothing, since a parent may precede its child in rows_. With
        // rows 1, 2 (under 1) and 3 (under 2) and a match on 3, the first pass adds 2, the second
        // adds 1 and the third ends the loop. An id is inserted once, so even a cycle of parents
        // would terminate.
        for (bool grew = true; grew;) {
            grew = false;
            for (const ManagerRow& entry : rows_) {
                if (shown_ids.count(entry.id) != 0 && entry.parent_id && by_id.count(*entry.parent_id) != 0 &&
                    shown_ids.insert(*entry.parent_id).second) {
                    grew = true;
                }
            }
        }
    }
    // Filtering rows_ again, rather than walking the unordered id set, preserves the order in
    // which the service returned the records.
    std::vector<ManagerRow> shown;
    for (const ManagerRow& entry : rows_) {
        if (shown_ids.count(entry.id) != 0) {
            shown.push_back(entry);
        }
    }
    rebuild_list(shown);
    if (parent_ != nullptr) {
        rebuild_parent_list(ParentMode::keep);
    }
    // A form that was clean stays clean, whatever the rebuilt combo now shows; a form with edits
    // keeps its old snapshot and still counts as changed.
    if (was_clean) {
        take_snapshot();
    }

    const std::optional<Id> target = select_id ? select_id : current_id_;
    if (!target) {
        return;
    }
    // A target filtered out by the search only loses its highlight. The form still holds it, and
    // an explicitly requested one is loaded below as long as it is in rows_.
    select_in_list(listed_.count(*target) != 0 ? target : std::nullopt);
    // A record asked for explicitly is loaded afresh; the record already in the form keeps its edits.
    if (select_id && row(*select_id) != nullptr) {
        load_into_form(*select_id);
    }
}

// Expects a parent before its children. A child whose parent has not been placed yet, or is not
// shown at all, becomes a top-level item, for example an active record under a hidden inactive
// one.
void ManagerBase::rebuild_list(const std::vector<ManagerRow>& shown) {
    listed_.clear();
    if (tree_ != nullptr) {
        // Clearing the tree drops the selection; the blocker keeps that from reaching
        // selection_changed().
        const QSignalBlocker blocker(tree_);
        tree_->clear();
        std::unordered_map<Id, QTreeWidgetItem*> items;
        for (const ManagerRow& entry : shown) {
            auto* item = new QTreeWidgetItem(entry.cells);
            item->setData(0, ID_ROLE, QVariant::fromValue<qlonglong>(entry.id));
            const auto parent = entry.parent_id ? items.find(*entry.parent_id) : items.end();
            if (parent != items.end()) {
                parent->second->addChild(item);
            } else {
                tree_->addTopLevelItem(item);
            }
            items[entry.id] = item;
            listed_.insert(entry.id);
        }
        tree_->expandAll();
        return;
    }
    const QSignalBlocker blocker(table_);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(shown.size()));
    for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
        const ManagerRow& entry = shown[static_cast<size_t>(r)];
        for (int c = 0; c < table_->columnCount() && c < entry.cells.size(); ++c) {
            auto* item = new QTableWidgetItem(entry.cells[c]);
            // Each row needs at least one cell, because listed_ids() and select_in_list() read the
            // id from the first item without testing for null.
            if (c == 0) {
                item->setData(ID_ROLE, QVariant::fromValue<qlonglong>(entry.id));
            }
            table_->setItem(r, c, item);
        }
        listed_.insert(entry.id);
    }
}

// Depends on current_id_ being set beforehand, because that record is left out so that it cannot
// be chosen as its own parent. The parent_id argument counts only in the given mode.
void ManagerBase::rebuild_parent_list(ParentMode mode, std::optional<Id> parent_id) {
    // Read before clear(), which would lose the choice that the keep mode restores.
    const std::optional<Id> previous = parent_choice();
    const QSignalBlocker blocker(parent_);
    parent_->clear();
    // Added without item data, which is how parent_choice() recognises the top level.
    parent_->addItem(config_.root_entry);
    for (const ManagerRow& entry : rows_) {
        if (current_id_ && entry.id == *current_id_) {
            continue;
        }
        QString label = entry.parent_label;
        if (!entry.active) {
            label += QStringLiteral(" (inactiva)");
        }
        parent_->addItem(label, QVariant::fromValue<qlonglong>(entry.id));
    }
    const std::optional<Id> wanted =
        mode == ParentMode::given ? parent_id : (mode == ParentMode::root ? std::nullopt : previous);
    // No wanted parent means entry 0, the root. A wanted id that is missing gives -1 from
    // findData() and ends up at 0 as well.
    const int index = wanted ? parent_->findData(QVariant::fromValue<qlonglong>(*wanted)) : 0;
    parent_->setCurrentIndex(index < 0 ? 0 : index);
}

std::optional<Id> ManagerBase::parent_choice() const {
    if (parent_ == nullptr) {
        return std::nullopt;
    }
    const QVariant data = parent_->currentData();
    if (!data.isValid()) {
        return std::nullopt;
    }
    return data.toLongLong();
}

// Moves the highlight without touching the form, as the blocked signals keep selection_changed()
// from running. This lets refresh() reselect a record whose edits are still in progress.
void ManagerBase::select_in_list(std::optional<Id> id) {
    if (tree_ != nullptr) {
        const QSignalBlocker blocker(tree_);
        tree_->clearSelection();
        if (!id) {
            tree_->setCurrentItem(nullptr);
            return;
        }
        for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
            if ((*it)->data(0, ID_ROLE).toLongLong() == *id) {
                tree_->setCurrentItem(*it);
                (*it)->setSelected(true);
                tree_->scrollToItem(*it);
                return;
            }
        }
        return;
    }
    const QSignalBlocker blocker(table_);
    table_->clearSelection();
    if (!id) {
        table_->setCurrentItem(nullptr);
        return;
    }
    for (int r = 0; r < table_->rowCount(); ++r) {
        if (table_->item(r, 0)->data(ID_ROLE).toLongLong() == *id) {
            table_->selectRow(r);
            table_->scrollToItem(table_->item(r, 0));
            return;
        }
    }
}

std::optional<Id> ManagerBase::selected_id() const {
    if (tree_ != nullptr) {
        const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
        if (selected.isEmpty()) {
            return std::nullopt;
        }
        return selected.first()->data(0, ID_ROLE).toLongLong();
    }
    // A selected row yields one item per filled column, so the first item is used only for its row
    // number and the id is read from column 0.
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    const QTableWidgetItem* first = table_->item(selected.first()->row(), 0);
    return first == nullptr ? std::nullopt : std::optional<Id>(first->data(ID_ROLE).toLongLong());
}

// An empty selection is ignored, so the form keeps its record when the highlight disappears.
void ManagerBase::selection_changed() {
    if (const std::optional<Id> id = selected_id()) {
        load_into_form(*id);
    }
}

void ManagerBase::load_into_form(Id id) {
    const ManagerRow* entry = row(id);
    if (entry == nullptr) {
        return;
    }
    // Copied out because entry points into rows_, and the virtual calls that follow are free to
    // trigger a reload.
    const std::optional<Id> parent_id = entry->parent_id;
    const bool active = entry->active;
    // Set before the parent combo is rebuilt, which uses it to exclude this record.
    current_id_ = id;
    fill_form(id);
    active_->setChecked(active);
    if (parent_ != nullptr) {
        rebuild_parent_list(ParentMode::given, parent_id);
    }
    form_loaded();
    // Comes last so that anything form_loaded() changes belongs to the reference state and not to
    // the user's edits.
    take_snapshot();
}

void ManagerBase::reset_form(ParentMode mode, std::optional<Id> parent_id) {
    // Cleared first, so that the parent combo offers every loaded record again, including the one
    // just edited.
    current_id_.reset();
    select_in_list(std::nullopt);
    clear_fields();
    active_->setChecked(true);
    if (parent_ != nullptr) {
        rebuild_parent_list(mode, parent_id);
    }
    form_loaded();
    name_field()->setFocus();
    take_snapshot();
}

// After viewing a record under parent 7, the new one starts under 7 as well, which suits entering
// siblings.
void ManagerBase::new_record() {
    reset_form(ParentMode::keep);
}

void ManagerBase::new_root() {
    reset_form(ParentMode::root);
}

void ManagerBase::add_inside() {
    const std::optional<Id> id = selected_id();
    if (!id) {
        QMessageBox::information(this, QStringLiteral("Almacenario"), config_.add_inside_message);
        return;
    }
    reset_form(ParentMode::given, id);
}

void ManagerBase::copy_selected() {
    // The id is taken before reset_form() clears the selection, and the parent is copied from the
    // row for the same call.
    const std::optional<Id> source_id = selected_id();
    const ManagerRow* source = source_id ? row(*source_id) : nullptr;
    if (source == nullptr) {
        return;
    }
    const std::optional<Id> parent_id = source->parent_id;
    // The empty new record is the reference for unsaved edits, so the prefilled copy counts as one.
    reset_form(ParentMode::given, parent_id);
    fill_copy(*source_id);
    // A copy starts active even when its source is inactive.
    active_->setChecked(true);
    name_field()->setFocus();
    name_field()->selectAll();
}

// An existing record is read again from the service and reloaded, which replaces the edits; a new
// one is simply emptied, keeping its parent choice.
void ManagerBase::cancel_edit() {
    if (current_id_) {
        refresh(current_id_);
    } else {
        reset_form(ParentMode::keep);
    }
}

bool ManagerBase::save() {
    const std::optional<Id> parent_id = parent_choice();
    const bool active = active_->isChecked();
    // Tells a refused creation, where nothing changed, from a creation whose follow-up update
    // failed. In the second case the record exists, so the handlers below announce it and reload
    // it although save() returns false.
    bool stored = false;
    Id saved_id = 0;
    try {
        if (current_id_) {
            saved_id = *current_id_;
            update_record(saved_id, parent_id, active);
        } else {
            saved_id = create_record(parent_id);
            // A location store may hand back an existing namesake instead of creating one; that record
            // is not to be changed here.
            const bool existed = row(saved_id) != nullptr;
            stored = true;
            // Set as soon as the record exists, so that saving again after a failed follow-up
            // updates it and does not create a second one.
            current_id_ = saved_id;
            if (!active && !existed) {
                // Creation always yields an active record; the unchecked box is applied right after.
                update_record(saved_id, parent_id, false);
            }
        }
    } catch (const std::exception& error) {
        show_error(this, error);
        if (stored) {
            emit changed();
            refresh(saved_id);
        }
        return false;
    } catch (...) {
        show_unknown_error(this);
        if (stored) {
            emit changed();
            refresh(saved_id);
        }
        return false;
    }
    emit changed();
    refresh(saved_id);
    // What the form shows is stored now, even when the saved record is not listed (an inactive one).
    take_snapshot();
    return true;
}

void ManagerBase::save_and_close() {
    if (save()) {
        // Closes through accept(), which does not pass through reject() and its question about
        // unsaved edits.
        accept();
    }
}

void ManagerBase::save_and_new() {
    // Read before save(), which reloads the form and rebuilds the combo, so a series of records
    // can be entered under the same parent.
    const std::optional<Id> parent_id = parent_choice();
    if (save()) {
        reset_form(ParentMode::given, parent_id);
    }
}

// Works on the highlighted record, not on current_id_, which may differ when the highlight has
// been cleared.
void ManagerBase::delete_selected() {
    const std::optional<Id> id = selected_id();
    const ManagerRow* entry = id ? row(*id) : nullptr;
    if (entry == nullptr) {
        return;
    }
    const QString label = config_.record_kind + QStringLiteral(" «") + entry->name + QStringLiteral("»");
    if (!confirm_structural_delete(this, label, config_.delete_details)) {
        return;
    }
    // Must be copied before the deletion and reload, as entry does not outlive the old rows_.
    const std::optional<Id> parent_id = entry->parent_id;
    if (!report_errors(this, [&] { delete_record(*id); })) {
        return;
    }
    emit changed();
    // Emptying the form before the reload clears current_id_, so refresh() does not look for the
    // deleted record; its keep mode then preserves the parent chosen here.
    reset_form(ParentMode::given, parent_id);
    refresh();
}

// Appends two entries to the subclass's values, so the result is never empty. The dash for no
// parent cannot be confused with a numeric id.
QStringList ManagerBase::form_state() const {
    QStringList state = field_state();
    const std::optional<Id> parent_id = parent_choice();
    state << (parent_id ? QString::number(*parent_id) : QStringLiteral("-"));
    state << (active_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    return state;
}

void ManagerBase::take_snapshot() {
    snapshot_ = form_state();
}

// An empty snapshot means none was taken yet and counts as unchanged. Values are compared, so
// typing a letter and removing it again leaves the form clean.
bool ManagerBase::has_unsaved_changes() const {
    return !snapshot_.isEmpty() && form_state() != snapshot_;
}

bool ManagerBase::ask_to_discard() {
    return QMessageBox::question(this, QStringLiteral("Almacenario"),
                                 QStringLiteral("Hay cambios sin guardar.\n\n¿Cerrar y descartarlos?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void ManagerBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A selection made before the list had its size was scrolled with no viewport to go by.
    QTimer::singleShot(0, this, [this] {
        if (tree_ != nullptr && tree_->currentItem() != nullptr) {
            tree_->scrollToTop();
            tree_->scrollToItem(tree_->currentItem());
        } else if (table_ != nullptr && table_->currentItem() != nullptr) {
            table_->scrollToTop();
            table_->scrollToItem(table_->currentItem());
        }
    });
}

// Escape, the window's close control and the close button all arrive here, since QDialog turns a
// close into reject(). Returning early keeps the dialog open.
void ManagerBase::reject() {
    if (has_unsaved_changes() && !ask_to_discard()) {
        return;
    }
    QDialog::reject();
}

}  // namespace almacenario
