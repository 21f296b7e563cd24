#include "presentation/managers/category_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "presentation/managers/copy_naming.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace almacenario {
namespace {

ManagerConfig category_config() {
    ManagerConfig config;
    config.window_title = QStringLiteral("Gestión de categorías");
    config.initial_size = QSize(1080, 680);
    config.splitter_sizes = {470, 610};
    config.search_placeholder = QStringLiteral("Buscar categoría automáticamente…");
    config.hierarchical = true;
    config.columns = {QStringLiteral("Categoría"), QStringLiteral("Estado")};
    config.form_title = QStringLiteral("Categoría / subcategoría");
    config.root_entry = QStringLiteral("— Categoría raíz —");
    config.record_kind = QStringLiteral("la categoría");
    config.add_inside_message = QStringLiteral("Selecciona primero la categoría contenedora.");
    config.delete_details = QStringLiteral(
        "Se borrará definitivamente de la base de datos junto con sus subcategorías. Los artículos NO se "
        "borrarán: quedarán sin categoría hasta que los reasignes.");
    return config;
}

QString status_text(bool active) {
    return active ? QStringLiteral("Activa") : QStringLiteral("Eliminada");
}

}  // namespace

CategoryManagerDialog::CategoryManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                             QWidget* parent)
    : ManagerBase(category_config(), parent), services_(std::move(services)) {
    name_ = new QLineEdit(this);
    description_ = new QPlainTextEdit(this);
    description_->setFixedHeight(130);
    form()->addRow(QStringLiteral("Nombre*"), name_);
    form()->addRow(QStringLiteral("Pertenece a"), parent_combo());
    form()->addRow(QStringLiteral("Descripción"), description_);
    finish_setup(initial_id);
}

std::vector<ManagerRow> CategoryManagerDialog::load_rows(bool /*include_inactive*/) {
    categories_ = services_.catalog->list_categories(false);
    created_.reset();
    std::vector<ManagerRow> rows;
    rows.reserve(categories_.size());
    for (const Category& category : categories_) {
        const QString label = category.path.isEmpty() ? category.name : category.path;
        rows.push_back({category.id,
                        category.parent_id,
                        category.name,
                        label,
                        category.active,
                        {category.name, status_text(category.active)},
                        {category.name, category.description, category.path}});
    }
    return rows;
}

const Category* CategoryManagerDialog::find(Id id) const {
    for (const Category& category : categories_) {
        if (category.id == id) {
            return &category;
        }
    }
    return created_ && created_->id == id ? &*created_ : nullptr;
}

void CategoryManagerDialog::fill_form(Id id) {
    if (const Category* category = find(id)) {
        name_->setText(category->name);
        description_->setPlainText(category->description);
    }
}

void CategoryManagerDialog::clear_fields() {
    name_->clear();
    description_->clear();
}

void CategoryManagerDialog::fill_copy(Id source_id) {
    const Category* source = find(source_id);
    if (source == nullptr) {
        return;
    }
    // Names are unique over every category, the inactive ones included.
    QStringList names;
    try {
        for (const Category& category : services_.catalog->list_categories(true)) {
            names << category.name;
        }
    } catch (...) {
        names.clear();
        for (const Category& category : categories_) {
            names << category.name;
        }
    }
    name_->setText(copy_label(source->name, names));
    description_->setPlainText(source->description);
}

Id CategoryManagerDialog::create_record(std::optional<Id> parent_id) {
    created_ = services_.catalog->create_category(
        {.name = name_->text(), .description = description_->toPlainText(), .parent_id = parent_id});
    return created_->id;
}

void CategoryManagerDialog::update_record(Id id, std::optional<Id> parent_id, bool active) {
    const Category* stored = find(id);
    Category category;
    if (stored != nullptr) {
        category = *stored;
    }
    category.id = id;
    category.name = name_->text();
    category.description = description_->toPlainText();
    category.active = active;
    category.parent_id = parent_id;
    services_.catalog->update_category(category);
}

void CategoryManagerDialog::delete_record(Id id) {
    services_.catalog->delete_category(id);
}

QStringList CategoryManagerDialog::field_state() const {
    return {name_->text(), description_->toPlainText()};
}

}  // namespace almacenario
