/*
 * Runs the article editor: a searchable table beside a form, with both halves reading from one
 * MaterialTableModel. A list query first reloads the category, unit and location lists and then
 * fills the model; picking an article copies its row into the form, or fetches it from the
 * inventory service when it is not listed. Saving goes the other way, from the widgets into the
 * inventory service and then on to the installed panels, which store their own part for the saved
 * article. The form keeps the loaded and the last saved article, so a save can start from the
 * stored values of fields it does not edit. The dialog constructor has an order to respect:
 * callbacks, buttons, rights and the first panel are in place before an initial article is opened.
 */
#include "presentation/managers/material_manager_dialog.h"

#include "application/assets/material_asset_api.h"
#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "presentation/assets/material_advanced_widget.h"
#include "presentation/commercial/supplier_manager_dialog.h"
#include "presentation/commercial/trade_history_dialog.h"
#include "presentation/components/status_pill.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/dialogs/movement_dialog.h"
#include "presentation/editor/record_form.h"
#include "presentation/formatting.h"
#include "presentation/importing/material_import_flow.h"
#include "presentation/managers/manager_rights.h"
#include "presentation/models/material_table_model.h"
#include "presentation/rights.h"
#include "presentation/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace almacenario {
namespace {

const QString DELETE_DETAILS = QStringLiteral(
    "Se borrará definitivamente de la base de datos junto con su foto, stock, movimientos, ubicaciones, "
    "proveedores, precios, recuentos y demás registros asociados. Esta acción no se puede deshacer salvo "
    "restaurando una copia de seguridad.");
// Only ever added to display text. The bare location path is kept apart under
// INACTIVE_LOCATION_PATH_ROLE, so that rebuilding the entry does not append the suffix twice.
const QString INACTIVE_SUFFIX = QStringLiteral(" (inactiva)");

constexpr double MINIMUM_MAXIMUM = 999999999.0;
constexpr int MINIMUM_WIDTH = 1040;
// Marks the extra entry that shows an article's own inactive location.
constexpr int INACTIVE_LOCATION_PATH_ROLE = Qt::UserRole + 1;

// Stacks a label above the field and returns the pair without a parent. The layout makes the field
// a child of the column, which is why callers may create fields unparented; the column itself must
// be adopted by the caller, as three_columns() does.
QWidget* captioned(const QString& caption, QWidget* field) {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(new QLabel(caption, column));
    layout->addWidget(field);
    // Captions of fields of different heights stay on one line.
    layout->addStretch(1);
    return column;
}

// Gives the three widgets equal shares of one row and takes them over as children of that row, so
// they are deleted with it.
QWidget* three_columns(QWidget* first, QWidget* second, QWidget* third, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* column : {first, second, third}) {
        column->setParent(row);
        layout->addWidget(column, 1);
    }
    return row;
}

}  // namespace

// The article's general data, with the panels of other work beside and below it as its pages.
class MaterialForm : public RecordForm {
public:
    // Keeps a reference to the list model, so the model has to exist before the form does. The
    // field widgets are created inside build_general_group(); nothing may touch them earlier.
    MaterialForm(AuthorizedServices services, const MaterialTableModel& listed)
        : services_(std::move(services)), listed_(listed) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("MaterialEditorScroll"));
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto* editor = new QWidget(scroll);
        auto* editor_layout = new QVBoxLayout(editor);
        editor_layout->setContentsMargins(4, 4, 8, 4);
        editor_layout->setSpacing(8);
        auto* top = new QHBoxLayout();
        top->setSpacing(12);
        top->addWidget(build_general_group(), 3);
        // An empty layout holds the place of a panel that install_panel() adds later. Until then
        // it takes no room beyond the spacing.
        advanced_slot_ = new QVBoxLayout();
        advanced_slot_->setContentsMargins(0, 0, 0, 0);
        top->addLayout(advanced_slot_, 2);
        editor_layout->addLayout(top);
        productivity_slot_ = new QVBoxLayout();
        productivity_slot_->setContentsMargins(0, 0, 0, 0);
        editor_layout->addLayout(productivity_slot_);
        editor_layout->addStretch(1);
        scroll->setWidget(editor);
        // The form shows the dialog's own background, as the rest of the dialog does.
        editor->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        layout->addWidget(scroll, 1);
        // Focus given to the form lands in the name field. This has to follow
        // build_general_group(), because name_ is null before it.
        setFocusProxy(name_);
    }

    // Replaces the panel of one slot and brings the new one to the form's present state. A null
    // panel just empties the slot.
    void install_panel(MaterialManagerDialog::PanelSlot slot, MaterialFormPanel* panel) {
        const bool advanced = slot == MaterialManagerDialog::PanelSlot::Advanced;
        // A reference to the member pointer, so the delete and the assignment below act on the
        // chosen member itself and not on a local copy.
        MaterialFormPanel*& installed = advanced ? advanced_panel_ : productivity_panel_;
        // Destroying a widget also takes it out of its layout, so the slot is free for the next
        // panel. With no panel installed this deletes null, which does nothing.
        delete installed;
        installed = panel;
        if (panel == nullptr) {
            return;
        }
        (advanced ? advanced_slot_ : productivity_slot_)->addWidget(panel);
        // A panel may arrive after an article was loaded. It is told about that article at once,
        // since load_material() otherwise reaches it only with the next load.
        if (loaded_) {
            panel->load_material(*loaded_);
        } else {
            panel->new_record();
        }
    }

    // Reloads the category, unit and location lists (throws on failure), keeping the form's choices.
    void reload_catalogs() {
        // The choices are remembered as ids, not as list positions, because an added or removed
        // record shifts the positions when the lists are rebuilt.
        const std::optional<Id> category = id_of(category_->currentData());
        const std::optional<Id> unit = id_of(unit_->currentData());
        const std::optional<Id> location = id_of(location_->currentData());
        const QVariant inactive_path = location_->currentData(INACTIVE_LOCATION_PATH_ROLE);
        // All three queries run before any widget or units_ is changed. If one throws, the form
        // keeps its old lists and selections intact.
        std::vector<Category> categories = services_.catalog->list_categories(true);
        std::vector<Unit> units = services_.catalog->list_units(true);
        std::vector<Location> locations = services_.catalog->list_locations(false);
        // units_ must be replaced before fill_lists() and choose_unit(), which both read it: one
        // for the entries, the other for the decimals of the minimum stock.
        units_ = std::move(units);
        fill_lists(categories, locations);
        choose(*category_, category);
        choose_unit(unit);
        choose_location(location, inactive_path.isValid() ? std::optional<QString>(inactive_path.toString())
                                                          : std::nullopt);
    }

    // The stored figures of the article in the form follow a movement; the edits stay.
    void show_stock(const Material& stored) {
        if (loaded_ && loaded_->id == stored.id) {
            loaded_->stock = stored.stock;
            loaded_->stock_status = stored.stock_status;
        }
        stock_->setText(format_quantity_with_unit(stored.stock, stored));
    }

    // A new article or a copy has no loaded_ and cannot take movements. The check box is read as
    // it stands in the form, so a tick that is not yet saved counts too.
    bool movable() const { return loaded_.has_value() && active_->isChecked(); }

    bool load(Id id) override {
        // The row already in the model saves a query. An article hidden by the current search has
        // no row and is fetched from the service; a failure there leaves as an exception, not as a
        // false result.
        const std::optional<int> row = listed_.row_of(id);
        show(row ? *listed_.material_at(*row) : services_.inventory->get_material(id));
        return true;
    }

    // Turns the form into a blank, unsaved article. Dropping loaded_ is what makes movable() false
    // and stops later saves from building on the previous article.
    void clear() override {
        loaded_.reset();
        carried_notes_.clear();
        const QString code = suggested_code();
        for (QLineEdit* field : {name_, brand_, manufacturer_reference_, barcode_}) {
            field->clear();
        }
        code_->setText(code);
        description_->clear();
        // A failing store is shown to the user here and does not leave the function, so the
        // remaining fields are still reset, with the old lists in place.
        report_errors(this, [this] { reload_catalogs(); });
        choose(*category_, std::nullopt);
        // The unit list has no "none" entry, so no id selects the first unit, while the same call
        // for category and location selects their "none" entry.
        choose_unit(std::nullopt);
        choose_location(std::nullopt, std::nullopt);
        minimum_->setValue(0.0);
        active_->setChecked(true);
        stock_->setText(QStringLiteral("0"));
        for (MaterialFormPanel* panel : panels()) {
            panel->new_record();
        }
    }

    // Fills the form with an unsaved copy of a listed article; a source that is not in the model
    // leaves the form untouched. The copy gets a fresh code, no barcode, zero stock and the active
    // tick, whatever the source had.
    void copy_from(Id source_id) override {
        const std::optional<int> row = listed_.row_of(source_id);
        if (!row) {
            return;
        }
        // Taken by value, so filling the form does not depend on the model keeping its rows
        // unchanged meanwhile.
        const Material source = *listed_.material_at(*row);
        // Without this reset the form would still count as holding the previously loaded article,
        // and movements would stay possible on an unsaved copy.
        loaded_.reset();
        carried_notes_ = source.notes;
        code_->setText(suggested_code());
        name_->setText(source.name);
        description_->setPlainText(source.description);
        brand_->setText(source.brand);
        manufacturer_reference_->setText(source.manufacturer_reference);
        barcode_->clear();
        choose(*category_, source.category_id);
        choose_unit(source.unit_id);
        choose_location(source.location_id, source.location_path);
        minimum_->setValue(source.minimum_stock);
        active_->setChecked(true);
        stock_->setText(QStringLiteral("0"));
        for (MaterialFormPanel* panel : panels()) {
            panel->prepare_copy(source);
        }
    }

    // The notes, the photo and the tags are not part of it: their panels tell their own edits.
    QVariantList state() const override {
        // Combo boxes contribute the id of the entry and not its position, so a list reload that
        // moves entries does not look like an edit. The minimum is rounded to six decimals to drop
        // floating-point noise: 0.30000000000000004 becomes 0.3.
        return {code_->text(),
                name_->text(),
                description_->toPlainText(),
                category_->currentData(),
                unit_->currentData(),
                location_->currentData(),
                brand_->text(),
                manufacturer_reference_->text(),
                barcode_->text(),
                std::round(minimum_->value() * 1e6) / 1e6,
                active_->isChecked()};
    }

    // Covers what state() leaves out: one installed panel with unsaved edits is enough, and with
    // no panels the answer is false.
    bool has_pending_changes() const override {
        const std::vector<MaterialFormPanel*> shown = panels();
        return std::any_of(shown.begin(), shown.end(),
                           [](const MaterialFormPanel* panel) { return panel->has_unsaved_changes(); });
    }

    // Creates an article when no id is given and updates that id otherwise. An empty result means
    // nothing was stored, which happens when no unit is selected; service failures leave as
    // exceptions. The stored result is kept in saved_ for save_pages(), which has to run
    // afterwards.
    std::optional<Id> save(std::optional<Id> id) override {
        const std::optional<Id> unit_id = id_of(unit_->currentData());
        if (!unit_id) {
            QMessageBox::warning(this, QStringLiteral("Almacenario"),
                                 QStringLiteral("Debes seleccionar una unidad."));
            return std::nullopt;
        }
        MaterialFields fields;
        fields.sku = code_->text();
        fields.name = name_->text();
        fields.description = description_->toPlainText();
        fields.category_id = id_of(category_->currentData());
        fields.unit_id = *unit_id;
        fields.location_id = id_of(location_->currentData());
        fields.brand = brand_->text();
        fields.manufacturer_reference = manufacturer_reference_->text();
        fields.barcode = barcode_->text();
        // Empty optional and empty text differ here. A panel that does not edit notes returns no
        // value and the carried notes are used; a panel whose notes were cleared returns an empty
        // string, which wins and erases them.
        const std::optional<QString> panel_notes = advanced_panel_ ? advanced_panel_->notes() : std::nullopt;
        fields.notes = panel_notes.value_or(carried_notes_);
        fields.minimum_stock = minimum_->value();
        fields.active = active_->isChecked();
        if (!id) {
            saved_ = services_.inventory->create_material(fields);
            return saved_->id;
        }
        // Starts from the full stored article so that fields without a widget here, such as the
        // photo flag, go back unchanged. The id check keeps another article's values from being
        // used as the base.
        Material updated = loaded_ && loaded_->id == *id ? *loaded_ : services_.inventory->get_material(*id);
        updated.sku = fields.sku;
        updated.name = fields.name;
        updated.description = fields.description;
        updated.category_id = fields.category_id;
        updated.unit_id = fields.unit_id;
        updated.location_id = fields.location_id;
        updated.brand = fields.brand;
        updated.manufacturer_reference = fields.manufacturer_reference;
        updated.barcode = fields.barcode;
        updated.notes = fields.notes;
        updated.minimum_stock = fields.minimum_stock;
        updated.active = fields.active;
        saved_ = services_.inventory->update_material(updated);
        return saved_->id;
    }

    // Lets the panels store their part once the article itself has an id. The id comparison guards
    // against a saved_ left over from another article, in which case the article is read again.
    void save_pages(Id id) override {
        Material saved = saved_ && saved_->id == id ? *saved_ : services_.inventory->get_material(id);
        // Set before the panels run, so the form already counts as holding a stored article even
        // if a panel throws while storing its part.
        loaded_ = saved;
        if (advanced_panel_ != nullptr) {
            // The article returned by the first panel replaces the local one, so the second panel
            // works from what the first has just stored and not from an older state.
            saved = advanced_panel_->persist_after_save(saved);
        }
        if (productivity_panel_ != nullptr) {
            productivity_panel_->persist_after_save(saved);
        }
    }

    // These widgets are public because the dialog's accessors hand them out. They are null until
    // build_general_group() has run and belong to the form's widget tree.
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

private:
    // Creates the public field widgets and lays them out. It is meant to run once, from the
    // constructor: a second call would overwrite the pointers with new widgets.
    QWidget* build_general_group() {
        auto* group = new QGroupBox(QStringLiteral("Datos generales"));
        auto* form = new QFormLayout(group);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        code_ = new QLineEdit(group);
        form->addRow(QStringLiteral("Código*"), code_);
        name_ = new QLineEdit(group);
        form->addRow(QStringLiteral("Artículo*"), name_);
        description_ = new QPlainTextEdit(group);
        description_->setMinimumHeight(160);
        description_->setPlaceholderText(QStringLiteral(
            "Descripción detallada del artículo, características, medidas, contenido, compatibilidades…"));
        form->addRow(QStringLiteral("Descripción"), description_);
        category_ = new QComboBox(group);
        form->addRow(QStringLiteral("Categoría"), category_);
        unit_ = new QComboBox(group);
        form->addRow(QStringLiteral("Unidad*"), unit_);
        // Picking another unit changes how many decimals the minimum stock accepts. Programmatic
        // changes pass through here too, unless the signals are blocked.
        QObject::connect(unit_, &QComboBox::currentIndexChanged, this, [this] { update_decimals(); });
        location_ = new QComboBox(group);
        form->addRow(QStringLiteral("Ubicación predeterminada"), location_);

        brand_ = new QLineEdit();
        manufacturer_reference_ = new QLineEdit();
        barcode_ = new QLineEdit();
        form->addRow(QStringLiteral("Identificación"),
                     three_columns(captioned(QStringLiteral("Marca"), brand_),
                                   captioned(QStringLiteral("Ref. fabricante"), manufacturer_reference_),
                                   captioned(QStringLiteral("Código de barras"), barcode_), group));
        minimum_ = new QDoubleSpinBox();
        // A QDoubleSpinBox stops at 99.99 by default and clamps larger values silently, so a
        // stored minimum of 250 would load as 99.99 without this range.
        minimum_->setRange(0.0, MINIMUM_MAXIMUM);
        stock_ = new QLabel(QStringLiteral("0"));
        stock_->setObjectName(OBJECT_SECTION_TITLE);
        active_ = new QCheckBox(QStringLiteral("Artículo activo"));
        active_->setChecked(true);
        form->addRow(QStringLiteral("Almacenario"),
                     three_columns(captioned(QStringLiteral("Stock mínimo"), minimum_),
                                   captioned(QStringLiteral("Stock total"), stock_),
                                   captioned(QStringLiteral("Estado"), active_), group));
        return group;
    }

    // Returns the installed panels, advanced first, skipping empty slots, so callers can loop
    // without null checks.
    std::vector<MaterialFormPanel*> panels() const {
        std::vector<MaterialFormPanel*> shown;
        for (MaterialFormPanel* panel : {advanced_panel_, productivity_panel_}) {
            if (panel != nullptr) {
                shown.push_back(panel);
            }
        }
        return shown;
    }

    // Fills the fields from a stored article and makes it the loaded one. The name hides
    // QWidget::show() inside this class, so a plain show() call on a MaterialForm does not
    // compile.
    void show(const Material& material) {
        loaded_ = material;
        carried_notes_ = material.notes;
        code_->setText(material.sku);
        name_->setText(material.name);
        description_->setPlainText(material.description);
        brand_->setText(material.brand);
        manufacturer_reference_->setText(material.manufacturer_reference);
        barcode_->setText(material.barcode.value_or(QString()));
        choose(*category_, material.category_id);
        // Must come before the minimum is set, because the spin box rounds to its current
        // decimals. With a whole-number unit still selected, a minimum of 1.275 would be stored in
        // the box as 1.
        choose_unit(material.unit_id);
        choose_location(material.location_id, material.location_path);
        minimum_->setValue(material.minimum_stock);
        active_->setChecked(material.active);
        stock_->setText(format_quantity_with_unit(material.stock, material));
        for (MaterialFormPanel* panel : panels()) {
            panel->load_material(material);
        }
    }

    // The service's proposal; empty (with the failure shown) when it cannot make one.
    QString suggested_code() {
        QString code;
        report_errors(this, [&] { code = services_.inventory->suggest_next_sku(); });
        return code;
    }

    // Rebuilds the three combo boxes from scratch and leaves the selection to the caller. Units
    // are read from units_ and not passed in, since update_decimals() needs the same set later.
    void fill_lists(const std::vector<Category>& categories, const std::vector<Location>& locations) {
        {
            const QSignalBlocker blocker(category_);
            category_->clear();
            // This entry carries no data, so reading its id on save gives no category. It has to
            // stay at index 0, where choose() falls back to.
            category_->addItem(QStringLiteral("— Sin categoría —"));
            for (const Category& category : categories) {
                QString text = category.path.isEmpty() ? category.name : category.path;
                category_->addItem(category.active ? text : text + INACTIVE_SUFFIX, id_data(category.id));
            }
        }
        {
            // Blocking matters most here. An unblocked clear() would run update_decimals() with no
            // unit, set zero decimals and round a typed minimum of 1.275 to 1 for good.
            const QSignalBlocker blocker(unit_);
            unit_->clear();
            for (const Unit& unit : units_) {
                QString text = unit.name;
                if (!unit.symbol.isEmpty()) {
                    text += QStringLiteral(" (%1)").arg(unit.symbol);
                }
                // An inactive unit named "Caja" with symbol "cj" reads "Caja (cj) (inactiva)";
                // without a symbol it reads "Caja (inactiva)".
                unit_->addItem(unit.active ? text : text + INACTIVE_SUFFIX, id_data(unit.id));
            }
        }
        const QSignalBlocker blocker(location_);
        location_->clear();
        location_->addItem(QStringLiteral("— Sin ubicación —"));
        for (const Location& location : locations) {
            location_->addItem(location.path.isEmpty() ? location.name : location.path, id_data(location.id));
        }
    }

    // Selects the entry with this id and falls back to index 0 when there is no id or the list
    // lacks it. Signals are blocked, so listeners are not told.
    static void choose(QComboBox& list, std::optional<Id> id) {
        const QSignalBlocker blocker(&list);
        const int index = id ? list.findData(id_data(*id)) : -1;
        list.setCurrentIndex(index >= 0 ? index : 0);
    }

    // An unknown or absent id selects the first unit, and an empty list selects nothing, which
    // save() then refuses.
    void choose_unit(std::optional<Id> id) {
        const int index = id ? unit_->findData(id_data(*id)) : -1;
        unit_->setCurrentIndex(index >= 0 ? index : (unit_->count() > 0 ? 0 : -1));
        // Called directly because the signal is not enough: after a refill the first unit is
        // already current, so selecting index 0 again emits nothing and the decimals would stay
        // those of the former unit.
        update_decimals();
    }

    // Selects a listed location, or shows the article's own inactive location as an extra entry, which
    // stays the article's choice until the user picks another one.
    void choose_location(std::optional<Id> id, const std::optional<QString>& path) {
        const QSignalBlocker blocker(location_);
        // Only one article's own inactive location is ever shown.
        for (int index = location_->count() - 1; index > 0; --index) {
            // The loop runs from the end, so removing an entry does not shift those still to be
            // visited. It stops above index 0, which keeps the "no location" entry.
            if (location_->itemData(index, INACTIVE_LOCATION_PATH_ROLE).isValid()) {
                location_->removeItem(index);
            }
        }
        // Three outcomes follow. No id gives 0, the "no location" entry; a listed id gives its
        // position; an unlisted id gives -1, which falls back to 0 without a path and adds an
        // extra entry with one.
        const int index = id ? location_->findData(id_data(*id)) : 0;
        if (index >= 0 || !path) {
            location_->setCurrentIndex(std::max(index, 0));
            return;
        }
        const QString shown = path->isEmpty() ? MISSING_TEXT : *path;
        location_->addItem(shown + INACTIVE_SUFFIX, id_data(*id));
        const int added = location_->count() - 1;
        // Stores the path without the suffix. For "Nave 1" the entry reads "Nave 1 (inactiva)",
        // and reload_catalogs() gets "Nave 1" back and can rebuild the same entry. The valid role
        // value is also the mark by which the entry is found and removed.
        location_->setItemData(added, shown, INACTIVE_LOCATION_PATH_ROLE);
        location_->setCurrentIndex(added);
    }

    // Allows three decimals for units that permit fractions and none otherwise, including when no
    // unit is selected. Lowering the decimals rounds the value in the box: 2.75 becomes 3.
    void update_decimals() {
        const std::optional<Id> unit_id = id_of(unit_->currentData());
        const auto unit = std::find_if(units_.begin(), units_.end(), [&](const Unit& candidate) {
            return unit_id && candidate.id == *unit_id;
        });
        minimum_->setDecimals(unit != units_.end() && unit->allow_decimals ? 3 : 0);
    }

    AuthorizedServices services_;
    const MaterialTableModel& listed_;
    // The units behind the entries of unit_, kept because the combo box holds just their ids and
    // update_decimals() needs allow_decimals.
    std::vector<Unit> units_;
    // The stored article the form was loaded from; keeps what the form does not edit (notes without the
    // notes panel, the photo flag).
    std::optional<Material> loaded_;
    // Notes carried by the form while no panel edits them (a copy inherits its source's notes).
    QString carried_notes_;
    // The article as the last save stored it.
    std::optional<Material> saved_;

    // Both slots are created empty in the constructor. The panel pointers below stay null until
    // install_panel() is called for their slot.
    QVBoxLayout* advanced_slot_ = nullptr;
    QVBoxLayout* productivity_slot_ = nullptr;
    MaterialFormPanel* advanced_panel_ = nullptr;
    MaterialFormPanel* productivity_panel_ = nullptr;
};

namespace {

// Describes the dialog to the base class. The order of the pairs is the order of the buttons, and
// the number is the relative width: the second row adds up to 8 shares, of which "save and new"
// takes 2.
RecordEditorOptions material_options() {
    std::vector<ActionButton> actions;
    for (const auto& [action, stretch] :
         std::vector<std::pair<EditorAction, int>>{{EditorAction::New, 1},
                                                   {EditorAction::Copy, 1},
                                                   {EditorAction::Cancel, 1},
                                                   {EditorAction::Delete, 1},
                                                   {EditorAction::SaveAndNew, 2},
                                                   {EditorAction::Save, 1},
                                                   {EditorAction::Close, 1}}) {
        actions.push_back({.action = action, .stretch = stretch});
    }
    // The movement buttons come first, on a row of their own: ten buttons do not fit one row in every
    // language. They are connected by the dialog.
    actions.insert(actions.begin(), {{.text = QStringLiteral("Entrada"), .stretch = 1},
                                     {.text = QStringLiteral("Salida"), .stretch = 1},
                                     {.text = QStringLiteral("Ajustar stock"), .stretch = 2},
                                     {.stretch = 5},
                                     {.row_break = true}});
    return {.window_title = QStringLiteral("Gestión de artículos"),
            .splitter_sizes = {440, 1080},
            .search_placeholder = QStringLiteral(
                "Buscar código, artículo, categoría, ubicación, etiqueta, proveedor o referencia…"),
            // A burst of keystrokes costs one query.
            .search_delay_ms = 150,
            .inactive_text = QStringLiteral("Mostrar eliminados/inactivos"),
            .form_title = QStringLiteral("Ficha de artículo"),
            .actions = std::move(actions),
            .action_spacing = 5,
            .margins = QMargins(12, 12, 12, 12),
            .close_question = QStringLiteral("Hay cambios sin guardar. ¿Descartarlos?")};
}

}  // namespace

// Creates the model first and delegates, because the form handed to the base class constructor
// already needs a reference to it. The columns listed here are the ones the table shows.
MaterialManagerDialog::MaterialManagerDialog(const AuthorizedServices& services, std::optional<Id> initial_id,
                                             QWidget* parent)
    : MaterialManagerDialog(
          services,
          new MaterialTableModel({MaterialTableModel::Column::Code, MaterialTableModel::Column::Name,
                                  MaterialTableModel::Column::Stock, MaterialTableModel::Column::Minimum,
                                  MaterialTableModel::Column::Status}),
          initial_id, parent) {}

// Does the actual construction. The base class takes the form before this class has any members,
// so form_ is read back from it, with a cast that holds because the form is created right there.
MaterialManagerDialog::MaterialManagerDialog(const AuthorizedServices& services, MaterialTableModel* model,
                                             std::optional<Id> initial_id, QWidget* parent)
    : RecordEditorDialog(material_options(), new MaterialForm(services, *model), parent),
      services_(services),
      form_(static_cast<MaterialForm*>(form())),
      model_(model) {
    // The model was created before the dialog existed and had no parent. From here on the dialog
    // owns and deletes it.
    model_->setParent(this);
    setMinimumSize(MINIMUM_WIDTH, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Leaves 80 pixels of the screen free within fixed bounds. A 1366 x 768 work area gives
        // 1286 x 688, while 1920 x 1080 is held to 1700 x 820.
        resize(std::min(1700, std::max(1120, available.width() - 80)),
               std::min(820, std::max(600, available.height() - 80)));
    } else {
        resize(1500, 800);
    }
    splitter()->setStretchFactor(0, 2);
    splitter()->setStretchFactor(1, 5);
    list_panel()->setMinimumWidth(360);
    // At least 640 px, more when the action rows need it in the interface language.
    form_->setMinimumWidth(640 - form_panel()->layout()->contentsMargins().left());
    form_panel()->layout()->setSpacing(8);
    // The column number is looked up in the model, so the status pill stays on the right column if
    // the column list in the public constructor is reordered.
    table()->setItemDelegateForColumn(model_->section_of(MaterialTableModel::Column::Status),
                                      new StatusPillDelegate(table()));

    // Runs for list queries. The catalogs come first, so that an article selected from the fresh
    // rows finds its category, unit and location in the combo boxes; if they fail, the exception
    // leaves before the model is touched.
    list_model_records(model_, [this](const RecordQuery& query) {
        form_->reload_catalogs();
        model_->set_materials(services_.inventory->list_materials(
            {.search = query.search, .include_inactive = query.include_inactive}));
    });
    delete_records(
        [this](Id id) {
            // The name for the question comes from the listed row. An article that is not listed
            // is still asked about, with an empty name between the quotes.
            const std::optional<int> row = model_->row_of(id);
            const QString name = row ? model_->material_at(*row)->name : QString();
            return confirm_structural_delete(
                this, QStringLiteral("el artículo «") + name + QStringLiteral("»"), DELETE_DETAILS);
        },
        [this](Id id) { services_.inventory->delete_material(id); });

    // The movement buttons have no EditorAction and are found by their text. The literals here, in
    // the rights table below and in update_movement_buttons() must match those in
    // material_options().
    connect(button(QStringLiteral("Entrada")), &QPushButton::clicked, this,
            [this] { register_movement(MovementType::Entry); });
    connect(button(QStringLiteral("Salida")), &QPushButton::clicked, this,
            [this] { register_movement(MovementType::Exit); });
    connect(button(QStringLiteral("Ajustar stock")), &QPushButton::clicked, this,
            [this] { register_movement(MovementType::Adjustment); });
    connect(this, &RecordEditorDialog::current_changed, this,
            &MaterialManagerDialog::update_movement_buttons);
    // Ties the buttons to operations of the inventory service. Saving is tied to the update right
    // and "save and new" to the create right, and adjusting stock is listed under set_stock.
    restrict_to_rights(*this, services_, SERVICE_INVENTORY,
                       {{button(EditorAction::New), "create_material"},
                        {button(EditorAction::Copy), "create_material"},
                        {button(EditorAction::SaveAndNew), "create_material"},
                        {button(EditorAction::Save), "update_material"},
                        {button(EditorAction::Delete), "delete_material"},
                        {button(QStringLiteral("Entrada")), "register_entry"},
                        {button(QStringLiteral("Salida")), "register_exit"},
                        {button(QStringLiteral("Ajustar stock")), "set_stock"}});
    // The shortcuts go through trigger() with the same actions as the buttons, so there is one
    // path for both.
    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, this,
            [this] { trigger(EditorAction::New); });
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            [this] { trigger(EditorAction::Save); });

    auto* import_row = new QHBoxLayout;
    auto* import_button = new QPushButton(QStringLiteral("Importar Excel/CSV"), list_panel());
    auto* template_button = new QPushButton(QStringLiteral("Plantilla Excel"), list_panel());
    import_row->addWidget(import_button);
    import_row->addWidget(template_button);
    list_tools()->addLayout(import_row);
    auto* commercial_row = new QHBoxLayout;
    auto* suppliers_button = new QPushButton(QStringLiteral("Proveedores"), list_panel());
    auto* trade_button = new QPushButton(QStringLiteral("Compras / ventas"), list_panel());
    commercial_row->addWidget(suppliers_button);
    commercial_row->addWidget(trade_button);
    list_tools()->addLayout(commercial_row);
    connect(suppliers_button, &QPushButton::clicked, this, [this] {
        open_supplier_manager(this, services_);
        refresh(current_id());
    });
    connect(trade_button, &QPushButton::clicked, this, [this] {
        open_trade_history(this, services_);
        // The result of the trade history is not inspected, so listeners are told after each
        // visit, before the list is reloaded.
        emit changed();
        refresh(current_id());
    });
    // The import service can be absent. Its presence is passed along with the right to use it, so
    // both conditions are decided in one call.
    offer_if_allowed(import_button, services_, "importing", "execute", services_.importing != nullptr);
    offer_if_allowed(template_button, services_, "importing", "create_template",
                     services_.importing != nullptr);
    // The lambda is needed for the default argument: a pointer to the member function does not
    // carry it, and the signal's bool is no ImportFilePrompts.
    connect(import_button, &QPushButton::clicked, this, [this] { import_materials(); });
    connect(template_button, &QPushButton::clicked, this, &MaterialManagerDialog::save_template);
    MaterialCodeDrawings drawings;
    // Without the asset service both drawing functions keep their default value, and the panel is
    // created all the same.
    if (services_.assets) {
        drawings.qr_svg = [assets = services_.assets](Id id) { return assets->qr_svg(id); };
        drawings.barcode_svg = [assets = services_.assets](Id id) { return assets->barcode_svg(id); };
    }
    // Installed before open_on(), so the initial article reaches the panel through the normal
    // load.
    install_panel(PanelSlot::Advanced, new MaterialAdvancedWidget(services_, std::move(drawings)));

    // Comes last because opening an article relies on the list callback, the connections and the
    // panel set up above.
    open_on(initial_id);
}

MaterialManagerDialog::~MaterialManagerDialog() = default;

// Announces the change and reloads the list only when the import reports success; otherwise the
// dialog stays as it was.
void MaterialManagerDialog::import_materials(const ImportFilePrompts& prompts) {
    if (import_materials_from_file(this, services_, prompts)) {
        emit changed();
        refresh();
    }
}

void MaterialManagerDialog::save_template() {
    save_import_template(this, services_);
}

void MaterialManagerDialog::install_panel(PanelSlot slot, MaterialFormPanel* panel) {
    form_->install_panel(slot, panel);
}

void MaterialManagerDialog::save_record(bool prepare_new) {
    trigger(prepare_new ? EditorAction::SaveAndNew : EditorAction::Save);
}

// Reads the article anew from the service, so the movement starts from the current stock and not
// from the copy in the form. Nothing happens without a selected article, when the read fails or
// when the movement dialog is not accepted.
void MaterialManagerDialog::register_movement(MovementType movement_type) {
    const std::optional<Id> id = current_id();
    Material material;
    // The order of the two tests matters: without an id the service is not called, and *id is
    // never read empty.
    if (!id || !report_errors(this, [&] { material = services_.inventory->get_material(*id); })) {
        return;
    }
    MovementDialog dialog(services_, material, movement_type, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Sent as soon as the movement is accepted, ahead of the two re-reads below, so listeners hear
    // of it even when one of those fails.
    emit changed();
    // The stock shown follows even when the article is not listed under the current search; the list
    // refresh below reports a failing store.
    report_errors(this, [&] { form_->show_stock(services_.inventory->get_material(material.id)); });
    refresh(material.id);
}

// Connected to current_changed, so the three buttons follow the article held by the form: off for
// new, copied and inactive ones.
void MaterialManagerDialog::update_movement_buttons() {
    const bool movable = form_->movable();
    for (const char* text : {"Entrada", "Salida", "Ajustar stock"}) {
        set_action_enabled(button(QString::fromUtf8(text)), movable);
    }
}

// The base class handles the event first. Qt sends LayoutRequest when the layout has to be redone,
// for example after a button text changed, and the minimum width is then worked out again.
bool MaterialManagerDialog::event(QEvent* event) {
    const bool handled = RecordEditorDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && layout() != nullptr) {
        // The minimum width grows with the translated button texts, never below its own.
        const int needed = std::max(MINIMUM_WIDTH, layout()->totalMinimumSize().width());
        // Setting the width only when it differs avoids needless further layout work. If the
        // layout needs 1180 pixels the minimum becomes 1180, and it falls back to 1040 when
        // shorter texts need less.
        if (minimumWidth() != needed) {
            setMinimumWidth(needed);
        }
    }
    return handled;
}

void MaterialManagerDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer a plain Escape with reject(), so the key is taken here and not passed
    // on. Escape with a modifier goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc restores the stored values; it never closes the dialog.
        trigger(EditorAction::Cancel);
        event->accept();
        return;
    }
    RecordEditorDialog::keyPressEvent(event);
}

// The cast is not checked at run time, so the base class's list view has to be a QTableView.
QTableView* MaterialManagerDialog::table() const {
    return static_cast<QTableView*>(list_view());
}
// This and the accessors below return the form's own widgets. The form keeps ownership, so the
// pointers end with the dialog, and a value set through them counts as an edit in state().
QLineEdit* MaterialManagerDialog::code_field() const {
    return form_->code_;
}
QLineEdit* MaterialManagerDialog::name_field() const {
    return form_->name_;
}
QPlainTextEdit* MaterialManagerDialog::description_field() const {
    return form_->description_;
}
QComboBox* MaterialManagerDialog::category_field() const {
    return form_->category_;
}
QComboBox* MaterialManagerDialog::unit_field() const {
    return form_->unit_;
}
QComboBox* MaterialManagerDialog::location_field() const {
    return form_->location_;
}
QLineEdit* MaterialManagerDialog::brand_field() const {
    return form_->brand_;
}
QLineEdit* MaterialManagerDialog::manufacturer_reference_field() const {
    return form_->manufacturer_reference_;
}
QLineEdit* MaterialManagerDialog::barcode_field() const {
    return form_->barcode_;
}
QDoubleSpinBox* MaterialManagerDialog::minimum_field() const {
    return form_->minimum_;
}
QLabel* MaterialManagerDialog::stock_label() const {
    return form_->stock_;
}
QCheckBox* MaterialManagerDialog::active_box() const {
    return form_->active_;
}

}  // namespace almacenario
