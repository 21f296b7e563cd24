#include "presentation/managers/unit_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/editor/record_form.h"
#include "presentation/managers/copy_naming.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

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
        setFocusProxy(name_);
    }

    std::vector<RecordRow> list(const RecordQuery& query) {
        units_ = services_.catalog->list_units(query.include_inactive);
        std::vector<RecordRow> rows;
        for (const Unit& unit : units_) {
            const QString status = unit.active ? QStringLiteral("Activa") : QStringLiteral("Eliminada");
            rows.push_back(
                {unit.id, std::nullopt, {unit.name, unit.symbol, status}, {unit.name, unit.symbol}});
        }
        return rows;
    }

    bool load(Id id) override {
        const Unit* unit = find(id);
        if (unit == nullptr) {
            return false;
        }
        name_->setText(unit->name);
        symbol_->setText(unit->symbol);
        decimals_->setChecked(unit->allow_decimals);
        active_->setChecked(unit->active);
        return true;
    }

    void clear() override {
        name_->clear();
        symbol_->clear();
        decimals_->setChecked(false);
        active_->setChecked(true);
    }

    void copy_from(Id source_id) override {
        const Unit* found = find(source_id);
        if (found == nullptr) {
            return;
        }
        const Unit source = *found;
        // Against every unit, not just the ones a search leaves listed: names are unique over all of
        // them, the inactive ones included.
        QStringList names;
        for (const Unit& unit : all_units()) {
            names << unit.name;
        }
        name_->setText(copy_label(source.name, names));
        name_->selectAll();
        symbol_->setText(source.symbol);
        decimals_->setChecked(source.allow_decimals);
        active_->setChecked(true);
    }

    QVariantList state() const override {
        return {name_->text(), symbol_->text(), decimals_->isChecked(), active_->isChecked()};
    }

    std::optional<Id> save(std::optional<Id> id) override {
        if (!id) {
            return services_.catalog
                ->create_unit({.name = name_->text(),
                               .symbol = symbol_->text(),
                               .allow_decimals = decimals_->isChecked(),
                               .active = active_->isChecked()})
                .id;
        }
        Unit unit;
        unit.id = *id;
        unit.name = name_->text();
        unit.symbol = symbol_->text();
        unit.allow_decimals = decimals_->isChecked();
        unit.active = active_->isChecked();
        return services_.catalog->update_unit(unit).id;
    }

    QString delete_label(Id id) const {
        const Unit* unit = find(id);
        return QStringLiteral("la unidad «") + (unit ? unit->name : QString()) + QStringLiteral("»");
    }
    void remove(Id id) { services_.catalog->delete_unit(id); }

    QLineEdit* name_;
    QLineEdit* symbol_;
    QCheckBox* decimals_;
    QCheckBox* active_;

private:
    const Unit* find(Id id) const {
        const auto found =
            std::find_if(units_.begin(), units_.end(), [id](const Unit& u) { return u.id == id; });
        return found == units_.end() ? nullptr : &*found;
    }

    // Every unit, or the listed ones when they cannot be read.
    std::vector<Unit> all_units() const {
        try {
            return services_.catalog->list_units(true);
        } catch (...) {
            return units_;  // the copy still gets a name; saving checks it against every unit
        }
    }

    AuthorizedServices services_;
    std::vector<Unit> units_;
};

namespace {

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

UnitManagerDialog::UnitManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                     QWidget* parent)
    : RecordEditorDialog(unit_options(), new UnitForm(std::move(services)), parent),
      form_(static_cast<UnitForm*>(form())) {
    list_records([this](const RecordQuery& query) { return form_->list(query); });
    delete_records(
        [this](Id id) {
            return confirm_structural_delete(
                this, form_->delete_label(id),
                QStringLiteral(
                    "Se borrará definitivamente de la base de datos. Si algún artículo la utiliza, "
                    "Almacenario lo reasignará automáticamente a otra unidad disponible para no "
                    "borrar el artículo."));
        },
        [this](Id id) { form_->remove(id); });
    open_on(initial_id);
}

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
