/*
 * Lets the user list, create, copy, edit and delete stock units through the catalog service.
 * UnitForm holds the fields and does the catalog calls, while UnitManagerDialog hands it to the
 * generic record editor and exposes its widgets. list() stores the fetched units in units_, and
 * load(), copy_from() and name_of() look records up there, so they know only what the last list()
 * returned. save() builds the record from the fields alone and leaves units_ as it was until the
 * next list().
 */
#include "presentation/managers/unit_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/editor/record_form.h"
#include "presentation/managers/catalog_forms.h"
#include "presentation/managers/copy_naming.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace almacenario {

class UnitForm : public RecordForm {
public:
    explicit UnitForm(AuthorizedServices services) : services_(std::move(services)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* fields = new QFormLayout();
        name_ = new QLineEdit(this);
        symbol_ = new QLineEdit(this);
        decimals_ = new QCheckBox(QStringLiteral("Permitir cantidades decimales"), this);
        active_ = new QCheckBox(QStringLiteral("Activa"), this);
        fields->addRow(QStringLiteral("Nombre*"), name_);
        fields->addRow(QStringLiteral("Símbolo"), symbol_);
        fields->addRow(QString(), decimals_);
        fields->addRow(QString(), active_);
        layout->addLayout(fields);
        layout->addStretch(1);
        // Giving focus to the form puts the cursor in the name field.
        setFocusProxy(name_);
    }

    // Only the inactive option of the query is applied here. The three cells of a row follow the
    // order of the columns in unit_options().
    std::vector<RecordRow> list(const RecordQuery& query) {
        units_ = services_.catalog->list_units(query.include_inactive);
        std::vector<RecordRow> rows;
        for (const Unit& unit : units_) {
            const QString status = catalog_status(unit.active);
            rows.push_back(
                {unit.id, std::nullopt, {unit.name, unit.symbol, status}, {unit.name, unit.symbol}});
        }
        return rows;
    }

    // Returns false and leaves the fields untouched when the id is not among the units last
    // listed.
    bool load(Id id) override {
        const Unit* unit = find_record(units_, id);
        if (unit == nullptr) {
            return false;
        }
        name_->setText(unit->name);
        symbol_->setText(unit->symbol);
        decimals_->setChecked(unit->allow_decimals);
        active_->setChecked(unit->active);
        return true;
    }

    // The starting values of a new unit: active and without decimal quantities.
    void clear() override {
        name_->clear();
        symbol_->clear();
        decimals_->setChecked(false);
        active_->setChecked(true);
    }

    void copy_from(Id source_id) override {
        const Unit* found = find_record(units_, source_id);
        if (found == nullptr) {
            return;
        }
        // Held by value, so nothing below relies on a pointer into units_, which a new list()
        // would invalidate.
        const Unit source = *found;
        // Against every unit, not just the ones a search leaves listed: names are unique over all of
        // them, the inactive ones included.
        QStringList names;
        for (const Unit& unit : all_units()) {
            names << unit.name;
        }
        // The proposed name is selected whole, so that typing replaces it.
        name_->setText(copy_label(source.name, names));
        name_->selectAll();
        symbol_->setText(source.symbol);
        decimals_->setChecked(source.allow_decimals);
        // A copy starts active even when its source is inactive.
        active_->setChecked(true);
    }

    // The field values in a fixed order, with the texts exactly as typed.
    QVariantList state() const override {
        return {name_->text(), symbol_->text(), decimals_->isChecked(), active_->isChecked()};
    }

    // Without an id a unit is created, otherwise the one with that id is updated; both return the
    // id the service reports. Nothing is caught here, so an exception from the service reaches the
    // caller.
    std::optional<Id> save(std::optional<Id> id) override {
        if (!id) {
            return services_.catalog
                ->create_unit({.name = name_->text(),
                               .symbol = symbol_->text(),
                               .allow_decimals = decimals_->isChecked(),
                               .active = active_->isChecked()})
                .id;
        }
        // Built afresh rather than from units_, so a member of Unit not assigned below goes to the
        // service with its default value.
        Unit unit;
        unit.id = *id;
        unit.name = name_->text();
        unit.symbol = symbol_->text();
        unit.allow_decimals = decimals_->isChecked();
        unit.active = active_->isChecked();
        return services_.catalog->update_unit(unit).id;
    }

    // Empty when the unit is not in the last list.
    QString name_of(Id id) const {
        const Unit* unit = find_record(units_, id);
        return unit ? unit->name : QString();
    }
    void remove(Id id) { services_.catalog->delete_unit(id); }

    QLineEdit* name_;
    QLineEdit* symbol_;
    QCheckBox* decimals_;
    QCheckBox* active_;

private:
    // Gives all_or_listed() a query that includes the inactive units, together with the units
    // already listed.
    std::vector<Unit> all_units() const {
        return all_or_listed([this] { return services_.catalog->list_units(true); }, units_);
    }

    AuthorizedServices services_;
    std::vector<Unit> units_;
};

namespace {

// The splitter sizes add up to the initial width: 430 + 550 = 980.
RecordEditorOptions unit_options() {
    return {.window_title = QStringLiteral("Gestión de unidades de stock"),
            .initial_size = QSize(980, 620),
            .splitter_sizes = {430, 550},
            .columns = {QStringLiteral("Unidad"), QStringLiteral("Símbolo"), QStringLiteral("Estado")},
            .search_placeholder = QStringLiteral("Buscar unidad…"),
            .inactive_text = QStringLiteral("Mostrar inactivos"),
            .form_title = QStringLiteral("Unidad de stock")};
}

}  // namespace

// form_ is set after the base class is constructed, since form() belongs to it. The static_cast
// relies on the base being given a UnitForm here, so both must change together.
UnitManagerDialog::UnitManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                     QWidget* parent)
    : RecordEditorDialog(unit_options(), new UnitForm(std::move(services)), parent),
      form_(static_cast<UnitForm*>(form())) {
    manage_records(
        *this, *form_, QStringLiteral("la unidad"),
        QStringLiteral("Se borrará definitivamente de la base de datos. Si algún artículo la utiliza, "
                       "Almacenario lo reasignará automáticamente a otra unidad disponible para no "
                       "borrar el artículo."));
    open_on(initial_id);
}

// This accessor and the three below are defined here because the header only declares UnitForm,
// and its members can be reached only where the class is complete.
QLineEdit* UnitManagerDialog::name_edit() const {
    return form_->name_;
}
QLineEdit* UnitManagerDialog::symbol_edit() const {
    return form_->symbol_;
}
QCheckBox* UnitManagerDialog::decimals_check() const {
    return form_->decimals_;
}
QCheckBox* UnitManagerDialog::active_check() const {
    return form_->active_;
}

}  // namespace almacenario
