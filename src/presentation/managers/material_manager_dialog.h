#pragma once

#include "application/authorization/authorized_services.h"
#include "domain/records.h"
#include "presentation/editor/record_editor_dialog.h"
#include "presentation/importing/material_import_flow.h"

#include <QString>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace almacenario {

class MaterialForm;
class MaterialTableModel;

// A page of the article form beside its general data (photo, codes and notes; classification, suppliers
// and economy). The form tells it which article it holds and lets it store its own part after a save.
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
class MaterialManagerDialog : public RecordEditorDialog {
    Q_OBJECT

public:
    enum class PanelSlot { Advanced, Productivity };

    MaterialManagerDialog(const AuthorizedServices& services, std::optional<Id> initial_id = std::nullopt,
                          QWidget* parent = nullptr);
    ~MaterialManagerDialog() override;

    // Places a panel in its slot (the dialog takes ownership) and loads the form's article into it.
    void install_panel(PanelSlot slot, MaterialFormPanel* panel);

    void duplicate_selected() { copy_selected(); }
    void save_record(bool prepare_new);
    // "Eliminar": deletes the selected article after the confirmation.
    void toggle_deleted() { delete_selected(); }
    void register_movement(MovementType movement_type);
    // "Importar Excel/CSV" and "Plantilla Excel".
    void import_materials(const ImportFilePrompts& prompts = ImportFilePrompts::interactive());
    void save_template();

    // Widgets, for tests.
    QLineEdit* search_field() const { return search_edit(); }
    QCheckBox* show_inactive_box() const { return inactive_check(); }
    QTableView* table() const;
    MaterialTableModel* model() const { return model_; }
    QLineEdit* code_field() const;
    QLineEdit* name_field() const;
    QPlainTextEdit* description_field() const;
    QComboBox* category_field() const;
    QComboBox* unit_field() const;
    QComboBox* location_field() const;
    QLineEdit* brand_field() const;
    QLineEdit* manufacturer_reference_field() const;
    QLineEdit* barcode_field() const;
    QDoubleSpinBox* minimum_field() const;
    QLabel* stock_label() const;
    QCheckBox* active_box() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    MaterialManagerDialog(const AuthorizedServices& services, MaterialTableModel* model,
                          std::optional<Id> initial_id, QWidget* parent);
    void update_movement_buttons();

    AuthorizedServices services_;
    MaterialForm* form_;
    MaterialTableModel* model_;
};

}  // namespace almacenario
