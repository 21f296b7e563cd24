#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace almacenario {

class MaterialTableModel;

// A panel embedded in the article form (photo, codes and notes; classification, suppliers and economy).
// The manager tells it which article the form holds and lets it store its own part after a save.
class MaterialFormPanel : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The form starts a new, unsaved article.
    virtual void new_record() = 0;
    virtual void load_material(const Material& material) = 0;
    // The form becomes an unsaved copy of `source`: keep what a copy inherits (notes, tags), drop the rest.
    virtual void prepare_copy(const Material& source) = 0;
    // True while the panel holds edits that are not stored yet (notes typed, a photo chosen, tags changed).
    virtual bool has_unsaved_changes() const = 0;
    // Stores the panel's pending part for the saved article; returns the article as stored afterwards.
    virtual Material persist_after_save(const Material& material) = 0;
    // The article notes when this panel edits them.
    virtual std::optional<QString> notes() const { return std::nullopt; }
};

// The list-and-form dialog in which articles are searched, created, copied, edited, deleted and given
// stock movements. Emits changed() whenever stored data may have changed. Edits in the form are never
// dropped without the user's consent.
class MaterialManagerDialog : public QDialog {
    Q_OBJECT

public:
    enum class PanelSlot { Advanced, Productivity };

    MaterialManagerDialog(const AuthorizedServices& services, std::optional<Id> initial_id = std::nullopt,
                          QWidget* parent = nullptr);
    ~MaterialManagerDialog() override;

    // Places a panel in its slot (the dialog takes ownership) and loads the form's article into it.
    void install_panel(PanelSlot slot, MaterialFormPanel* panel);

    // Reloads the catalogue lists and the article list and selects `select_id` (else the form's article).
    // The form is reloaded from the list unless it holds unsaved edits of that same article.
    void refresh(std::optional<Id> select_id = std::nullopt);
    // "Nuevo": asks first when the form has unsaved changes.
    void new_record();
    // "Cancelar" / Esc: restores the stored values, or a fresh new article.
    void cancel_edit();
    void duplicate_selected();
    void save_record(bool prepare_new);
    // "Eliminar": deletes the selected article after the confirmation.
    void toggle_deleted();
    void register_movement(MovementType movement_type);

    std::optional<Id> current_id() const { return current_id_; }
    bool has_unsaved_changes() const;

    // Widgets, for tests.
    QLineEdit* search_field() const { return search_; }
    QCheckBox* show_inactive_box() const { return show_inactive_; }
    QTableView* table() const { return table_; }
    MaterialTableModel* model() const { return model_; }
    QLineEdit* code_field() const { return code_; }
    QLineEdit* name_field() const { return name_; }
    QPlainTextEdit* description_field() const { return description_; }
    QComboBox* category_field() const { return category_; }
    QComboBox* unit_field() const { return unit_; }
    QComboBox* location_field() const { return location_; }
    QLineEdit* brand_field() const { return brand_; }
    QLineEdit* manufacturer_reference_field() const { return manufacturer_reference_; }
    QLineEdit* barcode_field() const { return barcode_; }
    QDoubleSpinBox* minimum_field() const { return minimum_; }
    QLabel* stock_label() const { return stock_; }
    QCheckBox* active_box() const { return active_; }
    QPushButton* button(const QString& text) const;

    // Runs a pending search at once instead of after the typing pause.
    void apply_search();

signals:
    void changed();

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct FormSignature {
        std::optional<Id> id;
        QString sku, name, description;
        std::optional<Id> category_id;
        std::optional<Id> unit_id;
        std::optional<Id> location_id;
        QString brand, manufacturer_reference, barcode;
        double minimum = 0.0;
        bool active = true;
        bool operator==(const FormSignature&) const = default;
    };

    void build();
    QWidget* build_list_panel();
    QWidget* build_form_panel();
    QWidget* build_general_group();

    // The catalogue lists, keeping the form's choices; false (after showing the error) when loading failed.
    bool reload_catalogs();
    void fill_category_list();
    void fill_unit_list();
    void fill_location_list();
    void choose_category(std::optional<Id> id);
    void choose_unit(std::optional<Id> id);
    // Selects a listed location, or shows the article's own inactive location as an extra entry.
    void choose_location(std::optional<Id> id, const std::optional<QString>& path);

    bool list_materials();
    void select_row_of(std::optional<Id> id);
    std::optional<Id> selected_id() const;

    void load_into_form(const Material& material);
    void reset_to_new();
    void prepare_copy_of(const Material& source);
    void on_selection_changed();
    void on_row_activated(const QModelIndex& index);
    void on_search_edited();
    void on_show_inactive_toggled();
    void update_decimals();
    void update_buttons();

    FormSignature form_signature() const;
    void take_clean_signature();
    // True when nothing would be lost, or the user agreed to discard the edits.
    bool confirm_discard();
    // Brings the form back to what is stored (or a fresh new article) without asking.
    void discard_edits();

    AuthorizedServices services_;
    std::vector<Category> categories_;
    std::vector<Unit> units_;
    std::vector<Location> locations_;

    std::optional<Id> current_id_;
    // The stored article the form was loaded from; keeps what the form does not edit (notes without the
    // notes panel, the photo flag).
    std::optional<Material> loaded_;
    // Notes carried by the form while no panel edits them (a copy inherits its source's notes).
    QString carried_notes_;
    std::optional<FormSignature> clean_signature_;
    bool closing_after_save_ = false;
    // Set while the dialog itself moves the table selection, which loads nothing and asks nothing.
    bool selecting_ = false;

    QLineEdit* search_ = nullptr;
    QString applied_search_;
    QTimer* search_timer_ = nullptr;
    QCheckBox* show_inactive_ = nullptr;
    QTableView* table_ = nullptr;
    MaterialTableModel* model_ = nullptr;

    QLineEdit* code_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* unit_ = nullptr;
    QComboBox* location_ = nullptr;
    QLineEdit* brand_ = nullptr;
    QLineEdit* manufacturer_reference_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QDoubleSpinBox* minimum_ = nullptr;
    QLabel* stock_ = nullptr;
    QCheckBox* active_ = nullptr;

    QVBoxLayout* advanced_slot_ = nullptr;
    QVBoxLayout* productivity_slot_ = nullptr;
    MaterialFormPanel* advanced_panel_ = nullptr;
    MaterialFormPanel* productivity_panel_ = nullptr;

    QPushButton* entry_button_ = nullptr;
    QPushButton* exit_button_ = nullptr;
    QPushButton* adjust_button_ = nullptr;
    QPushButton* new_button_ = nullptr;
    QPushButton* copy_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
    QPushButton* save_new_button_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace almacenario
