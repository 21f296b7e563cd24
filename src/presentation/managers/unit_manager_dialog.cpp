#include "presentation/managers/unit_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "presentation/managers/copy_naming.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace almacenario {
namespace {

ManagerConfig unit_config() {
    ManagerConfig config;
    config.window_title = QStringLiteral("Gestión de unidades de stock");
    config.initial_size = QSize(980, 620);
    config.splitter_sizes = {430, 550};
    config.search_placeholder = QStringLiteral("Buscar unidad…");
    config.inactive_check = true;
    config.columns = {QStringLiteral("Unidad"), QStringLiteral("Símbolo"), QStringLiteral("Estado")};
    config.form_title = QStringLiteral("Unidad de stock");
    config.record_kind = QStringLiteral("la unidad");
    config.delete_details = QStringLiteral(
        "Se borrará definitivamente de la base de datos. Si algún artículo la utiliza, Almacenario lo "
        "reasignará automáticamente a otra unidad disponible para no borrar el artículo.");
    return config;
}

QString status_text(bool active) {
    return active ? QStringLiteral("Activa") : QStringLiteral("Eliminada");
}

}  // namespace

UnitManagerDialog::UnitManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                     QWidget* parent)
    : ManagerBase(unit_config(), parent), services_(std::move(services)) {
    name_ = new QLineEdit(this);
    symbol_ = new QLineEdit(this);
    decimals_ = new QCheckBox(QStringLiteral("Permitir cantidades decimales"), this);
    form()->addRow(QStringLiteral("Nombre*"), name_);
    form()->addRow(QStringLiteral("Símbolo"), symbol_);
    form()->addRow(QString(), decimals_);
    finish_setup(initial_id);
}

std::vector<ManagerRow> UnitManagerDialog::load_rows(bool include_inactive) {
    units_ = services_.catalog->list_units(include_inactive);
    created_.reset();
    std::vector<ManagerRow> rows;
    rows.reserve(units_.size());
    for (const Unit& unit : units_) {
        rows.push_back({unit.id,
                        std::nullopt,
                        unit.name,
                        unit.name,
                        unit.active,
                        {unit.name, unit.symbol, status_text(unit.active)},
                        {unit.name, unit.symbol}});
    }
    return rows;
}

const Unit* UnitManagerDialog::find(Id id) const {
    for (const Unit& unit : units_) {
        if (unit.id == id) {
            return &unit;
        }
    }
    return created_ && created_->id == id ? &*created_ : nullptr;
}

void UnitManagerDialog::fill_form(Id id) {
    if (const Unit* unit = find(id)) {
        name_->setText(unit->name);
        symbol_->setText(unit->symbol);
        decimals_->setChecked(unit->allow_decimals);
    }
}

void UnitManagerDialog::clear_fields() {
    name_->clear();
    symbol_->clear();
    decimals_->setChecked(false);
}

void UnitManagerDialog::fill_copy(Id source_id) {
    const Unit* source = find(source_id);
    if (source == nullptr) {
        return;
    }
    // Against every unit, not just the ones a search leaves listed: names are unique over all of them,
    // the inactive ones included.
    QStringList names;
    try {
        for (const Unit& unit : services_.catalog->list_units(true)) {
            names << unit.name;
        }
    } catch (...) {
        names.clear();
        for (const Unit& unit : units_) {
            names << unit.name;
        }
    }
    name_->setText(copy_label(source->name, names));
    symbol_->setText(source->symbol);
    decimals_->setChecked(source->allow_decimals);
}

Id UnitManagerDialog::create_record(std::optional<Id> /*parent_id*/) {
    created_ = services_.catalog->create_unit(
        {.name = name_->text(), .symbol = symbol_->text(), .allow_decimals = decimals_->isChecked()});
    return created_->id;
}

void UnitManagerDialog::update_record(Id id, std::optional<Id> /*parent_id*/, bool active) {
    const Unit* stored = find(id);
    Unit unit;
    if (stored != nullptr) {
        unit = *stored;
    }
    unit.id = id;
    unit.name = name_->text();
    unit.symbol = symbol_->text();
    unit.allow_decimals = decimals_->isChecked();
    unit.active = active;
    services_.catalog->update_unit(unit);
}

void UnitManagerDialog::delete_record(Id id) {
    services_.catalog->delete_unit(id);
}

QStringList UnitManagerDialog::field_state() const {
    return {name_->text(), symbol_->text(),
            decimals_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
}

}  // namespace almacenario
