/*
 * Shows the movement history of every article or of one chosen in a combo box. The box's current
 * entry is the only record of that choice: the table query reads the id from it, and a change of
 * entry reloads the table. refresh() first renews the list of articles with signals blocked, puts
 * the earlier choice back and then loads the movements once. The list comes from a small model
 * defined here, whose row 0 is a fixed entry for all articles.
 */
#include "presentation/pages/movements_page.h"

#include "application/inventory/inventory_api.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/formatting.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/models/movement_table_model.h"
#include "presentation/theme/theme.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QTableView>
#include <QVBoxLayout>

namespace almacenario {

// The entries of the article filter: "Todos los artículos", then "{code} · {name}" per article. A
// model of its own instead of one item per article keeps a catalogue of 100,000 articles cheap to
// list; an entry's text is put together only when the combo box shows it.
class MaterialChoiceModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A reset invalidates the combo box's current index, so the caller has to select a row again,
    // as refresh() does.
    void set_choices(std::vector<MaterialChoice> choices) {
        beginResetModel();
        choices_ = std::move(choices);
        endResetModel();
    }

    // The row of an article, 0 for none, -1 when it is not listed.
    int row_of(std::optional<Id> id) const {
        if (!id) {
            return 0;
        }
        for (std::size_t index = 0; index < choices_.size(); ++index) {
            if (choices_[index].id == *id) {
                // Row 0 is the fixed entry, so articles sit one row further down: with ids 4 and 9
                // listed, 9 has index 1 and row 2.
                return static_cast<int>(index) + 1;
            }
        }
        return -1;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // The extra row is the fixed entry, so the list has one row even without articles. A valid
        // parent has no children, as a flat list requires.
        return parent.isValid() ? 0 : static_cast<int>(choices_.size()) + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        if (index.row() == 0) {
            // Row 0 answers no other role. Its missing Qt::UserRole value is what
            // selected_material_id() takes as "no article chosen".
            return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(all_text_) : QVariant();
        }
        const MaterialChoice& choice = choices_[static_cast<std::size_t>(index.row() - 1)];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::ToolTipRole:
                return choice.sku + SEPARATOR + choice.name;
            case Qt::UserRole:
                // Must stay qint64, the type selected_material_id() reads back.
                return QVariant::fromValue<qint64>(choice.id);
            default:
                return {};
        }
    }

    // The translation manager rewrites the first entry's text in place.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.row() != 0 || (role != Qt::DisplayRole && role != Qt::EditRole)) {
            return false;
        }
        all_text_ = value.toString();
        emit dataChanged(index, index);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    inline static const QString SEPARATOR = QStringLiteral(" · ");

    QString all_text_ = QStringLiteral("Todos los artículos");
    std::vector<MaterialChoice> choices_;
};

MovementsPage::MovementsPage(const AuthorizedServices& services, QWidget* parent)
    : Page(parent), services_(services) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Historial de movimientos"), this);
    title->setObjectName(OBJECT_SECTION_TITLE);
    top->addWidget(title);
    top->addStretch(1);
    material_filter_ = new QComboBox(this);
    material_filter_->setMinimumWidth(320);
    // setModel() does not take ownership, so the combo box is made the parent and deletes the
    // model with itself.
    choices_ = new MaterialChoiceModel(material_filter_);
    material_filter_->setModel(choices_);
    // Only "Todos los artículos" is a program text; codes and names are never translated.
    material_filter_->setProperty(TRANSLATED_ENTRIES_PROPERTY, 1);
    // Measuring every entry for the size hint would read the whole catalogue on each rebuild.
    material_filter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    material_filter_->setMinimumContentsLength(32);
    if (auto* list = qobject_cast<QListView*>(material_filter_->view())) {
        // Lets the popup list assume one height for all rows instead of measuring each of them.
        list->setUniformItemSizes(true);
    }
    top->addWidget(material_filter_);
    layout->addLayout(top);

    using Column = MovementTableModel::Column;
    model_ =
        new MovementTableModel({Column::Date, Column::Code, Column::Article, Column::Type, Column::Quantity,
                                Column::ResultingStock, Column::Location, Column::Reference, Column::Notes},
                               this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    apply_table_defaults(*table_);
    hide_table_until_filled(*table_);
    layout->addWidget(table_, 1);

    // Connected last, because setModel() above already selects the first entry and would otherwise
    // start a query during construction.
    connect(material_filter_, &QComboBox::currentIndexChanged, this, &MovementsPage::refresh_table);
}

MovementsPage::~MovementsPage() = default;

std::optional<Id> MovementsPage::selected_material_id() const {
    const QVariant data = material_filter_->currentData();
    if (!data.isValid()) {
        return std::nullopt;
    }
    return data.value<qint64>();
}

// Looks only in the list loaded last; an article missing from it selects all articles. The table
// reloads through currentIndexChanged, so choosing the entry that is already current runs no
// query.
void MovementsPage::select_material(std::optional<Id> material_id) {
    const int row = choices_->row_of(material_id);
    material_filter_->setCurrentIndex(row >= 0 ? row : 0);
}

void MovementsPage::refresh() {
    const RevealTables reveal{table_};
    // Read before the list is replaced, because the id comes from the current entry.
    const std::optional<Id> selected = selected_material_id();
    std::vector<MaterialChoice> choices;
    if (!report_errors(this, [&] { choices = services_.inventory->list_material_choices(); })) {
        // After a failure neither the list nor the table is touched.
        return;
    }
    {
        // The model reset and the reselection both change the index, and each change would run a
        // query. The single load follows after this block.
        const QSignalBlocker blocker(material_filter_);
        choices_->set_choices(std::move(choices));
        const int row = choices_->row_of(selected);
        // If the chosen article is no longer listed, the page goes back to all articles.
        material_filter_->setCurrentIndex(row >= 0 ? row : 0);
    }
    refresh_table();
}

void MovementsPage::refresh_table() {
    const RevealTables reveal{table_};
    std::vector<Movement> movements;
    if (!report_errors(this, [&] {
            movements = services_.inventory->list_movements(
                {.material_id = selected_material_id(), .limit = MOVEMENT_LIMIT});
        })) {
        // The rows shown before stay in the table when the query fails.
        return;
    }
    model_->set_movements(std::move(movements));
}

}  // namespace almacenario
