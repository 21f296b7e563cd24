#pragma once

#include "domain/records.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>
#include <optional>
#include <unordered_set>
#include <vector>

class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QVBoxLayout;

namespace almacenario {

// The read-only table look shared by the pages and dialogs: alternating rows, whole-row single
// selection, no editing, no row numbers, last column not stretched.
void apply_table_defaults(QTableWidget* table);

// What distinguishes one manager from another; the rest of the layout and behaviour is shared.
struct ManagerConfig {
    QString window_title;
    QSize initial_size;
    QList<int> splitter_sizes;
    QString search_placeholder;
    bool hierarchical = false;    // a tree with "Pertenece a", "Nueva raíz" and "Añadir dentro"
    bool inactive_check = false;  // "Mostrar inactivos"
    QStringList columns;
    QString form_title;
    QString root_entry;          // first entry of "Pertenece a"
    QString record_kind;         // "la categoría": the record's label is this, a blank and «name»
    QString add_inside_message;  // "Añadir dentro" without a selection
    QString delete_details;
};

// One loaded record as the shared part sees it.
struct ManagerRow {
    Id id = 0;
    std::optional<Id> parent_id;
    QString name;
    QString parent_label;  // path, or the name when the path is empty
    bool active = true;
    QStringList cells;          // one per list column
    QStringList search_fields;  // matched as case-insensitive substrings
};

// A modal list-and-form dialog: a searchable list (a tree for hierarchies, a table otherwise) on the
// left, the form of one record on the right, and the actions new, copy, cancel, delete, save and new,
// save, close. The form holds either an existing record (current_id) or a new, unsaved one. Every
// successful save or delete emits changed() before the list is reloaded. Closing with unsaved edits
// asks first.
class ManagerBase : public QDialog {
    Q_OBJECT

public:
    // Reloads the list; selects `select_id`, or else the record in the form, when it is listed. A
    // record selected explicitly is loaded into the form again; the record already in the form keeps
    // the edits in progress.
    void refresh(std::optional<Id> select_id = std::nullopt);

    void new_record();  // "Nuevo": keeps the current choice of "Pertenece a"
    void new_root();    // "Nueva raíz": a top-level record
    void add_inside();  // "Añadir dentro": a new record under the selected one
    void copy_selected();
    void cancel_edit();
    // Stores the form; false (with the error shown) when the service refused it.
    bool save();
    void save_and_close();
    void save_and_new();
    void delete_selected();

    std::optional<Id> current_id() const { return current_id_; }
    std::optional<Id> selected_id() const;
    bool has_unsaved_changes() const;
    // The records the list shows, in list order.
    std::vector<Id> listed_ids() const;

    QLineEdit* search_edit() const { return search_; }
    QCheckBox* inactive_check() const { return inactive_; }
    QTreeWidget* tree() const { return tree_; }
    QTableWidget* table() const { return table_; }
    QComboBox* parent_combo() const { return parent_; }
    QCheckBox* active_check() const { return active_; }
    QPushButton* new_root_button() const { return new_root_button_; }
    QPushButton* add_inside_button() const { return add_inside_button_; }
    QPushButton* new_button() const { return new_button_; }
    QPushButton* copy_button() const { return copy_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QPushButton* delete_button() const { return delete_button_; }
    QPushButton* save_and_new_button() const { return save_and_new_button_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* close_button() const { return close_button_; }

    void reject() override;

signals:
    void changed();

protected:
    ManagerBase(ManagerConfig config, QWidget* parent);

    // Ends construction: adds "Activa" as the last form row, then opens on `initial_id` when it is
    // listed, or else on a new record under `default_parent_id`.
    void finish_setup(std::optional<Id> initial_id, std::optional<Id> default_parent_id = std::nullopt);
    void showEvent(QShowEvent* event) override;

    QFormLayout* form() const { return form_; }
    // Space between the form and the action row; holds an extra panel, or stays empty as a stretch.
    QVBoxLayout* extra_area() const { return extra_; }
    const std::vector<ManagerRow>& rows() const { return rows_; }
    const ManagerRow* row(Id id) const;
    // The choice of "Pertenece a" (none = top level).
    std::optional<Id> parent_choice() const;

    // Loads the records in the service's order (throws on failure) and keeps them.
    virtual std::vector<ManagerRow> load_rows(bool include_inactive) = 0;
    virtual void fill_form(Id id) = 0;
    virtual void clear_fields() = 0;
    // Prefills the form of a new record from `source_id` (names through copy_label).
    virtual void fill_copy(Id source_id) = 0;
    // Creates the record from the form, active; returns its id.
    virtual Id create_record(std::optional<Id> parent_id) = 0;
    // Writes every field of the form to `id`.
    virtual void update_record(Id id, std::optional<Id> parent_id, bool active) = 0;
    virtual void delete_record(Id id) = 0;
    // The values of the subclass's own fields, to tell unsaved edits.
    virtual QStringList field_state() const = 0;
    virtual QLineEdit* name_field() const = 0;
    // After a record was loaded or a new one started (the location manager reloads its content panel).
    virtual void form_loaded() {}

private:
    enum class ParentMode { keep, root, given };

    void reset_form(ParentMode mode, std::optional<Id> parent_id = std::nullopt);
    void load_into_form(Id id);
    void rebuild_list(const std::vector<ManagerRow>& shown);
    void rebuild_parent_list(ParentMode mode, std::optional<Id> parent_id = std::nullopt);
    void select_in_list(std::optional<Id> id);
    void selection_changed();
    QStringList form_state() const;
    void take_snapshot();
    bool ask_to_discard();

    ManagerConfig config_;
    std::vector<ManagerRow> rows_;
    std::unordered_set<Id> listed_;
    std::optional<Id> current_id_;
    QStringList snapshot_;

    QSplitter* splitter_;
    QLineEdit* search_;
    QCheckBox* inactive_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QTableWidget* table_ = nullptr;
    QFormLayout* form_;
    QVBoxLayout* extra_;
    QComboBox* parent_ = nullptr;
    QCheckBox* active_;
    QPushButton* new_root_button_ = nullptr;
    QPushButton* add_inside_button_ = nullptr;
    QPushButton* new_button_;
    QPushButton* copy_button_;
    QPushButton* cancel_button_;
    QPushButton* delete_button_;
    QPushButton* save_and_new_button_;
    QPushButton* save_button_;
    QPushButton* close_button_;
};

}  // namespace almacenario
