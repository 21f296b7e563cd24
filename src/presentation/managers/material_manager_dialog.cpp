#include "presentation/managers/material_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "presentation/components/status_pill.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/dialogs/movement_dialog.h"
#include "presentation/formatting.h"
#include "presentation/models/material_table_model.h"
#include "presentation/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace almacenario {
namespace {

const QString APP_TITLE = QStringLiteral("Almacenario");
const QString DISCARD_QUESTION = QStringLiteral("Hay cambios sin guardar. ¿Descartarlos?");
const QString SEARCH_PLACEHOLDER =
    QStringLiteral("Buscar código, artículo, categoría, ubicación, etiqueta, proveedor o referencia…");
const QString DELETE_DETAILS = QStringLiteral(
    "Se borrará definitivamente de la base de datos junto con su foto, stock, movimientos, ubicaciones, "
    "proveedores, precios, recuentos y demás registros asociados. Esta acción no se puede deshacer salvo "
    "restaurando una copia de seguridad.");
const QString INACTIVE_SUFFIX = QStringLiteral(" (inactiva)");

// Typing pause after which the list follows the search text.
constexpr int SEARCH_DELAY_MS = 150;
constexpr double MINIMUM_MAXIMUM = 999999999.0;
// Marks the extra entry that shows an article's own inactive location.
constexpr int INACTIVE_LOCATION_PATH_ROLE = Qt::UserRole + 1;

std::optional<Id> id_of(const QVariant& data) {
    if (!data.isValid()) {
        return std::nullopt;
    }
    return data.value<qint64>();
}

QVariant id_data(Id id) {
    return QVariant::fromValue<qint64>(id);
}

// Runs a service call; a failure is shown over `parent` and reported as false.
template <typename Body>
bool run_guarded(QWidget* parent, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& error) {
        show_error(parent, error);
    } catch (...) {
        show_unknown_error(parent);
    }
    return false;
}

QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(new QLabel(caption, column));
    layout->addWidget(field);
    // Captions of fields of different heights stay on one line.
    layout->addStretch(1);
    return column;
}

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

MaterialManagerDialog::MaterialManagerDialog(const AuthorizedServices& services, std::optional<Id> initial_id,
                                             QWidget* parent)
    : QDialog(parent), services_(services) {
    build();
    if (initial_id) {
        refresh(initial_id);
        if (current_id_ != initial_id) {
            // Not listed (an inactive article, say): the form still opens on it.
            Material material;
            if (run_guarded(this, [&] { material = services_.inventory->get_material(*initial_id); })) {
                load_into_form(material);
            } else {
                reset_to_new();
            }
        }
    } else {
        refresh();
        reset_to_new();
    }
    take_clean_signature();
}

MaterialManagerDialog::~MaterialManagerDialog() = default;

void MaterialManagerDialog::build() {
    setWindowTitle(QStringLiteral("Gestión de artículos"));
    setModal(true);
    setMinimumSize(1040, 560);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        resize(std::min(1700, std::max(1120, available.width() - 80)),
               std::min(820, std::max(600, available.height() - 80)));
    } else {
        resize(1500, 800);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(build_list_panel());
    splitter->addWidget(build_form_panel());
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    splitter->setSizes({440, 1080});
    layout->addWidget(splitter);

    search_timer_ = new QTimer(this);
    search_timer_->setSingleShot(true);
    search_timer_->setInterval(SEARCH_DELAY_MS);
    connect(search_timer_, &QTimer::timeout, this, &MaterialManagerDialog::apply_search);

    connect(new QShortcut(QKeySequence::New, this), &QShortcut::activated, this,
            &MaterialManagerDialog::new_record);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            [this] { save_record(false); });
}

QWidget* MaterialManagerDialog::build_list_panel() {
    auto* panel = new QWidget(this);
    panel->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 8, 0);

    search_ = new QLineEdit(panel);
    search_->setMaxLength(SEARCH_TEXT_MAX);
    search_->setPlaceholderText(SEARCH_PLACEHOLDER);
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textEdited, this, &MaterialManagerDialog::on_search_edited);
    layout->addWidget(search_);

    show_inactive_ = new QCheckBox(QStringLiteral("Mostrar eliminados/inactivos"), panel);
    connect(show_inactive_, &QCheckBox::toggled, this, &MaterialManagerDialog::on_show_inactive_toggled);
    layout->addWidget(show_inactive_);

    using Column = MaterialTableModel::Column;
    model_ = new MaterialTableModel(
        {Column::Code, Column::Name, Column::Stock, Column::Minimum, Column::Status}, this);
    table_ = new QTableView(panel);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    table_->setItemDelegateForColumn(model_->section_of(Column::Status), new StatusPillDelegate(table_));
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MaterialManagerDialog::on_selection_changed);
    connect(table_, &QTableView::doubleClicked, this, &MaterialManagerDialog::on_row_activated);
    layout->addWidget(table_, 1);
    return panel;
}

QWidget* MaterialManagerDialog::build_form_panel() {
    auto* panel = new QWidget(this);
    panel->setMinimumWidth(640);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Ficha de artículo"), panel);
    title->setObjectName(OBJECT_SECTION_TITLE);
    layout->addWidget(title);

    auto* scroll = new QScrollArea(panel);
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
    // Places of the photo/codes/notes panel and of the classification and economy panel.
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

    auto* actions = new QHBoxLayout();
    actions->setSpacing(5);
    const auto add_button = [&](const QString& text, int stretch) {
        auto* button = new QPushButton(text, panel);
        button->setAutoDefault(false);
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        actions->addWidget(button, stretch);
        return button;
    };
    entry_button_ = add_button(QStringLiteral("Entrada"), 1);
    exit_button_ = add_button(QStringLiteral("Salida"), 1);
    adjust_button_ = add_button(QStringLiteral("Ajustar stock"), 2);
    new_button_ = add_button(QStringLiteral("Nuevo"), 1);
    copy_button_ = add_button(QStringLiteral("Copiar"), 1);
    cancel_button_ = add_button(QStringLiteral("Cancelar"), 1);
    delete_button_ = add_button(QStringLiteral("Eliminar"), 1);
    save_new_button_ = add_button(QStringLiteral("Guardar y nuevo"), 2);
    save_button_ = add_button(QStringLiteral("Guardar"), 1);
    save_button_->setObjectName(OBJECT_PRIMARY_BUTTON);
    close_button_ = add_button(QStringLiteral("Cerrar"), 1);
    layout->addLayout(actions);

    connect(entry_button_, &QPushButton::clicked, this, [this] { register_movement(MovementType::Entry); });
    connect(exit_button_, &QPushButton::clicked, this, [this] { register_movement(MovementType::Exit); });
    connect(adjust_button_, &QPushButton::clicked, this, [this] { register_movement(MovementType::Adjustment); });
    connect(new_button_, &QPushButton::clicked, this, &MaterialManagerDialog::new_record);
    connect(copy_button_, &QPushButton::clicked, this, &MaterialManagerDialog::duplicate_selected);
    connect(cancel_button_, &QPushButton::clicked, this, &MaterialManagerDialog::cancel_edit);
    connect(delete_button_, &QPushButton::clicked, this, &MaterialManagerDialog::toggle_deleted);
    connect(save_new_button_, &QPushButton::clicked, this, [this] { save_record(true); });
    connect(save_button_, &QPushButton::clicked, this, [this] { save_record(false); });
    connect(close_button_, &QPushButton::clicked, this, &MaterialManagerDialog::reject);
    return panel;
}

QWidget* MaterialManagerDialog::build_general_group() {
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
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] { update_decimals(); });
    location_ = new QComboBox(group);
    form->addRow(QStringLiteral("Ubicación predeterminada"), location_);

    brand_ = new QLineEdit();
    manufacturer_reference_ = new QLineEdit();
    barcode_ = new QLineEdit();
    form->addRow(QStringLiteral("Identificación"),
                 three_columns(captioned(QStringLiteral("Marca"), brand_, nullptr),
                               captioned(QStringLiteral("Ref. fabricante"), manufacturer_reference_, nullptr),
                               captioned(QStringLiteral("Código de barras"), barcode_, nullptr), group));

    minimum_ = new QDoubleSpinBox();
    minimum_->setRange(0.0, MINIMUM_MAXIMUM);
    stock_ = new QLabel(QStringLiteral("0"));
    stock_->setObjectName(OBJECT_SECTION_TITLE);
    active_ = new QCheckBox(QStringLiteral("Artículo activo"));
    active_->setChecked(true);
    form->addRow(QStringLiteral("Almacenario"),
                 three_columns(captioned(QStringLiteral("Stock mínimo"), minimum_, nullptr),
                               captioned(QStringLiteral("Stock total"), stock_, nullptr),
                               captioned(QStringLiteral("Estado"), active_, nullptr), group));
    return group;
}

void MaterialManagerDialog::install_panel(PanelSlot slot, MaterialFormPanel* panel) {
    MaterialFormPanel*& installed = slot == PanelSlot::Advanced ? advanced_panel_ : productivity_panel_;
    QVBoxLayout* layout = slot == PanelSlot::Advanced ? advanced_slot_ : productivity_slot_;
    delete installed;
    installed = panel;
    if (panel == nullptr) {
        return;
    }
    layout->addWidget(panel);
    if (loaded_) {
        panel->load_material(*loaded_);
    } else {
        panel->new_record();
    }
}

QPushButton* MaterialManagerDialog::button(const QString& text) const {
    for (QPushButton* candidate :
         {entry_button_, exit_button_, adjust_button_, new_button_, copy_button_, cancel_button_,
          delete_button_, save_new_button_, save_button_, close_button_}) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

// ---- catalogue lists ----

bool MaterialManagerDialog::reload_catalogs() {
    const std::optional<Id> category = id_of(category_->currentData());
    const std::optional<Id> unit = id_of(unit_->currentData());
    const std::optional<Id> location = id_of(location_->currentData());
    const QVariant inactive_path = location_->currentData(INACTIVE_LOCATION_PATH_ROLE);

    std::vector<Category> categories;
    std::vector<Unit> units;
    std::vector<Location> locations;
    if (!run_guarded(this, [&] {
            categories = services_.catalog->list_categories(true);
            units = services_.catalog->list_units(true);
            locations = services_.catalog->list_locations(false);
        })) {
        return false;
    }
    categories_ = std::move(categories);
    units_ = std::move(units);
    locations_ = std::move(locations);
    fill_category_list();
    fill_unit_list();
    fill_location_list();
    choose_category(category);
    choose_unit(unit);
    choose_location(
        location, inactive_path.isValid() ? std::optional<QString>(inactive_path.toString()) : std::nullopt);
    return true;
}

void MaterialManagerDialog::fill_category_list() {
    const QSignalBlocker blocker(category_);
    category_->clear();
    category_->addItem(QStringLiteral("— Sin categoría —"));
    for (const Category& category : categories_) {
        QString text = category.path.isEmpty() ? category.name : category.path;
        if (!category.active) {
            text += INACTIVE_SUFFIX;
        }
        category_->addItem(text, id_data(category.id));
    }
}

void MaterialManagerDialog::fill_unit_list() {
    const QSignalBlocker blocker(unit_);
    unit_->clear();
    for (const Unit& unit : units_) {
        QString text = unit.name;
        if (!unit.symbol.isEmpty()) {
            text += QStringLiteral(" (%1)").arg(unit.symbol);
        }
        if (!unit.active) {
            text += INACTIVE_SUFFIX;
        }
        unit_->addItem(text, id_data(unit.id));
    }
}

void MaterialManagerDialog::fill_location_list() {
    const QSignalBlocker blocker(location_);
    location_->clear();
    location_->addItem(QStringLiteral("— Sin ubicación —"));
    for (const Location& location : locations_) {
        location_->addItem(location.path.isEmpty() ? location.name : location.path, id_data(location.id));
    }
}

void MaterialManagerDialog::choose_category(std::optional<Id> id) {
    const QSignalBlocker blocker(category_);
    const int index = id ? category_->findData(id_data(*id)) : -1;
    category_->setCurrentIndex(index >= 0 ? index : 0);
}

void MaterialManagerDialog::choose_unit(std::optional<Id> id) {
    const int index = id ? unit_->findData(id_data(*id)) : -1;
    unit_->setCurrentIndex(index >= 0 ? index : (unit_->count() > 0 ? 0 : -1));
    update_decimals();
}

void MaterialManagerDialog::choose_location(std::optional<Id> id, const std::optional<QString>& path) {
    const QSignalBlocker blocker(location_);
    // Only one article's own inactive location is ever shown.
    for (int index = location_->count() - 1; index > 0; --index) {
        if (location_->itemData(index, INACTIVE_LOCATION_PATH_ROLE).isValid()) {
            location_->removeItem(index);
        }
    }
    if (!id) {
        location_->setCurrentIndex(0);
        return;
    }
    const int index = location_->findData(id_data(*id));
    if (index >= 0) {
        location_->setCurrentIndex(index);
        return;
    }
    if (!path) {
        location_->setCurrentIndex(0);
        return;
    }
    // An inactive (unlisted) location stays the article's choice until the user picks another one.
    const QString shown = path->isEmpty() ? MISSING_TEXT : *path;
    location_->addItem(shown + INACTIVE_SUFFIX, id_data(*id));
    const int added = location_->count() - 1;
    location_->setItemData(added, shown, INACTIVE_LOCATION_PATH_ROLE);
    location_->setCurrentIndex(added);
}

// ---- list ----

void MaterialManagerDialog::refresh(std::optional<Id> select_id) {
    if (!reload_catalogs() || !list_materials()) {
        return;
    }
    const std::optional<Id> target = select_id ? select_id : current_id_;
    select_row_of(target);
    const std::optional<int> row = target ? model_->row_of(*target) : std::nullopt;
    if (row) {
        const Material listed = *model_->material_at(*row);
        if (listed.id == current_id_ && has_unsaved_changes()) {
            // Keep the user's edits; only the stored figures follow.
            if (loaded_) {
                loaded_->stock = listed.stock;
                loaded_->stock_status = listed.stock_status;
            }
            stock_->setText(format_quantity_with_unit(listed.stock, listed));
        } else {
            load_into_form(listed);
            take_clean_signature();
        }
    }
    update_buttons();
}

bool MaterialManagerDialog::list_materials() {
    std::vector<Material> materials;
    if (!run_guarded(this, [&] {
            materials = services_.inventory->list_materials(
                {.search = search_->text(), .include_inactive = show_inactive_->isChecked()});
        })) {
        return false;
    }
    applied_search_ = search_->text();
    selecting_ = true;
    model_->set_materials(std::move(materials));
    selecting_ = false;
    return true;
}

void MaterialManagerDialog::select_row_of(std::optional<Id> id) {
    selecting_ = true;
    QItemSelectionModel* selection = table_->selectionModel();
    const std::optional<int> row = id ? model_->row_of(*id) : std::nullopt;
    if (row) {
        const QModelIndex index = model_->index(*row, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table_->scrollTo(index);
    } else {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    selecting_ = false;
    update_buttons();
}

std::optional<Id> MaterialManagerDialog::selected_id() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const Material* material = model_->material_at(rows.first().row());
    return material ? std::optional<Id>(material->id) : std::nullopt;
}

void MaterialManagerDialog::on_selection_changed() {
    if (selecting_) {
        return;
    }
    const std::optional<Id> selected = selected_id();
    if (!selected || selected == current_id_) {
        update_buttons();
        return;
    }
    if (!confirm_discard()) {
        select_row_of(current_id_);
        return;
    }
    const Material material = *model_->material_at(*model_->row_of(*selected));
    load_into_form(material);
    take_clean_signature();
}

void MaterialManagerDialog::on_row_activated(const QModelIndex& index) {
    const Material* material = model_->material_at(index.row());
    // Another row is loaded by the selection change; the form's own row reloads its stored values.
    if (material == nullptr || material->id != current_id_ || !has_unsaved_changes() || !confirm_discard()) {
        return;
    }
    const Material listed = *material;
    load_into_form(listed);
    take_clean_signature();
}

void MaterialManagerDialog::on_search_edited() {
    if (has_unsaved_changes()) {
        if (!confirm_discard()) {
            search_->setText(applied_search_);
            return;
        }
        discard_edits();
    }
    search_timer_->start();
}

void MaterialManagerDialog::apply_search() {
    search_timer_->stop();
    refresh();
}

void MaterialManagerDialog::on_show_inactive_toggled() {
    if (has_unsaved_changes()) {
        if (!confirm_discard()) {
            const QSignalBlocker blocker(show_inactive_);
            show_inactive_->setChecked(!show_inactive_->isChecked());
            return;
        }
        discard_edits();
    }
    refresh();
}

// ---- form ----

void MaterialManagerDialog::load_into_form(const Material& material) {
    current_id_ = material.id;
    loaded_ = material;
    carried_notes_ = material.notes;
    code_->setText(material.sku);
    name_->setText(material.name);
    description_->setPlainText(material.description);
    brand_->setText(material.brand);
    manufacturer_reference_->setText(material.manufacturer_reference);
    barcode_->setText(material.barcode.value_or(QString()));
    choose_category(material.category_id);
    choose_unit(material.unit_id);
    choose_location(material.location_id, material.location_path);
    update_decimals();
    minimum_->setValue(material.minimum_stock);
    active_->setChecked(material.active);
    stock_->setText(format_quantity_with_unit(material.stock, material));
    for (MaterialFormPanel* panel : {advanced_panel_, productivity_panel_}) {
        if (panel != nullptr) {
            panel->load_material(material);
        }
    }
    update_buttons();
}

void MaterialManagerDialog::reset_to_new() {
    current_id_.reset();
    loaded_.reset();
    carried_notes_.clear();
    select_row_of(std::nullopt);
    QString code;
    run_guarded(this, [&] { code = services_.inventory->suggest_next_sku(); });
    code_->setText(code);
    name_->clear();
    description_->clear();
    brand_->clear();
    manufacturer_reference_->clear();
    barcode_->clear();
    reload_catalogs();
    choose_category(std::nullopt);
    choose_unit(std::nullopt);
    choose_location(std::nullopt, std::nullopt);
    update_decimals();
    minimum_->setValue(0.0);
    active_->setChecked(true);
    stock_->setText(QStringLiteral("0"));
    for (MaterialFormPanel* panel : {advanced_panel_, productivity_panel_}) {
        if (panel != nullptr) {
            panel->new_record();
        }
    }
    update_buttons();
    name_->setFocus();
    take_clean_signature();
}

void MaterialManagerDialog::new_record() {
    if (!confirm_discard()) {
        return;
    }
    reset_to_new();
}

void MaterialManagerDialog::duplicate_selected() {
    const std::optional<Id> selected = selected_id();
    if (!selected) {
        return;
    }
    const Material source = *model_->material_at(*model_->row_of(*selected));
    if (!confirm_discard()) {
        return;
    }
    prepare_copy_of(source);
}

void MaterialManagerDialog::prepare_copy_of(const Material& source) {
    QString code;
    run_guarded(this, [&] { code = services_.inventory->suggest_next_sku(); });
    current_id_.reset();
    loaded_.reset();
    carried_notes_ = source.notes;
    select_row_of(std::nullopt);
    code_->setText(code);
    name_->setText(source.name);
    description_->setPlainText(source.description);
    brand_->setText(source.brand);
    manufacturer_reference_->setText(source.manufacturer_reference);
    barcode_->clear();
    choose_category(source.category_id);
    choose_unit(source.unit_id);
    choose_location(source.location_id, source.location_path);
    update_decimals();
    minimum_->setValue(source.minimum_stock);
    active_->setChecked(true);
    stock_->setText(QStringLiteral("0"));
    for (MaterialFormPanel* panel : {advanced_panel_, productivity_panel_}) {
        if (panel != nullptr) {
            panel->prepare_copy(source);
        }
    }
    update_buttons();
    name_->setFocus();
    // The clean signature stays that of the source: the copy is unsaved.
}

void MaterialManagerDialog::cancel_edit() {
    if (!current_id_) {
        reset_to_new();
        return;
    }
    Material material;
    if (!run_guarded(this, [&] { material = services_.inventory->get_material(*current_id_); })) {
        return;
    }
    load_into_form(material);
    take_clean_signature();
    refresh(material.id);
}

void MaterialManagerDialog::discard_edits() {
    if (current_id_) {
        Material material;
        try {
            material = services_.inventory->get_material(*current_id_);
        } catch (...) {
            // Gone meanwhile: nothing stored to go back to.
            reset_to_new();
            return;
        }
        load_into_form(material);
        take_clean_signature();
        return;
    }
    reset_to_new();
}

void MaterialManagerDialog::update_decimals() {
    const std::optional<Id> unit_id = id_of(unit_->currentData());
    bool decimals = false;
    for (const Unit& unit : units_) {
        if (unit_id && unit.id == *unit_id) {
            decimals = unit.allow_decimals;
            break;
        }
    }
    minimum_->setDecimals(decimals ? 3 : 0);
}

void MaterialManagerDialog::update_buttons() {
    const bool movable = current_id_.has_value() && active_->isChecked();
    entry_button_->setEnabled(movable);
    exit_button_->setEnabled(movable);
    adjust_button_->setEnabled(movable);
    copy_button_->setEnabled(selected_id().has_value());
}

MaterialManagerDialog::FormSignature MaterialManagerDialog::form_signature() const {
    FormSignature signature;
    signature.id = current_id_;
    signature.sku = code_->text();
    signature.name = name_->text();
    signature.description = description_->toPlainText();
    signature.category_id = id_of(category_->currentData());
    signature.unit_id = id_of(unit_->currentData());
    signature.location_id = id_of(location_->currentData());
    signature.brand = brand_->text();
    signature.manufacturer_reference = manufacturer_reference_->text();
    signature.barcode = barcode_->text();
    signature.minimum = std::round(minimum_->value() * 1e6) / 1e6;
    signature.active = active_->isChecked();
    return signature;
}

void MaterialManagerDialog::take_clean_signature() {
    clean_signature_ = form_signature();
}

bool MaterialManagerDialog::has_unsaved_changes() const {
    for (const MaterialFormPanel* panel : {advanced_panel_, productivity_panel_}) {
        if (panel != nullptr && panel->has_unsaved_changes()) {
            return true;
        }
    }
    return clean_signature_.has_value() && form_signature() != *clean_signature_;
}

bool MaterialManagerDialog::confirm_discard() {
    if (!has_unsaved_changes()) {
        return true;
    }
    return QMessageBox::question(this, APP_TITLE, DISCARD_QUESTION, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// ---- writes ----

void MaterialManagerDialog::save_record(bool prepare_new) {
    const std::optional<Id> unit_id = id_of(unit_->currentData());
    if (!unit_id) {
        QMessageBox::warning(this, APP_TITLE, QStringLiteral("Debes seleccionar una unidad."));
        return;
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
    const std::optional<QString> panel_notes = advanced_panel_ ? advanced_panel_->notes() : std::nullopt;
    fields.notes = panel_notes.value_or(carried_notes_);
    fields.minimum_stock = minimum_->value();
    const bool active = active_->isChecked();

    bool committed = false;
    Material saved;
    const bool succeeded = run_guarded(this, [&] {
        if (!current_id_) {
            saved = services_.inventory->create_material(fields);
            // From here on the article exists: a second save updates it instead of creating another.
            current_id_ = saved.id;
            loaded_ = saved;
            committed = true;
            if (!active) {
                saved.active = false;
                saved = services_.inventory->update_material(saved);
                loaded_ = saved;
            }
        } else {
            Material updated = loaded_ ? *loaded_ : services_.inventory->get_material(*current_id_);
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
            updated.active = active;
            saved = services_.inventory->update_material(updated);
            loaded_ = saved;
            committed = true;
        }
        if (advanced_panel_ != nullptr) {
            saved = advanced_panel_->persist_after_save(saved);
        }
        if (productivity_panel_ != nullptr) {
            productivity_panel_->persist_after_save(saved);
        }
        saved = services_.inventory->get_material(saved.id);
    });
    if (!succeeded) {
        if (committed) {
            // The article itself is stored: the opener must see it, and the form keeps what is pending.
            emit changed();
            refresh(current_id_);
        }
        return;
    }

    emit changed();
    load_into_form(saved);
    take_clean_signature();
    refresh(saved.id);
    if (prepare_new) {
        reset_to_new();
    } else {
        closing_after_save_ = true;
        accept();
    }
}

void MaterialManagerDialog::toggle_deleted() {
    const std::optional<Id> selected = selected_id();
    if (!selected) {
        return;
    }
    const Material material = *model_->material_at(*model_->row_of(*selected));
    if (!confirm_structural_delete(
            this, QStringLiteral("el artículo «") + material.name + QStringLiteral("»"), DELETE_DETAILS)) {
        return;
    }
    if (!run_guarded(this, [&] { services_.inventory->delete_material(material.id); })) {
        return;
    }
    emit changed();
    reset_to_new();
    refresh();
}

void MaterialManagerDialog::register_movement(MovementType movement_type) {
    if (!current_id_) {
        return;
    }
    Material material;
    if (!run_guarded(this, [&] { material = services_.inventory->get_material(*current_id_); })) {
        return;
    }
    MovementDialog dialog(services_, material, movement_type, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    emit changed();
    // The stock shown follows even when the article is not listed under the current search.
    try {
        const Material updated = services_.inventory->get_material(material.id);
        if (loaded_ && loaded_->id == updated.id) {
            loaded_->stock = updated.stock;
            loaded_->stock_status = updated.stock_status;
        }
        stock_->setText(format_quantity_with_unit(updated.stock, updated));
    } catch (...) {
        // The list refresh below reports a failing store.
    }
    refresh(material.id);
}

// ---- closing ----

void MaterialManagerDialog::reject() {
    if (!closing_after_save_ && has_unsaved_changes()) {
        if (QMessageBox::question(this, APP_TITLE, DISCARD_QUESTION, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes) {
            return;
        }
    }
    QDialog::reject();
}

void MaterialManagerDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc restores the stored values; it never closes the dialog.
        cancel_edit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace almacenario
