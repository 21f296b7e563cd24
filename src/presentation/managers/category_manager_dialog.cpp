/*
 * Lets the user browse, edit, copy and delete categories in one dialog. The form's list() reads
 * the active categories into a cache and turns them into tree rows and parent choices; load(),
 * copy_from() and name_of() look records up in that cache, so list() has to run first. save()
 * builds a record from the fields and hands it to the catalog service, creating when no id is
 * given and updating otherwise. The dialog joins the form with the delete and hierarchy actions,
 * then opens on the requested record.
 */
#include "presentation/managers/category_manager_dialog.h"

#include "application/catalog/catalog_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/editor/record_form.h"
#include "presentation/managers/catalog_forms.h"
#include "presentation/managers/copy_naming.h"
#include "presentation/managers/parent_choice.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace almacenario {

class CategoryForm : public RecordForm {
public:
    explicit CategoryForm(AuthorizedServices services) : services_(std::move(services)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* fields = new QFormLayout();
        name_ = new QLineEdit(this);
        parent_ = new ParentChoice(QStringLiteral("— Categoría raíz —"), this);
        description_ = new QPlainTextEdit(this);
        description_->setFixedHeight(130);
        active_ = new QCheckBox(QStringLiteral("Activa"), this);
        fields->addRow(QStringLiteral("Nombre*"), name_);
        fields->addRow(QStringLiteral("Pertenece a"), parent_);
        fields->addRow(QStringLiteral("Descripción"), description_);
        fields->addRow(QString(), active_);
        layout->addLayout(fields);
        layout->addStretch(1);
        setFocusProxy(name_);
    }

    std::vector<RecordRow> list(const RecordQuery& /*query*/) {
        // The query is not used: inactive categories are left out whatever it asks for. Replacing
        // the cache invalidates the pointers that find_record() returned earlier.
        categories_ = services_.catalog->list_categories(false);
        std::vector<RecordRow> rows;
        std::vector<ParentChoice::Entry> parents;
        for (const Category& category : categories_) {
            const QString status = catalog_status(category.active);
            rows.push_back({category.id,
                            category.parent_id,
                            {category.name, status},
                            {category.name, category.description, category.path}});
            // The parent choice shows the whole path, so the place in the hierarchy is visible; an
            // empty path falls back to the bare name.
            parents.push_back(
                {category.id, category.path.isEmpty() ? category.name : category.path, category.active});
        }
        parent_->set_entries(std::move(parents));
        return rows;
    }

    bool load(Id id) override {
        // An id that is not in the last list gives false, and the fields stay as they were.
        const Category* category = find_record(categories_, id);
        if (category == nullptr) {
            return false;
        }
        loaded_ = *category;
        name_->setText(category->name);
        description_->setPlainText(category->description);
        parent_->place(id, category->parent_id);
        active_->setChecked(category->active);
        return true;
    }

    // Keeps the choice of "Pertenece a".
    void clear() override {
        loaded_.reset();
        name_->clear();
        description_->clear();
        parent_->place(std::nullopt, parent_->chosen());
        active_->setChecked(true);
    }

    void copy_from(Id source_id) override {
        const Category* found = find_record(categories_, source_id);
        if (found == nullptr) {
            return;
        }
        // Copied by value, since found points into categories_, which the next list() replaces.
        const Category source = *found;
        loaded_.reset();
        // Names are unique over every category, the inactive ones included.
        QStringList names;
        for (const Category& category : all_categories()) {
            names << category.name;
        }
        // With "Manuales" and "Manuales 2" taken, a copy of "Manuales" is proposed as "Manuales
        // 3". The text is selected so that typing replaces it.
        name_->setText(copy_label(source.name, names));
        name_->selectAll();
        description_->setPlainText(source.description);
        parent_->place(std::nullopt, source.parent_id);
        active_->setChecked(true);
    }

    QVariantList state() const override {
        // A missing parent counts as 0, so the state holds a number in either case.
        return {name_->text(), description_->toPlainText(),
                QVariant::fromValue(parent_->chosen().value_or(0)), active_->isChecked()};
    }

    std::optional<Id> save(std::optional<Id> id) override {
        if (!id) {
            return services_.catalog
                ->create_category({.name = name_->text(),
                                   .description = description_->toPlainText(),
                                   .parent_id = parent_->chosen(),
                                   .active = active_->isChecked()})
                .id;
        }
        // Starts from the loaded record so that fields without a widget, such as the path, are
        // carried into the update. With category 7 loaded, save(7) starts from it, while save(9)
        // starts from an empty Category.
        Category category = loaded_ && loaded_->id == *id ? *loaded_ : Category{};
        category.id = *id;
        category.name = name_->text();
        category.description = description_->toPlainText();
        category.parent_id = parent_->chosen();
        category.active = active_->isChecked();
        return services_.catalog->update_category(category).id;
    }

    QString name_of(Id id) const {
        const Category* category = find_record(categories_, id);
        return category ? category->name : QString();
    }
    void remove(Id id) { services_.catalog->delete_category(id); }

    // Public, so that the dialog can hand out the widgets and pass parent_ to HierarchyActions.
    QLineEdit* name_;
    ParentChoice* parent_;
    QPlainTextEdit* description_;
    QCheckBox* active_;

private:
    std::vector<Category> all_categories() const {
        return all_or_listed([this] { return services_.catalog->list_categories(true); }, categories_);
    }

    AuthorizedServices services_;
    std::vector<Category> categories_;
    // The record last loaded, or empty while the form holds a new one or a copy.
    std::optional<Category> loaded_;
};

namespace {

// Sets no text for showing inactive records, since list() reads the active categories only.
RecordEditorOptions category_options() {
    return {.window_title = QStringLiteral("Gestión de categorías"),
            .initial_size = QSize(1080, 680),
            .splitter_sizes = {470, 610},
            .tree = true,
            .columns = {QStringLiteral("Categoría"), QStringLiteral("Estado")},
            .search_placeholder = QStringLiteral("Buscar categoría automáticamente…"),
            .form_title = QStringLiteral("Categoría / subcategoría")};
}

}  // namespace

// The base gets the new form first, which is what makes the static_cast of form() valid; form_
// must then be set before hierarchy_, which reads form_->parent_.
CategoryManagerDialog::CategoryManagerDialog(AuthorizedServices services, std::optional<Id> initial_id,
                                             QWidget* parent)
    : RecordEditorDialog(category_options(), new CategoryForm(std::move(services)), parent),
      form_(static_cast<CategoryForm*>(form())),
      hierarchy_(new HierarchyActions(*this, *form_->parent_,
                                      QStringLiteral("Selecciona primero la categoría contenedora."))) {
    // The list and delete functions are registered before open_on(), since load() finds only what
    // list() has read.
    manage_records(
        *this, *form_, QStringLiteral("la categoría"),
        QStringLiteral("Se borrará definitivamente de la base de datos junto con sus subcategorías. Los "
                       "artículos NO se borrarán: quedarán sin categoría hasta que los reasignes."));
    open_on(initial_id);
}

void CategoryManagerDialog::new_root() {
    hierarchy_->new_root();
}
void CategoryManagerDialog::add_inside() {
    hierarchy_->add_inside();
}
QLineEdit* CategoryManagerDialog::name_edit() const {
    return form_->name_;
}
QPlainTextEdit* CategoryManagerDialog::description_edit() const {
    return form_->description_;
}
QComboBox* CategoryManagerDialog::parent_combo() const {
    return form_->parent_;
}
QCheckBox* CategoryManagerDialog::active_check() const {
    return form_->active_;
}

}  // namespace almacenario
