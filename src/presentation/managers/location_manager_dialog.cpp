#include "presentation/managers/location_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "domain/stock_status.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/managers/copy_naming.h"
#include "presentation/pages/locations_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

namespace almacenario {
namespace {

ManagerConfig location_config() {
    ManagerConfig config;
    config.window_title = QStringLiteral("Gestión de ubicaciones");
    config.initial_size = QSize(1250, 760);
    config.splitter_sizes = {500, 750};
    config.search_placeholder = QStringLiteral("Buscar almacén, estantería, caja, box, código…");
    config.hierarchical = true;
    config.inactive_check = true;
    config.columns = {QStringLiteral("Ubicación"), QStringLiteral("Código"), QStringLiteral("Estado")};
    config.form_title = QStringLiteral("Ubicación / contenedor");
    config.root_entry = QStringLiteral("— Sin contenedor —");
    config.record_kind = QStringLiteral("la ubicación");
    config.add_inside_message = QStringLiteral("Selecciona primero la ubicación contenedora.");
    config.delete_details = QStringLiteral(
        "Se borrará definitivamente de la base de datos junto con todas las baldas, cajas o Box que "
        "contenga. "
        "Los artículos NO se borrarán; perderán esa ubicación. También se eliminarán los registros "
        "específicos asociados a esa ubicación.");
    return config;
}

QString status_text(bool active) {
    return active ? QStringLiteral("Activa") : QStringLiteral("Eliminada");
}

QString content_label_text(size_t rows) {
    return QStringLiteral("%1 posiciones con stock").arg(rows);
}

}  // namespace

LocationManagerDialog::LocationManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                             std::optional<Id> default_parent_id, QWidget* parent)
    : ManagerBase(location_config(), parent), services_(std::move(services)) {
    name_ = new QLineEdit(this);
    code_ = new QLineEdit(this);
    type_ = new QLineEdit(this);
    type_->setPlaceholderText(QStringLiteral("almacén, estantería, balda, caja, box…"));
    description_ = new QPlainTextEdit(this);
    description_->setFixedHeight(90);
    form()->addRow(QStringLiteral("Nombre*"), name_);
    form()->addRow(QStringLiteral("Código"), code_);
    form()->addRow(QStringLiteral("Tipo"), type_);
    form()->addRow(QStringLiteral("Pertenece a"), parent_combo());
    form()->addRow(QStringLiteral("Descripción"), description_);

    content_group_ = new QGroupBox(QStringLiteral("Contenido de esta ubicación y de sus contenedores"), this);
    auto* content_layout = new QVBoxLayout(content_group_);
    content_table_ = new QTableWidget(0, 4, content_group_);
    content_table_->setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Artículo"),
                                               QStringLiteral("Cantidad"),
                                               QStringLiteral("Ubicación exacta")});
    apply_table_defaults(content_table_);
    content_layout->addWidget(content_table_, 1);
    content_label_ = new QLabel(content_label_text(0), content_group_);
    content_layout->addWidget(content_label_);
    extra_area()->addWidget(content_group_, 1);

    finish_setup(initial_id, default_parent_id);
}

std::vector<ManagerRow> LocationManagerDialog::load_rows(bool include_inactive) {
    locations_ = services_.catalog->list_locations(include_inactive);
    created_.reset();
    std::vector<ManagerRow> rows;
    rows.reserve(locations_.size());
    for (const Location& location : locations_) {
        const QString code = location.code.value_or(QString());
        const QString label = location.path.isEmpty() ? location.name : location.path;
        rows.push_back({location.id,
                        location.parent_id,
                        location.name,
                        label,
                        location.active,
                        {location.name, code, status_text(location.active)},
                        {location.name, code, location.location_type, location.description, location.path}});
    }
    return rows;
}

const Location* LocationManagerDialog::find(Id id) const {
    for (const Location& location : locations_) {
        if (location.id == id) {
            return &location;
        }
    }
    return created_ && created_->id == id ? &*created_ : nullptr;
}

void LocationManagerDialog::fill_form(Id id) {
    if (const Location* location = find(id)) {
        name_->setText(location->name);
        code_->setText(location->code.value_or(QString()));
        type_->setText(location->location_type);
        description_->setPlainText(location->description);
    }
}

void LocationManagerDialog::clear_fields() {
    name_->clear();
    code_->clear();
    type_->clear();
    description_->clear();
}

void LocationManagerDialog::fill_copy(Id source_id) {
    const Location* source = find(source_id);
    if (source == nullptr) {
        return;
    }
    // Codes are unique over every location, the inactive ones included, and so are the names of
    // siblings; the proposal is checked against all of them.
    std::vector<Location> all;
    try {
        all = services_.catalog->list_locations(true);
    } catch (...) {
        all = locations_;
    }
    QStringList names;
    QStringList codes;
    for (const Location& location : all) {
        names << location.name;
        if (location.code) {
            codes << *location.code;
        }
    }
    name_->setText(copy_label(source->name, names));
    const QString code = source->code.value_or(QString()).trimmed();
    code_->setText(code.isEmpty() ? QString() : copy_label(code, codes));
    type_->setText(source->location_type);
    description_->setPlainText(source->description);
}

Id LocationManagerDialog::create_record(std::optional<Id> parent_id) {
    created_ = services_.catalog->create_location({.parent_id = parent_id,
                                                   .code = code_->text(),
                                                   .name = name_->text(),
                                                   .location_type = type_->text(),
                                                   .description = description_->toPlainText()});
    return created_->id;
}

void LocationManagerDialog::update_record(Id id, std::optional<Id> parent_id, bool active) {
    const Location* stored = find(id);
    Location location;
    if (stored != nullptr) {
        location = *stored;
    }
    location.id = id;
    location.parent_id = parent_id;
    location.code = code_->text();
    location.name = name_->text();
    location.location_type = type_->text();
    location.description = description_->toPlainText();
    location.active = active;
    services_.catalog->update_location(location);
}

void LocationManagerDialog::delete_record(Id id) {
    services_.catalog->delete_location(id);
}

QStringList LocationManagerDialog::field_state() const {
    return {name_->text(), code_->text(), type_->text(), description_->toPlainText()};
}

void LocationManagerDialog::form_loaded() {
    reload_contents();
}

std::vector<LocationContentRow> LocationManagerDialog::list_contents(Id location_id) {
    // Until stock is kept per location, the articles whose usual location lies in the branch are shown
    // with their total stock.
    const std::vector<Location> all = services_.catalog->list_locations(true);
    const std::vector<Id> branch = branch_ids(all, location_id);
    const std::unordered_set<Id> in_branch(branch.begin(), branch.end());
    std::vector<LocationContentRow> rows;
    for (const Material& material :
         services_.inventory->list_materials({.location_id = location_id, .include_inactive = true})) {
        if (!material.location_id || in_branch.count(*material.location_id) == 0 ||
            material.stock <= QUANTITY_EPSILON) {
            continue;
        }
        rows.push_back({material.id, material.sku, material.name, material.stock,
                        material.location_path.value_or(QString())});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const LocationContentRow& a, const LocationContentRow& b) {
        const int by_path = a.location_path.compare(b.location_path, Qt::CaseInsensitive);
        return by_path != 0 ? by_path < 0 : a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

void LocationManagerDialog::reload_contents() {
    content_table_->clearContents();
    content_table_->setRowCount(0);
    content_label_->setText(content_label_text(0));
    const std::optional<Id> id = current_id();
    if (!id || !services_.inventory) {
        return;
    }
    std::vector<LocationContentRow> rows;
    if (!report_errors(this, [&] { rows = list_contents(*id); })) {
        return;
    }
    content_table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const LocationContentRow& row = rows[static_cast<size_t>(r)];
        auto* code = new QTableWidgetItem(row.sku);
        code->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(row.material_id));
        content_table_->setItem(r, 0, code);
        content_table_->setItem(r, 1, new QTableWidgetItem(row.name));
        content_table_->setItem(r, 2, new QTableWidgetItem(format_quantity(row.quantity)));
        content_table_->setItem(r, 3, new QTableWidgetItem(row.location_path));
    }
    content_label_->setText(content_label_text(rows.size()));
}

}  // namespace almacenario
