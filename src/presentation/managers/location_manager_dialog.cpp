/*
 * Lets the user browse, edit, copy and delete storage locations and see what stock each one holds.
 * list() caches the locations and fills both the tree rows and the parent choices; load(),
 * copy_from() and name_of() search that cache, so they know only what was listed last. Loading a
 * location also refreshes the contents table from the inventory service, while a new record or a
 * copy shows it empty. save() creates without an id and updates with one. The dialog connects the
 * form to the shared list, delete and hierarchy handling before it opens on a record.
 */
#include "presentation/managers/location_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "domain/stock_status.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/editor/record_form.h"
#include "presentation/editor/record_list_model.h"
#include "presentation/formatting.h"
#include "presentation/managers/catalog_forms.h"
#include "presentation/managers/copy_naming.h"
#include "presentation/managers/parent_choice.h"
#include "presentation/pages/locations_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <unordered_set>

namespace almacenario {
namespace {

QString content_label_text(size_t rows) {
    return QStringLiteral("%1 posiciones con stock").arg(rows);
}

}  // namespace

class LocationForm : public RecordForm {
public:
    explicit LocationForm(AuthorizedServices services) : services_(std::move(services)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* fields = new QFormLayout();
        name_ = new QLineEdit(this);
        code_ = new QLineEdit(this);
        type_ = new QLineEdit(this);
        type_->setPlaceholderText(QStringLiteral("almacén, estantería, balda, caja, box…"));
        parent_ = new ParentChoice(QStringLiteral("— Sin contenedor —"), this);
        description_ = new QPlainTextEdit(this);
        description_->setFixedHeight(90);
        active_ = new QCheckBox(QStringLiteral("Activa"), this);
        fields->addRow(QStringLiteral("Nombre*"), name_);
        fields->addRow(QStringLiteral("Código"), code_);
        fields->addRow(QStringLiteral("Tipo"), type_);
        fields->addRow(QStringLiteral("Pertenece a"), parent_);
        fields->addRow(QStringLiteral("Descripción"), description_);
        fields->addRow(QString(), active_);
        layout->addLayout(fields);

        content_group_ =
            new QGroupBox(QStringLiteral("Contenido de esta ubicación y de sus contenedores"), this);
        auto* content_layout = new QVBoxLayout(content_group_);
        contents_ = new RecordListModel({QStringLiteral("Código"), QStringLiteral("Artículo"),
                                         QStringLiteral("Cantidad"), QStringLiteral("Ubicación exacta")},
                                        this);
        content_table_ = new QTableView(content_group_);
        content_table_->setModel(contents_);
        apply_table_defaults(*content_table_);
        content_layout->addWidget(content_table_, 1);
        content_label_ = new QLabel(content_label_text(0), content_group_);
        content_layout->addWidget(content_label_);
        layout->addWidget(content_group_, 1);
        setFocusProxy(name_);
    }

    std::vector<RecordRow> list(const RecordQuery& query) {
        // Inactive locations are read only when the query asks for them. The cache is replaced
        // here, so pointers that find_record() gave out before become invalid.
        locations_ = services_.catalog->list_locations(query.include_inactive);
        std::vector<RecordRow> rows;
        std::vector<ParentChoice::Entry> parents;
        for (const Location& location : locations_) {
            const QString code = location.code.value_or(QString());
            const QString status = catalog_status(location.active);
            // The first text list fills the three columns in the order of location_options(). The
            // second adds type, description and path, which have no column.
            rows.push_back(
                {location.id,
                 location.parent_id,
                 {location.name, code, status},
                 {location.name, code, location.location_type, location.description, location.path}});
            // A listed inactive location becomes a parent entry too, with its active flag passed
            // along. The name stands in for an empty path.
            parents.push_back(
                {location.id, location.path.isEmpty() ? location.name : location.path, location.active});
        }
        parent_->set_entries(std::move(parents));
        return rows;
    }

    bool load(Id id) override {
        // An id missing from the last list, such as an inactive location while those are hidden,
        // gives false and leaves the form as it was.
        const Location* location = find_record(locations_, id);
        if (location == nullptr) {
            return false;
        }
        loaded_ = *location;
        name_->setText(location->name);
        code_->setText(location->code.value_or(QString()));
        type_->setText(location->location_type);
        description_->setPlainText(location->description);
        parent_->place(id, location->parent_id);
        active_->setChecked(location->active);
        // The stock is read last, and a failure there does not undo the load, because
        // reload_contents() handles it itself.
        reload_contents(id);
        return true;
    }

    // Keeps the choice of "Pertenece a".
    void clear() override {
        loaded_.reset();
        name_->clear();
        code_->clear();
        type_->clear();
        description_->clear();
        parent_->place(std::nullopt, parent_->chosen());
        active_->setChecked(true);
        // Without an id the table is emptied: a location not yet saved holds nothing.
        reload_contents(std::nullopt);
    }

    void copy_from(Id source_id) override {
        const Location* found = find_record(locations_, source_id);
        if (found == nullptr) {
            return;
        }
        // A copy by value, because found points into locations_, which the next list() replaces.
        const Location source = *found;
        // Codes are unique over every location, the inactive ones included, and so are the names of
        // siblings; the proposal is checked against all of them.
        QStringList names;
        QStringList codes;
        for (const Location& location : all_locations()) {
            names << location.name;
            if (location.code) {
                codes << *location.code;
            }
        }
        loaded_.reset();
        name_->setText(copy_label(source.name, names));
        name_->selectAll();
        // A blank code stays blank, where copy_label() would turn it into "Copia 2". With "EST-04"
        // and "EST-05" taken, a copy of "EST-04" is proposed as "EST-06".
        const QString code = source.code.value_or(QString()).trimmed();
        code_->setText(code.isEmpty() ? QString() : copy_label(code, codes));
        type_->setText(source.location_type);
        description_->setPlainText(source.description);
        parent_->place(std::nullopt, source.parent_id);
        // The copy starts active even when its source is inactive.
        active_->setChecked(true);
        reload_contents(std::nullopt);
    }

    QVariantList state() const override {
        // Holds the values that save() writes. The contents table is left out because it is only a
        // view of the stock, and a missing parent counts as 0.
        return {name_->text(),
                code_->text(),
                type_->text(),
                description_->toPlainText(),
                QVariant::fromValue(parent_->chosen().value_or(0)),
                active_->isChecked()};
    }

    std::optional<Id> save(std::optional<Id> id) override {
        if (!id) {
            return services_.catalog
                ->create_location({.parent_id = parent_->chosen(),
                                   .code = code_->text(),
                                   .name = name_->text(),
                                   .location_type = type_->text(),
                                   .description = description_->toPlainText(),
                                   .active = active_->isChecked()})
                .id;
        }
        // The loaded record is the base, so fields without a widget, such as the path, are passed
        // back unchanged. With location 12 loaded, save(12) starts from it; another id starts from
        // an empty Location.
        Location location = loaded_ && loaded_->id == *id ? *loaded_ : Location{};
        location.id = *id;
        location.parent_id = parent_->chosen();
        location.code = code_->text();
        location.name = name_->text();
        location.location_type = type_->text();
        location.description = description_->toPlainText();
        location.active = active_->isChecked();
        return services_.catalog->update_location(location).id;
    }

    // The delete confirmation shows this name; an id that is not listed gives an empty one.
    QString name_of(Id id) const {
        const Location* location = find_record(locations_, id);
        return location ? location->name : QString();
    }
    void remove(Id id) { services_.catalog->delete_location(id); }

    // Public, so that the dialog's accessors can reach the widgets and HierarchyActions can be
    // given parent_.
    QLineEdit* name_;
    QLineEdit* code_;
    QLineEdit* type_;
    ParentChoice* parent_;
    QPlainTextEdit* description_;
    QCheckBox* active_;
    QGroupBox* content_group_;
    QTableView* content_table_;
    QLabel* content_label_;

private:
    std::vector<Location> all_locations() const {
        return all_or_listed([this] { return services_.catalog->list_locations(true); }, locations_);
    }

    // What the location and its whole branch hold, ordered by location path, then article name.
    std::vector<LocationContentRow> list_contents(Id location_id) const {
        // Until stock is kept per location, the articles whose usual location lies in the branch are shown
        // with their total stock.
        const std::vector<Location> all = services_.catalog->list_locations(true);
        // The branch is worked out over the full list, inactive locations included, so that an
        // inactive container does not hide what lies under it.
        const std::vector<Id> branch = branch_ids(all, location_id);
        const std::unordered_set<Id> in_branch(branch.begin(), branch.end());
        std::vector<LocationContentRow> rows;
        for (const Material& material :
             services_.inventory->list_materials({.location_id = location_id, .include_inactive = true})) {
            // Skips articles with no usual location or one outside the branch, and those whose
            // stock is at or below QUANTITY_EPSILON, which counts as none. With the branch {3, 8},
            // an article at 8 with more stock than that is kept, and one at 4 is dropped whatever
            // its stock.
            if (!material.location_id || in_branch.count(*material.location_id) == 0 ||
                material.stock <= QUANTITY_EPSILON) {
                continue;
            }
            rows.push_back({material.id, material.sku, material.name, material.stock,
                            material.location_path.value_or(QString())});
        }
        // A stable sort, so articles equal in both path and name keep the order of
        // list_materials().
        std::stable_sort(
            rows.begin(), rows.end(), [](const LocationContentRow& a, const LocationContentRow& b) {
                // Case is ignored, and the name decides only between equal paths: ("B",
                // "Tornillo"), ("a", "Tuerca"), ("A", "Arandela") come out as Arandela, Tuerca,
                // Tornillo. An article without a path sorts before those with one.
                const int by_path = a.location_path.compare(b.location_path, Qt::CaseInsensitive);
                return by_path != 0 ? by_path < 0 : a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
        return rows;
    }

    void reload_contents(std::optional<Id> location_id) {
        // Emptied before anything can fail or return, so that the rows and count of the previous
        // location do not remain under another one.
        contents_->set_rows({});
        content_label_->setText(content_label_text(0));
        // Without a location or an inventory service there is nothing to read, and the table stays
        // empty.
        if (!location_id || !services_.inventory) {
            return;
        }
        std::vector<LocationContentRow> found;
        // A failed read ends here with the table still empty instead of breaking off load().
        if (!report_errors(this, [&] { found = list_contents(*location_id); })) {
            return;
        }
        std::vector<RecordRow> rows;
        for (const LocationContentRow& row : found) {
            rows.push_back({row.material_id,
                            std::nullopt,
                            {row.sku, row.name, format_quantity(row.quantity), row.location_path},
                            {}});
        }
        contents_->set_rows(std::move(rows));
        // Counts articles, not units: three articles with 10 pieces each give 3.
        content_label_->setText(content_label_text(found.size()));
    }

    AuthorizedServices services_;
    std::vector<Location> locations_;
    // The record load() took last; clear() and copy_from() empty it.
    std::optional<Location> loaded_;
    RecordListModel* contents_;
};

namespace {

RecordEditorOptions location_options() {
    return {.window_title = QStringLiteral("Gestión de ubicaciones"),
            .initial_size = QSize(1250, 760),
            .splitter_sizes = {500, 750},
            .tree = true,
            .columns = {QStringLiteral("Ubicación"), QStringLiteral("Código"), QStringLiteral("Estado")},
            .search_placeholder = QStringLiteral("Buscar almacén, estantería, caja, box, código…"),
            .inactive_text = QStringLiteral("Mostrar inactivos"),
            .form_title = QStringLiteral("Ubicación / contenedor")};
}

}  // namespace

// The form goes to the base first and form() then returns it, which is what the static_cast relies
// on. hierarchy_ needs form_->parent_, so form_ must be initialised before it.
LocationManagerDialog::LocationManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                             std::optional<Id> default_parent_id, QWidget* parent)
    : RecordEditorDialog(location_options(), new LocationForm(std::move(services)), parent),
      form_(static_cast<LocationForm*>(form())),
      hierarchy_(new HierarchyActions(*this, *form_->parent_,
                                      QStringLiteral("Selecciona primero la ubicación contenedora."))) {
    manage_records(
        *this, *form_, QStringLiteral("la ubicación"),
        QStringLiteral("Se borrará definitivamente de la base de datos junto con todas las baldas, cajas "
                       "o Box que contenga. Los artículos NO se borrarán; perderán esa ubicación. "
                       "También se eliminarán los registros específicos asociados a esa ubicación."));
    // The default parent is chosen by a function handed to open_on(), not directly here. It holds
    // default_parent_id by value, so it does not depend on the constructor's argument still
    // existing.
    open_on(initial_id, [this, default_parent_id] { form_->parent_->choose(default_parent_id); });
}

void LocationManagerDialog::new_root() {
    hierarchy_->new_root();
}
void LocationManagerDialog::add_inside() {
    hierarchy_->add_inside();
}
QLineEdit* LocationManagerDialog::name_edit() const {
    return form_->name_;
}
QLineEdit* LocationManagerDialog::code_edit() const {
    return form_->code_;
}
QLineEdit* LocationManagerDialog::type_edit() const {
    return form_->type_;
}
QPlainTextEdit* LocationManagerDialog::description_edit() const {
    return form_->description_;
}
QComboBox* LocationManagerDialog::parent_combo() const {
    return form_->parent_;
}
QCheckBox* LocationManagerDialog::active_check() const {
    return form_->active_;
}
QGroupBox* LocationManagerDialog::content_group() const {
    return form_->content_group_;
}
QTableView* LocationManagerDialog::content_table() const {
    return form_->content_table_;
}
QLabel* LocationManagerDialog::content_label() const {
    return form_->content_label_;
}

}  // namespace almacenario
