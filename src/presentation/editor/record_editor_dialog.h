#pragma once

#include "domain/records.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/editor/record_list_model.h"

#include <QDialog>
#include <QList>
#include <QMargins>
#include <QSize>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QTimer;
class QVBoxLayout;

namespace almacenario {

class RecordForm;

// The standard actions of a list-and-form window.
enum class EditorAction {
    New,         // "Nuevo": a new record (asks first when the form has unsaved changes)
    Copy,        // "Copiar": a new, unsaved record prefilled from the selected one
    Cancel,      // "Cancelar": back to the stored values, or to an empty new record
    Delete,      // "Eliminar": the selected record, after the confirmation
    SaveAndNew,  // "Guardar y nuevo"
    Save,        // "Guardar": saves and closes
    Apply,       // "Guardar" of the windows that stay open: saves and keeps the record in the form
    Close,       // "Cerrar"
};

// One entry of a row of buttons: a standard action, a button of the window's own (with its text and
// what it runs), or, with neither, a stretch.
struct ActionButton {
    std::optional<EditorAction> action{};
    QString text{};  // for a standard action: replaces its usual text
    std::function<void()> run{};
    int stretch = 0;
};

// What the list shows when it is loaded.
struct RecordQuery {
    QString search{};  // as typed
    bool include_inactive = false;
};

// What tells one list-and-form window from another.
struct RecordEditorOptions {
    QString window_title{};
    QSize initial_size{};
    QList<int> splitter_sizes{};
    bool tree = false;  // a tree (expanded) instead of a table
    QStringList columns{};
    bool show_header = true;
    QString list_title{};    // a title above the list; empty: none
    bool searchable = true;  // a search field above the list
    QString search_placeholder{};
    int search_delay_ms = 0;                  // typing pause before the list follows the search text
    QString inactive_text{};                  // the check box that lists inactive records too; empty: none
    QString form_title{};                     // empty: none
    std::vector<ActionButton> list_footer{};  // a row under the list
    std::vector<ActionButton> actions = {
        {EditorAction::New},    {EditorAction::Copy},       {EditorAction::Cancel}, {.stretch = 1},
        {EditorAction::Delete}, {EditorAction::SaveAndNew}, {EditorAction::Save},   {EditorAction::Close}};
    int action_spacing = -1;         // space between the action buttons; -1: the style's
    bool shrinking_actions = false;  // action buttons without a minimum width, shrinking with the window
    bool close_box = false;          // a standard Close button under the two panels
    std::optional<QMargins> margins{};
    QString close_question = QStringLiteral("Hay cambios sin guardar.\n\n¿Cerrar y descartarlos?");
    QString discard_question = QStringLiteral("Hay cambios sin guardar. ¿Descartarlos?");
    ErrorStyle errors{};
};

// A modal list-and-form dialog to compose a window from: a searchable list of records on the left, the
// form of one record on the right, and the actions. The frame owns the list (a table or a tree over a
// record model, filtered through a QSortFilterProxyModel that keeps the ancestors of matches), the
// selection, the action buttons, the question before unsaved edits are dropped (closing, another
// record, a new one, a copy, a search) and the error reports; the record kind brings a RecordForm.
// The form holds an existing record (current_id) or a new, unsaved one. Every successful save or
// delete emits changed().
class RecordEditorDialog : public QDialog {
    Q_OBJECT

public:
    RecordEditorDialog(RecordEditorOptions options, RecordForm* form, QWidget* parent = nullptr);
    ~RecordEditorDialog() override;

    // Where the records come from (throws on failure): rows that the frame searches and filters itself,
    // each by its search fields.
    void list_records(std::function<std::vector<RecordRow>(const RecordQuery&)> list);
    // Or a model of the window's own (the id in RECORD_ID_ROLE of column 0) that `reload` refills for
    // the query, searching itself.
    void list_model_records(QAbstractItemModel* model, std::function<void(const RecordQuery&)> reload);
    // What "Eliminar" does with the selected record: `confirm` asks (true goes on), `remove` deletes.
    void delete_records(std::function<bool(Id)> confirm, std::function<void(Id)> remove);

    // Lists the records and shows `initial_id`, or else starts a new record, after `prepare_new` has
    // adjusted the empty form.
    void open_on(std::optional<Id> initial_id, const std::function<void()>& prepare_new = {});

    // Reloads the list; selects `select_id`, or else the record in the form, when it is listed, and
    // shows it, unless the form holds unsaved edits of that same record. False when listing failed.
    bool refresh(std::optional<Id> select_id = std::nullopt);
    // A new record after `prepare` has adjusted the empty form; false when the user kept the edits.
    bool new_record(const std::function<void()>& prepare = {});
    void copy_selected();
    void cancel_edit();
    // Stores the form; false (with the reason shown) when nothing or not everything was stored.
    bool save();
    void save_and_close();
    void save_and_new();
    void delete_selected();
    // Runs a pending search at once instead of after the typing pause.
    void apply_search();
    // Runs a standard action as its button does, unless the action is restricted.
    void trigger(EditorAction action);

    std::optional<Id> current_id() const { return current_id_; }
    std::optional<Id> selected_id() const;
    bool has_unsaved_changes() const;
    // True when nothing would be lost, or the user agreed to drop the edits.
    bool confirm_discard();
    // The records the list shows, in list order (depth first in a tree).
    std::vector<Id> listed_ids() const;
    // The list's index of a listed record; invalid when it is not listed.
    QModelIndex index_of(Id id) const;

    // Keeps `button` disabled with a tool tip naming the missing right, whatever the window enables.
    void restrict_action(QPushButton* button, const QString& missing_right);
    void restrict_action(EditorAction action, const QString& missing_right);
    // Enables or disables a button, unless it is restricted.
    void set_action_enabled(QPushButton* button, bool enabled);

    QLineEdit* search_edit() const { return search_; }
    QCheckBox* inactive_check() const { return inactive_; }
    QAbstractItemView* list_view() const { return view_; }
    QSortFilterProxyModel* list_model() const { return proxy_; }
    // Rows of the window's own between the search field and the list (the check box is in it).
    QVBoxLayout* list_tools() const { return list_tools_; }
    QSplitter* splitter() const { return splitter_; }
    QWidget* list_panel() const { return list_panel_; }
    QWidget* form_panel() const { return form_panel_; }
    QPushButton* button(EditorAction action) const;
    // A button by its Spanish text.
    QPushButton* button(const QString& text) const;
    RecordForm* form() const { return form_; }

    void reject() override;

signals:
    void changed();
    // After a save stored everything, once the list shows the saved record.
    void saved(Id id);
    // The form shows another record, a new one or a copy.
    void current_changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_list_panel();
    QWidget* build_form_panel();
    QHBoxLayout* build_button_row(const std::vector<ActionButton>& entries, QWidget* parent);

    void on_selection_changed();
    void on_row_activated(const QModelIndex& index);
    void on_search_changed();
    void on_inactive_toggled();
    // Brings the form back to the stored record (or an empty new one) without asking.
    void discard_edits();
    // Lists the records for the current query and selects `select_id` (else the record in the form).
    // The target is shown afresh, also when it is not listed; `keep_edits` keeps unsaved edits of the
    // record in the form and shows only listed records.
    bool reload(std::optional<Id> select_id, bool keep_edits);
    bool load_record(Id id);
    void start_new(const std::function<void()>& prepare);
    void select_in_list(std::optional<Id> id);
    void take_clean_state();
    void update_actions();

    RecordEditorOptions options_;
    RecordForm* form_;
    RecordListModel* records_ = nullptr;
    std::function<void(const RecordQuery&)> reload_;
    std::function<bool(Id)> confirm_delete_;
    std::function<void(Id)> remove_;
    QSortFilterProxyModel* proxy_ = nullptr;
    QAbstractItemView* view_ = nullptr;

    std::optional<Id> current_id_;
    std::optional<QVariantList> clean_state_;
    bool unsaved_copy_ = false;
    // Set while the frame itself moves the selection or the search, which loads and asks nothing.
    bool selecting_ = false;
    QString applied_search_;
    bool applied_inactive_ = false;

    QSplitter* splitter_ = nullptr;
    QWidget* list_panel_ = nullptr;
    QWidget* form_panel_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTimer* search_timer_ = nullptr;
    QCheckBox* inactive_ = nullptr;
    QVBoxLayout* list_tools_ = nullptr;
    std::vector<std::pair<EditorAction, QPushButton*>> standard_buttons_;
    std::vector<std::pair<QString, QPushButton*>> buttons_;
    std::vector<QPushButton*> restricted_;
};

}  // namespace almacenario
