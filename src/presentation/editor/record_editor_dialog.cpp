/*
 * Runs a modal window that pairs a list or tree of records with a RecordForm for editing one of
 * them. Rows flow from reload_ into a source model and through proxy_ to the view; picking a row
 * calls load_record(), which fills the form and sets current_id_. Edits are found by comparing the
 * form's state with clean_state_, and changing row, searching or closing asks before losing them.
 * While selecting_ is set, the list and filter handlers ignore signals the window causes itself.
 * list_records() or list_model_records() has to supply the source before open_on() fills the
 * window.
 */
#include "presentation/editor/record_editor_dialog.h"

#include "domain/repositories.h"
#include "domain/text_folding.h"
#include "presentation/editor/record_form.h"
#include "presentation/formatting.h"
#include "presentation/models/record_ids.h"
#include "presentation/theme/theme.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");

// Save and Apply share one text although they differ: trigger() closes the window after Save and
// keeps it open after Apply.
QString standard_text(EditorAction action) {
    switch (action) {
        case EditorAction::New:
            return QStringLiteral("Nuevo");
        case EditorAction::Copy:
            return QStringLiteral("Copiar");
        case EditorAction::Cancel:
            return QStringLiteral("Cancelar");
        case EditorAction::Delete:
            return QStringLiteral("Eliminar");
        case EditorAction::SaveAndNew:
            return QStringLiteral("Guardar y nuevo");
        case EditorAction::Save:
        case EditorAction::Apply:
            return QStringLiteral("Guardar");
        case EditorAction::Close:
            return QStringLiteral("Cerrar");
    }
    return {};
}

// Walks depth first, so a parent's id precedes those of its children: row 4 with child 9, followed
// by row 6, gives 4, 9, 6. A row without an id is left out, but its children are still visited.
void collect_ids(const QAbstractItemModel& model, const QModelIndex& parent, std::vector<Id>& ids) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (const std::optional<Id> id = id_of(index.data(RECORD_ID_ROLE))) {
            ids.push_back(*id);
        }
        collect_ids(model, index, ids);
    }
}

}  // namespace

// The form must not be null; build_form_panel() reparents it, so Qt deletes it with the window.
// proxy_ is created before the panels because build_list_panel() gives it to the view, while its
// source model arrives later.
RecordEditorDialog::RecordEditorDialog(RecordEditorOptions options, RecordForm* form, QWidget* parent)
    : QDialog(parent), options_(std::move(options)), form_(form) {
    setWindowTitle(options_.window_title);
    setModal(true);
    if (options_.initial_size.isValid()) {
        resize(options_.initial_size);
    }

    proxy_ = new QSortFilterProxyModel(this);
    // Ancestors of a match stay listed, so that a match keeps its place in a tree.
    proxy_->setRecursiveFilteringEnabled(true);
    proxy_->setFilterRole(RecordListModel::SEARCH_ROLE);
    proxy_->setFilterKeyColumn(0);
    // The search texts are case-folded, and so is the needle.
    proxy_->setFilterCaseSensitivity(Qt::CaseSensitive);

    auto* layout = new QVBoxLayout(this);
    if (options_.margins) {
        layout->setContentsMargins(*options_.margins);
    }
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(build_list_panel());
    splitter_->addWidget(build_form_panel());
    // On a resize the extra width goes to the form and the list keeps its own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    if (!options_.splitter_sizes.isEmpty()) {
        splitter_->setSizes(options_.splitter_sizes);
    }
    layout->addWidget(splitter_, 1);
    if (options_.close_box) {
        auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
        box->button(QDialogButtonBox::Close)->setIcon(QIcon());  // no other button of the window has one
        // Goes through the overridden reject(), so closing here asks about unsaved changes as
        // well.
        connect(box, &QDialogButtonBox::rejected, this, &RecordEditorDialog::reject);
        layout->addWidget(box);
    }
}

RecordEditorDialog::~RecordEditorDialog() = default;

// search_, search_timer_ and inactive_ stay null when their option is off, which is why reload()
// and apply_search() test them first.
QWidget* RecordEditorDialog::build_list_panel() {
    list_panel_ = new QWidget(this);
    auto* layout = new QVBoxLayout(list_panel_);
    layout->setContentsMargins(0, 0, 8, 0);
    if (!options_.list_title.isEmpty()) {
        auto* title = new QLabel(options_.list_title, list_panel_);
        title->setObjectName(OBJECT_SECTION_TITLE);
        layout->addWidget(title);
    }
    if (options_.searchable) {
        search_ = new QLineEdit(list_panel_);
        search_->setPlaceholderText(options_.search_placeholder);
        search_->setMaxLength(SEARCH_TEXT_MAX);
        search_->setClearButtonEnabled(true);
        connect(search_, &QLineEdit::textChanged, this, &RecordEditorDialog::on_search_changed);
        layout->addWidget(search_);
        search_timer_ = new QTimer(this);
        search_timer_->setSingleShot(true);
        search_timer_->setInterval(options_.search_delay_ms);
        connect(search_timer_, &QTimer::timeout, this, &RecordEditorDialog::apply_search);
    }
    list_tools_ = new QVBoxLayout();
    list_tools_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(list_tools_);
    if (!options_.inactive_text.isEmpty()) {
        inactive_ = new QCheckBox(options_.inactive_text, list_panel_);
        connect(inactive_, &QCheckBox::toggled, this, &RecordEditorDialog::on_inactive_toggled);
        list_tools_->addWidget(inactive_);
    }

    if (options_.tree) {
        auto* tree = new QTreeView(list_panel_);
        tree->setAlternatingRowColors(true);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setHeaderHidden(!options_.show_header);
        view_ = tree;
    } else {
        auto* table = new QTableView(list_panel_);
        apply_table_defaults(*table);
        table->horizontalHeader()->setVisible(options_.show_header);
        if (!options_.show_header) {
            table->horizontalHeader()->setStretchLastSection(true);
        }
        view_ = table;
    }
    view_->setModel(proxy_);
    // Connected after setModel(), which gives the view a new selection model. The view keeps
    // proxy_ from then on, so a source model set later on the proxy does not break this
    // connection.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RecordEditorDialog::on_selection_changed);
    connect(view_, &QAbstractItemView::doubleClicked, this, &RecordEditorDialog::on_row_activated);
    layout->addWidget(view_, 1);
    if (!options_.list_footer.empty()) {
        layout->addLayout(build_button_row(options_.list_footer, list_panel_));
    }
    return list_panel_;
}

QWidget* RecordEditorDialog::build_form_panel() {
    form_panel_ = new QWidget(this);
    auto* layout = new QVBoxLayout(form_panel_);
    layout->setContentsMargins(8, 0, 0, 0);
    if (!options_.form_title.isEmpty()) {
        auto* title = new QLabel(options_.form_title, form_panel_);
        title->setObjectName(OBJECT_SECTION_TITLE);
        layout->addWidget(title);
    }
    form_->setParent(form_panel_);
    layout->addWidget(form_, 1);
    QHBoxLayout* actions = build_button_row(options_.actions, form_panel_);
    // A negative spacing leaves the one the style provides.
    if (options_.action_spacing >= 0) {
        actions->setSpacing(options_.action_spacing);
    }
    if (options_.shrinking_actions) {
        for (int i = 0; i < actions->count(); ++i) {
            if (QWidget* shown = actions->itemAt(i)->widget()) {
                shown->setMinimumWidth(0);
                // Ignored lets the layout make a button narrower than its text asks for, so a long
                // row does not force the panel wide.
                shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            }
        }
    }
    layout->addLayout(actions);
    return form_panel_;
}

// An entry with neither action nor text becomes a stretch. One with an action runs trigger() and
// may override the standard text; one with text alone runs its own function. Buttons are also
// recorded in buttons_, and those with an action in standard_buttons_, for the two button()
// lookups.
QHBoxLayout* RecordEditorDialog::build_button_row(const std::vector<ActionButton>& entries, QWidget* parent) {
    auto* row = new QHBoxLayout();
    for (const ActionButton& entry : entries) {
        if (!entry.action && entry.text.isEmpty()) {
            // A stretch of 0 would not claim spare space ahead of its neighbours, so the factor is
            // raised to at least 1.
            row->addStretch(std::max(entry.stretch, 1));
            continue;
        }
        const QString text = entry.text.isEmpty() ? standard_text(*entry.action) : entry.text;
        auto* button = new QPushButton(text, parent);
        // Enter in a field must not trigger a save or a close.
        button->setAutoDefault(false);
        row->addWidget(button, entry.stretch);
        buttons_.emplace_back(text, button);
        if (entry.action) {
            // Copied so that the lambda captures the value; the entry is just a reference into the
            // options.
            const EditorAction action = *entry.action;
            standard_buttons_.emplace_back(action, button);
            if (action == EditorAction::Save || action == EditorAction::Apply) {
                button->setObjectName(OBJECT_PRIMARY_BUTTON);
            }
            connect(button, &QPushButton::clicked, this, [this, action] { trigger(action); });
        } else if (entry.run) {
            connect(button, &QPushButton::clicked, this, entry.run);
        }
    }
    return row;
}

// The model is created on the first call and reused later, when a further call merely replaces the
// function that supplies the rows. A non-null records_ also tells reload() to filter through the
// proxy.
void RecordEditorDialog::list_records(std::function<std::vector<RecordRow>(const RecordQuery&)> list) {
    if (records_ == nullptr) {
        records_ = new RecordListModel(options_.columns, this);
        proxy_->setSourceModel(records_);
    }
    reload_ = [this, list = std::move(list)](const RecordQuery& query) { records_->set_rows(list(query)); };
}

// For a model the caller fills itself. The proxy filter is not set on this path while records_ is
// null, so the reload function has to apply query.search on its own.
void RecordEditorDialog::list_model_records(QAbstractItemModel* model,
                                            std::function<void(const RecordQuery&)> reload) {
    proxy_->setSourceModel(model);
    reload_ = std::move(reload);
}

// Without a remove function delete_selected() does nothing; without a confirm function it deletes
// with no question.
void RecordEditorDialog::delete_records(std::function<bool(Id)> confirm, std::function<void(Id)> remove) {
    confirm_delete_ = std::move(confirm);
    remove_ = std::move(remove);
}

void RecordEditorDialog::open_on(std::optional<Id> initial_id, const std::function<void()>& prepare_new) {
    // Loads the record when it is listed, because reload() finds it as its target.
    refresh(initial_id);
    if (initial_id && current_id_ != initial_id) {
        // Not listed (an inactive record, say): the form may still know it.
        load_record(*initial_id);
    }
    // Still empty when no id was given or the record could not be loaded, so the window opens on a
    // blank form.
    if (!current_id_) {
        start_new(prepare_new);
    }
}

// ---- list ----

bool RecordEditorDialog::refresh(std::optional<Id> select_id) {
    // Keeps unsaved edits: the list is rebuilt around the form, which is not reloaded while it
    // holds changes to the current record.
    return reload(select_id, true);
}

// Rebuilds the list for the current search, then selects and perhaps loads a target: select_id,
// else the current record. With keep_edits a target is loaded if it is listed and is not the
// current record with unsaved changes. Without it the target is loaded even when unlisted, which
// is how save() and cancel_edit() put stored values back. Returns false when there is no source or
// it failed.
bool RecordEditorDialog::reload(std::optional<Id> select_id, bool keep_edits) {
    // Must be read before reload_ runs, since rebuilding choice lists can alter the form's state
    // and make a clean form look edited.
    const bool was_clean = !has_unsaved_changes();
    const RecordQuery query{.search = search_ != nullptr ? search_->text() : QString(),
                            .include_inactive = inactive_ != nullptr && inactive_->isChecked()};
    // Replacing the rows can change the selection, and without this flag on_selection_changed()
    // would take that for a click by the user.
    selecting_ = true;
    const bool listed = reload_ && report_errors(this, options_.errors, [&] { reload_(query); });
    if (listed && records_ != nullptr) {
        // A fixed string, so characters such as "*" or "." in the search are matched literally.
        // Folding and trimming make " ABC " find the same rows as "abc".
        proxy_->setFilterFixedString(fold_case(query.search.trimmed()));
    }
    if (auto* tree = qobject_cast<QTreeView*>(view_)) {
        tree->expandAll();
    }
    selecting_ = false;
    if (!listed) {
        return false;
    }
    // Stored after a successful listing only, so that a refused discard can put back the search
    // and check box that match the rows on screen.
    applied_search_ = query.search;
    applied_inactive_ = query.include_inactive;
    if (was_clean && clean_state_) {
        // Rebuilt choice lists may have moved the form; it still shows what is stored.
        take_clean_state();
    }

    const std::optional<Id> target = select_id ? select_id : current_id_;
    const bool target_listed = target && index_of(*target).isValid();
    select_in_list(target_listed ? target : std::nullopt);
    if (target && (target_listed || !keep_edits) &&
        !(keep_edits && target == current_id_ && has_unsaved_changes())) {
        load_record(*target);
    }
    update_actions();
    return true;
}

void RecordEditorDialog::apply_search() {
    // Stops a pending delayed search, which would otherwise list the records a second time after a
    // direct call.
    if (search_timer_ != nullptr) {
        search_timer_->stop();
    }
    refresh();
}

// Reads the proxy, so rows hidden by the filter are not included.
std::vector<Id> RecordEditorDialog::listed_ids() const {
    std::vector<Id> ids;
    collect_ids(*proxy_, QModelIndex(), ids);
    return ids;
}

QModelIndex RecordEditorDialog::index_of(Id id) const {
    // match() needs a valid start index, and an empty model has none. Starting at the first
    // top-level row and searching recursively covers the nested rows of a tree as well.
    if (proxy_->rowCount() == 0) {
        return {};
    }
    const QModelIndexList found = proxy_->match(proxy_->index(0, 0), RECORD_ID_ROLE, id_data(id), 1,
                                                Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

std::optional<Id> RecordEditorDialog::selected_id() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows(0);
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return id_of(rows.first().data(RECORD_ID_ROLE));
}

void RecordEditorDialog::select_in_list(std::optional<Id> id) {
    selecting_ = true;
    QItemSelectionModel* selection = view_->selectionModel();
    const QModelIndex index = id ? index_of(*id) : QModelIndex();
    if (index.isValid()) {
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(index);
    } else {
        // Clearing the selection leaves the current index in place, so it is reset separately;
        // showEvent() would otherwise scroll to a row that is no longer selected.
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    selecting_ = false;
    update_actions();
}

void RecordEditorDialog::on_selection_changed() {
    if (selecting_) {
        return;
    }
    const std::optional<Id> selected = selected_id();
    // An emptied selection or a return to the form's own row loads nothing, so edits survive both.
    if (!selected || selected == current_id_) {
        update_actions();
        return;
    }
    if (!confirm_discard()) {
        // The view has already moved to the new row; this takes it back to the record the form
        // still shows.
        select_in_list(current_id_);
        return;
    }
    load_record(*selected);
}

void RecordEditorDialog::on_row_activated(const QModelIndex& index) {
    // Another row is loaded by the selection change; the form's own row shows its stored values again.
    const std::optional<Id> id = id_of(index.siblingAtColumn(0).data(RECORD_ID_ROLE));
    // Double-clicking the form's own row changes no selection, so the reload has to be done here,
    // after the same question.
    if (id && id == current_id_ && has_unsaved_changes() && confirm_discard()) {
        load_record(*id);
    }
}

void RecordEditorDialog::on_search_changed() {
    if (selecting_) {
        return;
    }
    if (has_unsaved_changes()) {
        if (!confirm_discard()) {
            // setText() emits textChanged and would enter this handler again, hence the guard. The
            // restored text is the one the listed rows were found with.
            selecting_ = true;
            search_->setText(applied_search_);
            selecting_ = false;
            return;
        }
        // Makes the form clean at once, so the question is not repeated: typing "abc" over an
        // edited record asks at "a", and "b" and "c" then pass without asking.
        discard_edits();
    }
    if (options_.search_delay_ms > 0) {
        // Restarts the single-shot timer, so a quick run of keystrokes leads to one search, after
        // the last of them.
        search_timer_->start();
    } else {
        apply_search();
    }
}

void RecordEditorDialog::on_inactive_toggled() {
    if (selecting_) {
        return;
    }
    if (has_unsaved_changes()) {
        if (!confirm_discard()) {
            selecting_ = true;
            // Put back under the guard, as toggled would otherwise call this handler again and ask
            // a second time.
            inactive_->setChecked(applied_inactive_);
            selecting_ = false;
            return;
        }
        discard_edits();
    }
    refresh();
}

// ---- form ----

bool RecordEditorDialog::load_record(Id id) {
    // Returns false if the form throws or does not know the id; current_id_ and the clean state
    // then stay as they were. An exception is shown, an unknown id is not.
    bool known = false;
    if (!report_errors(this, options_.errors, [&] { known = form_->load(id); }) || !known) {
        return false;
    }
    current_id_ = id;
    unsaved_copy_ = false;
    // Taken after the form is filled, since this snapshot is what later edits are compared with.
    take_clean_state();
    update_actions();
    emit current_changed();
    return true;
}

// Does not ask about unsaved changes: callers have to confirm first, as new_record() does, or have
// nothing left to lose, as after a save. An empty current_id_ marks the form as a record not
// stored yet.
void RecordEditorDialog::start_new(const std::function<void()>& prepare) {
    current_id_.reset();
    unsaved_copy_ = false;
    select_in_list(std::nullopt);
    report_errors(this, options_.errors, [&] {
        form_->clear();
        if (prepare) {
            prepare();
        }
    });
    form_->setFocus();
    // Comes after prepare, so values filled in beforehand do not count as edits and a blank form
    // can be closed without a question.
    take_clean_state();
    update_actions();
    emit current_changed();
}

bool RecordEditorDialog::new_record(const std::function<void()>& prepare) {
    if (!confirm_discard()) {
        return false;
    }
    start_new(prepare);
    return true;
}

void RecordEditorDialog::copy_selected() {
    // Read before select_in_list() clears the selection it comes from.
    const std::optional<Id> source_id = selected_id();
    if (!source_id || !confirm_discard()) {
        return;
    }
    // With no current id the next save passes an empty id to the form, as for a new record, and
    // the source is not the one being saved.
    current_id_.reset();
    select_in_list(std::nullopt);
    report_errors(this, options_.errors, [&] { form_->copy_from(*source_id); });
    // Nothing is stored until a save: the copy counts as unsaved from the start.
    unsaved_copy_ = true;
    form_->setFocus();
    update_actions();
    emit current_changed();
}

// Drops edits without asking, since dropping them is what the button is for. A record not stored
// yet becomes a blank form; a stored one is read again.
void RecordEditorDialog::cancel_edit() {
    if (!current_id_) {
        start_new({});
        return;
    }
    // Kept as a copy to compare with afterwards, because reload() can change current_id_.
    const Id id = *current_id_;
    if (!reload(id, false)) {
        return;
    }
    // If the record could not be loaded, the form still holds the old edits under the same id, and
    // that is what the second test catches.
    if (current_id_ != id || has_unsaved_changes()) {
        start_new({});  // gone meanwhile: nothing stored to go back to
    }
}

// Returns the form to stored values; a new record, or one that no longer loads, ends as a blank
// form.
void RecordEditorDialog::discard_edits() {
    if (current_id_ && load_record(*current_id_)) {
        return;
    }
    start_new({});
}

// Has three outcomes. When the form returns no id or throws before giving one, nothing is
// announced and the result is false. When the record is stored but its pages fail, changed() is
// emitted and the result is still false, so the window stays open. When both succeed, the record
// is loaded again, saved() is emitted and the result is true.
bool RecordEditorDialog::save() {
    std::optional<Id> saved_id;
    const bool complete = report_errors(this, options_.errors, [&] {
        saved_id = form_->save(current_id_);
        if (!saved_id) {
            return;
        }
        // From here on the record exists: a second save updates it instead of creating another.
        current_id_ = saved_id;
        unsaved_copy_ = false;
        form_->save_pages(*saved_id);
    });
    if (!saved_id) {
        return false;
    }
    // Emitted even when the pages failed, because the record itself has been stored by then.
    emit changed();
    if (!complete) {
        // The record is stored, what the pages hold is not: the form keeps it all for another save.
        refresh(current_id_);
        emit current_changed();
        return false;
    }
    // keep_edits is false so the form shows the values as stored, even if the current search hides
    // the record.
    reload(saved_id, false);
    // What the form shows is stored now, even when the saved record is not listed.
    take_clean_state();
    emit current_changed();
    emit saved(*saved_id);
    return true;
}

void RecordEditorDialog::save_and_close() {
    if (save()) {
        accept();
    }
}

void RecordEditorDialog::save_and_new() {
    if (save()) {
        start_new({});
    }
}

void RecordEditorDialog::delete_selected() {
    const std::optional<Id> id = selected_id();
    // Works on the selected row, not on current_id_, and asks before anything is removed.
    if (!id || !remove_ || (confirm_delete_ && !confirm_delete_(*id))) {
        return;
    }
    if (!report_errors(this, options_.errors, [&] { remove_(*id); })) {
        return;
    }
    emit changed();
    // Goes before refresh(), which falls back to current_id_ as its target and would otherwise
    // look for the deleted record.
    start_new({});
    refresh();
}

void RecordEditorDialog::trigger(EditorAction action) {
    QPushButton* shown = button(action);
    // Tests the restriction here too, so it also holds when trigger() is called without a click on
    // the disabled button.
    if (shown != nullptr && std::find(restricted_.begin(), restricted_.end(), shown) != restricted_.end()) {
        return;
    }
    switch (action) {
        case EditorAction::New:
            new_record();
            break;
        case EditorAction::Copy:
            copy_selected();
            break;
        case EditorAction::Cancel:
            cancel_edit();
            break;
        case EditorAction::Delete:
            delete_selected();
            break;
        case EditorAction::SaveAndNew:
            save_and_new();
            break;
        case EditorAction::Save:
            save_and_close();
            break;
        case EditorAction::Apply:
            save();
            break;
        case EditorAction::Close:
            reject();
            break;
    }
}

// ---- unsaved changes ----

void RecordEditorDialog::take_clean_state() {
    clean_state_ = form_->state();
}

// Three signs count: a copy not saved yet, pending changes the form reports itself, and a state
// that differs from the last snapshot. Before the first snapshot the comparison is skipped.
bool RecordEditorDialog::has_unsaved_changes() const {
    return unsaved_copy_ || form_->has_pending_changes() || (clean_state_ && form_->state() != *clean_state_);
}

bool RecordEditorDialog::confirm_discard() {
    if (!has_unsaved_changes()) {
        return true;
    }
    return QMessageBox::question(this, APP_TITLE, options_.discard_question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Escape and the window's close button arrive here as well as the Close action. accept() does not,
// so save_and_close() leaves without this question.
void RecordEditorDialog::reject() {
    if (has_unsaved_changes()) {
        if (QMessageBox::question(this, APP_TITLE, options_.close_question,
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            return;
        }
        // Leaves the hidden window with stored values or a blank form, not with the edits just
        // given up.
        discard_edits();
    }
    QDialog::reject();
}

// ---- buttons ----

QPushButton* RecordEditorDialog::button(EditorAction action) const {
    for (const auto& [kind, shown] : standard_buttons_) {
        if (kind == action) {
            return shown;
        }
    }
    return nullptr;
}

QPushButton* RecordEditorDialog::button(const QString& text) const {
    // Compares with the text the button was created with, so a later change of its caption does
    // not affect the lookup.
    for (const auto& [source_text, shown] : buttons_) {
        if (source_text == text) {
            return shown;
        }
    }
    return nullptr;
}

// Disables the button for good: it joins restricted_, which set_action_enabled() consults, so a
// later update_actions() cannot enable it again. The tooltip says which right is missing. A null
// button is accepted, so callers need not check whether the window has that action.
void RecordEditorDialog::restrict_action(QPushButton* button, const QString& missing_right) {
    if (button == nullptr) {
        return;
    }
    if (std::find(restricted_.begin(), restricted_.end(), button) == restricted_.end()) {
        restricted_.push_back(button);
    }
    button->setEnabled(false);
    button->setToolTip(missing_right);
}

void RecordEditorDialog::restrict_action(EditorAction action, const QString& missing_right) {
    restrict_action(button(action), missing_right);
}

void RecordEditorDialog::set_action_enabled(QPushButton* button, bool enabled) {
    if (button == nullptr) {
        return;
    }
    // A restriction outranks the request: enabling a restricted Copy button after a row is
    // selected leaves it disabled.
    const bool restricted = std::find(restricted_.begin(), restricted_.end(), button) != restricted_.end();
    button->setEnabled(enabled && !restricted);
}

void RecordEditorDialog::update_actions() {
    set_action_enabled(button(EditorAction::Copy), selected_id().has_value());
}

void RecordEditorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A selection made before the list had its size was scrolled with no viewport to go by.
    QTimer::singleShot(0, this, [this] {
        const QModelIndex current = view_->currentIndex();
        if (current.isValid()) {
            view_->scrollToTop();
            view_->scrollTo(current);
        }
    });
}

}  // namespace almacenario
