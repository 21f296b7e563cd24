/*
 * Shows the locations as a tree in which they can be reordered, nested, copied, edited and
 * deleted. A move, whether dropped or picked from a menu, goes through apply_move(), which has
 * move_destination() turn a relation into a parent and a position and then calls the catalog
 * service. The tree items are not moved in place: locations_ holds the last loaded list, and after
 * a change it is reloaded and the tree is rebuilt from it. Pointers taken from locations_ or
 * items_ therefore must not be used after a refresh.
 */
#include "presentation/pages/locations_page.h"

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"
#include "presentation/components/flow_layout.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/i18n/program_text_delegate.h"
#include "presentation/i18n/translation_catalog.h"
#include "presentation/managers/location_manager_dialog.h"
#include "presentation/rights.h"
#include "presentation/theme/theme.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_set>

namespace almacenario {
namespace {

const QString TITLE = QStringLiteral("Almacenario");

// Being noreturn, it lets the checks in move_destination() end the path, so the code after them
// can use the values just tested. apply_move() runs that function under report_errors().
[[noreturn]] void fail(const char* message) {
    throw std::runtime_error(message);
}

// The result points into the vector passed in and dangles as soon as that vector is reassigned.
// Null means the id is not in the list.
const Location* find_in(const std::vector<Location>& locations, Id id) {
    const auto it =
        std::find_if(locations.begin(), locations.end(), [id](const Location& l) { return l.id == id; });
    return it == locations.end() ? nullptr : &*it;
}

// The count serves as the position after the last child. The source is left out because it may
// already be one of them: moving B to the end of A, B, C gives 2, the place after A and C. A
// parent_id of nullopt counts the top level.
int count_children(const std::vector<Location>& locations, std::optional<Id> parent_id, Id source_id) {
    return static_cast<int>(std::count_if(locations.begin(), locations.end(), [&](const Location& l) {
        return l.parent_id == parent_id && l.id != source_id;
    }));
}

QString path_or_name(const Location& location) {
    return location.path.isEmpty() ? location.name : location.path;
}

}  // namespace

// Translates a relation into the new parent and a zero-based position among its children, counted
// as if the source had already been taken out. It only reads the list and throws when the request
// no longer fits it.
MoveDestination move_destination(const std::vector<Location>& locations, Id source_id, MoveRelation relation,
                                 std::optional<Id> target_id) {
    // Drop requests arrive through the event queue, so the list may have been reloaded since the
    // source was picked.
    if (find_in(locations, source_id) == nullptr) {
        fail("La ubicación de origen ya no existe.");
    }
    switch (relation) {
        case MoveRelation::root:
            return {std::nullopt, count_children(locations, std::nullopt, source_id)};
        case MoveRelation::inside:
        case MoveRelation::before:
        case MoveRelation::after:
            break;
        // Catches a value outside the enumeration; the three relations that need a target leave
        // the switch and share the checks below.
        default:
            fail("Movimiento no reconocido.");
    }
    if (!target_id) {
        fail("Falta la ubicación de referencia.");
    }
    const Location* target = find_in(locations, *target_id);
    if (target == nullptr || !target->active) {
        fail("La ubicación de referencia ya no existe.");
    }
    // Inside means last among the target's children. For a target without children the position is
    // 0.
    if (relation == MoveRelation::inside) {
        return {target->id, count_children(locations, target->id, source_id)};
    }

    std::vector<const Location*> siblings;
    for (const Location& location : locations) {
        if (location.active && location.parent_id == target->parent_id && location.id != source_id) {
            siblings.push_back(&location);
        }
    }
    // Equal sort_order values fall back to the id, because std::sort does not keep the original
    // order of ties and the index below must be repeatable.
    std::sort(siblings.begin(), siblings.end(), [](const Location* a, const Location* b) {
        return a->sort_order != b->sort_order ? a->sort_order < b->sort_order : a->id < b->id;
    });
    // Comparing pointers works because both come from the same vector. The target is active and
    // shares its own parent, so it is missing here only when it is the source itself.
    const auto it = std::find(siblings.begin(), siblings.end(), target);
    if (it == siblings.end()) {
        fail("No se puede calcular la posición de destino.");
    }
    // Moving A after C in A, B, C, D: without A the siblings are B, C, D, C has index 1, and the
    // position becomes 2, which gives B, C, A, D. Before C would be 1, giving B, A, C, D.
    const int index = static_cast<int>(it - siblings.begin());
    return {target->parent_id, relation == MoveRelation::before ? index : index + 1};
}

// Returns the source first, then all its descendants. With 3 (parent 2) listed ahead of 2 (parent
// 1) and source 1, the first pass adds 2, the second adds 3, and the third adds nothing and ends
// the loop.
std::vector<Id> branch_ids(const std::vector<Location>& locations, Id source_id) {
    std::vector<Id> branch{source_id};
    std::unordered_set<Id> members{source_id};
    // Repeated passes, so the result does not depend on parents being listed before their children.
    for (bool grew = true; grew;) {
        grew = false;
        for (const Location& location : locations) {
            // insert() reports whether the id was new, so a location is added once and the loop
            // ends even if parent links form a circle.
            if (location.parent_id && members.count(*location.parent_id) != 0 &&
                members.insert(location.id).second) {
                branch.push_back(location.id);
                grew = true;
            }
        }
    }
    return branch;
}

// Lists the locations that can serve as the target of a menu move. The source and its descendants
// are left out, since a location cannot be placed relative to itself or inside its own branch.
std::vector<MoveCandidate> move_candidates(const std::vector<Location>& locations, Id source_id) {
    const std::vector<Id> branch = branch_ids(locations, source_id);
    const std::unordered_set<Id> excluded(branch.begin(), branch.end());
    std::vector<MoveCandidate> candidates;
    for (const Location& location : locations) {
        if (!location.active || excluded.count(location.id) != 0) {
            continue;
        }
        QString label = path_or_name(location);
        // A location with path Shelf and code S1 reads "Shelf [S1]"; a missing or empty code adds
        // no brackets.
        if (location.code && !location.code->isEmpty()) {
            label += QStringLiteral(" [") + *location.code + QLatin1Char(']');
        }
        candidates.push_back({location.id, label});
    }
    return candidates;
}

// ---- tree widget ----

LocationsMainTreeWidget::LocationsMainTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    // drop_request_at() takes the current item as the one being dragged, which relies on a single
    // row being selected at a time.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

// Works out what a release at this viewport point would mean, for both the hover check and the
// drop itself. nullopt means the drop is refused; a request without a target means the top level.
std::optional<LocationsMainTreeWidget::DropRequest> LocationsMainTreeWidget::drop_request_at(
    const QPoint& point) const {
    QTreeWidgetItem* source = currentItem();
    if (source == nullptr || !source->data(0, ID_ROLE).isValid()) {
        return std::nullopt;
    }
    DropRequest request;
    request.source_id = source->data(0, ID_ROLE).toLongLong();

    const QModelIndex index = indexAt(point);
    QTreeWidgetItem* item = index.isValid() ? itemFromIndex(index) : nullptr;
    if (item == nullptr || !item->data(0, ID_ROLE).isValid()) {
        return request;  // empty area: last at the top level
    }
    // Inside the dragged branch nothing may be dropped; on the location itself the page only rebuilds.
    for (QTreeWidgetItem* above = item->parent(); above != nullptr; above = above->parent()) {
        // The walk starts at the parent of the item under the pointer, so the dragged item itself
        // passes; apply_move() recognises that case by equal ids.
        if (above == source) {
            return std::nullopt;
        }
    }
    // The same bands as the view's drop indicator.
    const QRect rect = visualRect(index);
    // For a row 24 pixels high, 24 / 5.5 rounds to 4: offsets 0 to 3 mean before, 20 to 23 mean
    // after, and the middle means inside. The bounds keep the bands between 2 and 12 pixels on
    // very low or very tall rows.
    const int margin = qBound(2, qRound(qreal(rect.height()) / 5.5), 12);
    if (point.y() - rect.top() < margin) {
        request.relation = MoveRelation::before;
    } else if (rect.bottom() - point.y() < margin) {
        // bottom() is the last pixel row inside the rectangle, not the one below it, so both bands
        // have the same height.
        request.relation = MoveRelation::after;
    } else if (rect.contains(point, true)) {
        request.relation = MoveRelation::inside;
    } else {
        return request;  // on the very edge of the row the indicator shows the whole view: top level
    }
    request.target_id = item->data(0, ID_ROLE).toLongLong();
    return request;
}

bool LocationsMainTreeWidget::drop_at(const QPoint& point) {
    const std::optional<DropRequest> request = drop_request_at(point);
    if (!request) {
        return false;
    }
    // exec() in startDrag() runs an event loop of its own, which could deliver a queued call while
    // the drag is still going on. The request is therefore parked in pending_ until exec() has
    // returned.
    if (dragging_) {
        pending_ = request;  // posted when the drag has ended
    } else {
        post(*request);
    }
    return true;
}

// The request is captured by value because the caller's object is gone by the time the call runs.
// With this as the context object, the call is dropped if the widget is destroyed first.
void LocationsMainTreeWidget::post(const DropRequest& request) {
    // Queued: the page may ask a question and rebuild the tree, which must not happen while the view
    // is still inside its drag or drop handling.
    QMetaObject::invokeMethod(
        this, [this, request] { emit moveRequested(request.source_id, request.relation, request.target_id); },
        Qt::QueuedConnection);
}

void LocationsMainTreeWidget::startDrag(Qt::DropActions supported_actions) {
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty() || !(supported_actions & Qt::MoveAction)) {
        return;
    }
    QMimeData* data = model()->mimeData(indexes);
    if (data == nullptr) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Joining the first and last selected cells covers the whole row, so the drag picture shows
    // all its columns.
    const QRect row = visualRect(indexes.first()).united(visualRect(indexes.last()));
    drag->setPixmap(viewport()->grab(row));
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - row.topLeft());
    // Cleared before the drag begins, so that a cancelled drag cannot send a request left over
    // from an earlier one.
    pending_.reset();
    dragging_ = true;
    // The outcome is ignored on purpose: the view's own handling would move or remove the dragged
    // item, while here the page moves the location through the service and rebuilds the tree.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dragging_ = false;
    if (pending_) {
        // Copied before the reset, since a reference into the optional would no longer refer to a
        // live request.
        const DropRequest request = *pending_;
        pending_.reset();
        post(request);
    }
}

void LocationsMainTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
    // The view refuses the dragged item and its branch and draws the indicator; the branch check is
    // repeated here so that what is accepted is exactly what a drop would carry out.
    QTreeWidget::dragMoveEvent(event);
    // This can only narrow the base class's answer: a position it refused stays refused.
    if (event->isAccepted() && !drop_request_at(event->position().toPoint())) {
        event->ignore();
    }
}

// The base version is not called, because it would move the items itself. Its housekeeping is done
// here instead: stop scrolling, leave the dragging state and repaint to remove the indicator.
void LocationsMainTreeWidget::dropEvent(QDropEvent* event) {
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
    // Only drags that started in this tree are taken; a drag from another widget carries no
    // location to move.
    if (event->source() != this || !drop_at(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// ---- target dialog ----

MoveTargetDialog::MoveTargetDialog(const QString& prompt, const std::vector<MoveCandidate>& candidates,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Mover ubicación"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    choices_ = new QComboBox(this);
    choices_->setEditable(false);
    // Each entry carries its id as item data, so two candidates with the same label can still be
    // told apart.
    for (const MoveCandidate& candidate : candidates) {
        choices_->addItem(candidate.label, QVariant::fromValue<qlonglong>(candidate.id));
    }
    // An index of -1 makes chosen_id() return nullopt when there is nothing to choose.
    choices_->setCurrentIndex(candidates.empty() ? -1 : 0);
    choices_->setMinimumWidth(480);
    layout->addWidget(choices_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::optional<Id> MoveTargetDialog::chosen_id() const {
    const int index = choices_->currentIndex();
    if (index < 0) {
        return std::nullopt;
    }
    return choices_->itemData(index).toLongLong();
}

// ---- page ----

LocationsPage::LocationsPage(AuthorizedServices services, QWidget* parent)
    : Page(parent), services_(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Ubicaciones"), this);
    title->setObjectName(OBJECT_SECTION_TITLE);
    top->addWidget(title, 0, Qt::AlignTop);
    // The buttons wrap onto a second row when a translation makes them wider than the page.
    auto* button_area = new QWidget(this);
    auto* button_rows = new FlowLayout(button_area, 6);
    button_rows->setAlignment(Qt::AlignRight);
    top->addWidget(button_area, 1);
    new_button_ = new QPushButton(QStringLiteral("+ Nueva ubicación"), this);
    new_child_button_ = new QPushButton(QStringLiteral("+ Añadir dentro"), this);
    edit_button_ = new QPushButton(QStringLiteral("Editar / contenido"), this);
    move_button_ = new QPushButton(QStringLiteral("Mover..."), this);
    copy_button_ = new QPushButton(QStringLiteral("Copiar estructura"), this);
    materials_button_ = new QPushButton(QStringLiteral("Ver artículos"), this);
    for (QPushButton* button :
         {new_button_, new_child_button_, edit_button_, move_button_, copy_button_, materials_button_}) {
        button_rows->addWidget(button);
    }
    layout->addLayout(top);

    // setMenu() does not take ownership, so the button is made the menu's parent and deletes it.
    move_menu_ = new QMenu(move_button_);
    move_menu_->addAction(QStringLiteral("Poner antes de..."), this,
                          [this] { move_selected(MoveRelation::before); });
    move_menu_->addAction(QStringLiteral("Poner después de..."), this,
                          [this] { move_selected(MoveRelation::after); });
    move_menu_->addAction(QStringLiteral("Poner dentro de..."), this,
                          [this] { move_selected(MoveRelation::inside); });
    move_menu_->addAction(QStringLiteral("Mover a raíz"), this,
                          [this] { move_selected(MoveRelation::root); });
    // With a menu set, pressing the button opens it, which is why move_button_ has no clicked
    // connection below.
    move_button_->setMenu(move_menu_);

    hint_ = new QLabel(
        QStringLiteral("Arrastra para ordenar en esta pantalla: arriba/abajo coloca antes o después; "
                       "sobre una ubicación la coloca dentro. También puedes usar Mover... o el "
                       "botón derecho."),
        this);
    hint_->setObjectName(OBJECT_PAGE_SUBTITLE);
    hint_->setWordWrap(true);
    layout->addWidget(hint_);

    tree_ = new LocationsMainTreeWidget(this);
    tree_->setHeaderLabels({QStringLiteral("Ubicación"), QStringLiteral("Código"), QStringLiteral("Tipo"),
                            QStringLiteral("Estado")});
    tree_->setAlternatingRowColors(true);
    // Column 3 is the one whose text is supplied by this program; the others show the location's
    // own data. The view does not own the delegate, so the tree is passed as its parent.
    tree_->setItemDelegateForColumn(3, new ProgramTextDelegate(tree_));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);

    offer_if_allowed(new_button_, services_, SERVICE_CATALOG, "create_location");
    offer_if_allowed(new_child_button_, services_, SERVICE_CATALOG, "create_location");
    offer_if_allowed(edit_button_, services_, SERVICE_CATALOG, "update_location");
    offer_if_allowed(move_button_, services_, SERVICE_CATALOG, "move_location");
    offer_if_allowed(copy_button_, services_, SERVICE_CATALOG, "duplicate_location_subtree");
    // Dragging is a second way to move that has no button of its own, so the right is checked for
    // it separately.
    if (missing_right(services_, SERVICE_CATALOG, "move_location")) {
        tree_->setDragEnabled(false);
    }

    connect(new_button_, &QPushButton::clicked, this, &LocationsPage::new_location);
    connect(new_child_button_, &QPushButton::clicked, this, &LocationsPage::new_child);
    connect(edit_button_, &QPushButton::clicked, this, &LocationsPage::edit_location);
    connect(copy_button_, &QPushButton::clicked, this, &LocationsPage::copy_structure);
    connect(materials_button_, &QPushButton::clicked, this, &LocationsPage::view_materials);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { edit_location(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &LocationsPage::show_context_menu);
    // Passing true marks the move as a drop, which makes apply_move() handle a drop on itself and
    // ask before changing the parent.
    connect(tree_, &LocationsMainTreeWidget::moveRequested, this,
            [this](Id source_id, MoveRelation relation, std::optional<Id> target_id) {
                apply_move(source_id, relation, target_id, true);
            });
}

void LocationsPage::refresh() {
    refresh(std::nullopt);
}

bool LocationsPage::event(QEvent* event) {
    // Filled once before the first show, so that the columns are first sized to real contents. A
    // failure here stays silent: the refresh that follows the show reports it.
    if (event->type() == QEvent::Polish && !loaded_ && load(false)) {
        rebuild_tree(std::nullopt);
    }
    return Page::event(event);
}

bool LocationsPage::load(bool report) {
    // The list is assigned only when the call returns, so after an exception locations_ still
    // matches the tree on screen.
    if (!report_errors(this, {.shown = report},
                       [&] { locations_ = services_.catalog->list_locations(false); })) {
        return false;
    }
    loaded_ = true;
    return true;
}

void LocationsPage::refresh(std::optional<Id> select_id) {
    if (load(true)) {
        rebuild_tree(select_id);
    }
}

// Replaces every item with one built from locations_, fully expanded. The old selection is lost,
// so callers pass the id to select; nothing is selected if it is nullopt or no longer listed.
void LocationsPage::rebuild_tree(std::optional<Id> select_id) {
    // Keeps the tree's own signals from reaching listeners while it is half built.
    const QSignalBlocker blocker(tree_);
    tree_->clear();
    // clear() has just deleted the items these pointers refer to, so the map must be emptied with
    // it.
    items_.clear();
    for (const Location& location : locations_) {
        auto* item =
            new QTreeWidgetItem({location.name, location.code.value_or(QString()), location.location_type,
                                 location.active ? QStringLiteral("Activa") : QStringLiteral("Inactiva")});
        item->setData(0, LocationsMainTreeWidget::ID_ROLE, QVariant::fromValue<qlonglong>(location.id));
        // A parent is found only if it was added earlier in the loop. A location whose parent
        // comes later in the list, or is not in it, is shown at the top level, so nesting depends
        // on parents being listed first.
        const auto parent = location.parent_id ? items_.find(*location.parent_id) : items_.end();
        if (parent != items_.end()) {
            parent->second->addChild(item);
        } else {
            tree_->addTopLevelItem(item);
        }
        items_[location.id] = item;
    }
    tree_->expandAll();
    if (select_id) {
        if (QTreeWidgetItem* item = item_for(*select_id)) {
            tree_->setCurrentItem(item);
            item->setSelected(true);
            tree_->scrollToItem(item);
        }
    }
}

QTreeWidgetItem* LocationsPage::item_for(Id location_id) const {
    const auto it = items_.find(location_id);
    return it == items_.end() ? nullptr : it->second;
}

const Location* LocationsPage::find(Id location_id) const {
    return find_in(locations_, location_id);
}

// The id is also looked up in locations_, so right after a non-empty result callers can
// dereference find() with it.
std::optional<Id> LocationsPage::selected_location_id() const {
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    const QVariant id = selected.first()->data(0, LocationsMainTreeWidget::ID_ROLE);
    if (!id.isValid() || find(id.toLongLong()) == nullptr) {
        return std::nullopt;
    }
    return id.toLongLong();
}

QString LocationsPage::move_question(const Location& source, std::optional<Id> parent_id) const {
    // One whole sentence per kind of destination, so that every language can word it grammatically.
    // The names are filled in without being read again, so braces in a name are shown as typed.
    if (!parent_id) {
        return fill_placeholders(QStringLiteral("¿Mover «{}» y toda su estructura a la raíz principal?\n\n"
                                                "Las sububicaciones, artículos y stock se conservarán."),
                                 {source.name})
            .value_or(QString());
    }
    const Location* parent = find(*parent_id);
    // A reference location may name a parent that is not in the loaded list; the question then
    // speaks of another container without naming it.
    if (parent == nullptr) {
        return fill_placeholders(QStringLiteral("¿Mover «{}» y toda su estructura a otro contenedor?\n\n"
                                                "Las sububicaciones, artículos y stock se conservarán."),
                                 {source.name})
            .value_or(QString());
    }
    return fill_placeholders(QStringLiteral("¿Mover «{}» y toda su estructura a «{}»?\n\n"
                                            "Las sububicaciones, artículos y stock se conservarán."),
                             {source.name, path_or_name(*parent)})
        .value_or(QString());
}

// The common end of drops and menu moves. Once the source is found, each way out refreshes with
// source_id, so the tree shows the stored state and the location stays selected. The source
// pointer is not used after a refresh, which replaces the list it points into.
void LocationsPage::apply_move(Id source_id, MoveRelation relation, std::optional<Id> target_id,
                               bool from_drop) {
    const Location* source = find(source_id);
    if (source == nullptr) {
        return;
    }
    if (from_drop && target_id == source_id) {
        refresh(source_id);  // dropped on itself: nothing to move
        return;
    }
    // Computed from the loaded list before anything is asked or changed. If the target has become
    // invalid, the reload also brings the outdated tree up to date.
    MoveDestination destination;
    if (!report_errors(this,
                       [&] { destination = move_destination(locations_, source_id, relation, target_id); })) {
        refresh(source_id);
        return;
    }
    // Only a drop that changes the parent asks for confirmation. Reordering under the same parent
    // goes ahead at once, and a menu move was already an explicit choice.
    if (from_drop && destination.parent_id != source->parent_id) {
        const QString question = move_question(*source, destination.parent_id);
        if (QMessageBox::question(this, TITLE, question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes) {
            refresh(source_id);
            return;
        }
    }
    if (!report_errors(this, [&] {
            services_.catalog->move_location(source_id, destination.parent_id, destination.position);
        })) {
        refresh(source_id);
        return;
    }
    emit changed();
    refresh(source_id);
}

// Moving to the root needs no reference location and skips the dialog. The other relations offer
// move_candidates(), and a cancelled dialog changes nothing.
void LocationsPage::move_selected(MoveRelation relation) {
    const std::optional<Id> source_id = selected_location_id();
    if (!source_id) {
        return;
    }
    if (relation == MoveRelation::root) {
        apply_move(*source_id, relation, std::nullopt, false);
        return;
    }
    const std::vector<MoveCandidate> candidates = move_candidates(locations_, *source_id);
    if (candidates.empty()) {
        QMessageBox::information(this, TITLE,
                                 QStringLiteral("No hay destinos válidos para este movimiento."));
        return;
    }
    MoveTargetDialog dialog(relation == MoveRelation::inside
                                ? QStringLiteral("Selecciona el contenedor:")
                                : QStringLiteral("Selecciona la ubicación de referencia:"),
                            candidates, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::optional<Id> target_id = dialog.chosen_id();
    if (!target_id) {
        return;
    }
    apply_move(*source_id, relation, target_id, false);
}

void LocationsPage::copy_structure() {
    const std::optional<Id> id = selected_location_id();
    if (!id) {
        return;
    }
    if (QMessageBox::question(
            this, TITLE,
            QStringLiteral("¿Copiar esta estructura completa?\n\nSe copiarán la ubicación y todas sus "
                           "sububicaciones. No se copiarán artículos, stock ni movimientos."),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    Location copy;
    if (!report_errors(this, [&] { copy = services_.catalog->duplicate_location_subtree(*id); })) {
        return;
    }
    emit changed();
    // The service returns the copied location, so the refresh selects the copy and not the
    // original.
    refresh(copy.id);
}

void LocationsPage::delete_selected_location() {
    const std::optional<Id> id = selected_location_id();
    if (!id) {
        return;
    }
    // Dereferencing find() relies on selected_location_id() having just checked that the id is in
    // the list.
    const QString label = QStringLiteral("«") + find(*id)->name + QStringLiteral("» y su estructura");
    if (!confirm_structural_delete(
            this, label,
            QStringLiteral("Esta operación usa las mismas reglas de borrado físico de Ubicaciones."))) {
        return;
    }
    if (!report_errors(this, [&] { services_.catalog->delete_location(*id); })) {
        return;
    }
    emit changed();
    // The deleted id can no longer be selected, so the tree is rebuilt without a selection.
    refresh();
}

// Runs the manager modally. An initial_id opens it on an existing location, while new_child()
// passes the selected location as default_parent_id instead.
void LocationsPage::open_manager(std::optional<Id> initial_id, std::optional<Id> default_parent_id) {
    LocationManagerDialog dialog(services_, initial_id, default_parent_id, this);
    connect(&dialog, &LocationManagerDialog::changed, this, [this] {
        // The selected id is read before refresh() starts, because rebuilding the tree clears the
        // selection. This keeps the page behind the dialog current after each change, and
        // listeners are told once it is reloaded.
        refresh(selected_location_id());
        emit changed();
    });
    dialog.exec();
    // Reloads once more after closing, whether or not the dialog reported a change.
    refresh(selected_location_id());
}

void LocationsPage::new_location() {
    open_manager(std::nullopt, std::nullopt);
}

// Unlike the other actions, which do nothing without a selection, this one explains that a
// container must be selected first.
void LocationsPage::new_child() {
    const std::optional<Id> id = selected_location_id();
    if (!id) {
        QMessageBox::information(
            this, TITLE, QStringLiteral("Selecciona primero la ubicación que actuará como contenedor."));
        return;
    }
    open_manager(std::nullopt, id);
}

void LocationsPage::edit_location() {
    const std::optional<Id> id = selected_location_id();
    if (id) {
        open_manager(id, std::nullopt);
    }
}

void LocationsPage::view_materials() {
    if (const std::optional<Id> id = selected_location_id()) {
        emit request_materials_for_location(*id);
    }
}

// Returns null when no location is selected. The caller is expected to delete the menu; being a
// child of the page, it would otherwise stay until the page is destroyed.
QMenu* LocationsPage::build_context_menu() {
    if (!selected_location_id()) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Poner antes de..."), this,
                    [this] { move_selected(MoveRelation::before); });
    menu->addAction(QStringLiteral("Poner después de..."), this,
                    [this] { move_selected(MoveRelation::after); });
    menu->addAction(QStringLiteral("Poner dentro de..."), this,
                    [this] { move_selected(MoveRelation::inside); });
    menu->addAction(QStringLiteral("Mover a raíz"), this, [this] { move_selected(MoveRelation::root); });
    // Runs while the menu holds just the four move actions, so the move right is applied to them
    // and not to the entries added below.
    for (QAction* action : menu->actions()) {
        offer_if_allowed(action, services_, SERVICE_CATALOG, "move_location");
    }
    menu->addSeparator();
    offer_if_allowed(
        menu->addAction(QStringLiteral("Copiar estructura"), this, &LocationsPage::copy_structure), services_,
        SERVICE_CATALOG, "duplicate_location_subtree");
    offer_if_allowed(
        menu->addAction(QStringLiteral("Editar / contenido"), this, &LocationsPage::edit_location), services_,
        SERVICE_CATALOG, "update_location");
    offer_if_allowed(
        menu->addAction(QStringLiteral("Eliminar..."), this, &LocationsPage::delete_selected_location),
        services_, SERVICE_CATALOG, "delete_location");
    return menu;
}

void LocationsPage::show_context_menu(const QPoint& point) {
    // A right click does not have to hit the selected row, so the item under the pointer is
    // selected first and the actions work on it. Over an empty area the existing selection stays
    // and the menu applies to that.
    if (QTreeWidgetItem* item = tree_->itemAt(point)) {
        tree_->setCurrentItem(item);
        item->setSelected(true);
    }
    // Deletes the menu when the function ends, so repeated right clicks do not pile up menus under
    // the page.
    std::unique_ptr<QMenu> menu(build_context_menu());
    if (menu) {
        // The point is in viewport coordinates, so it is the viewport, not the tree with its
        // header, that maps it to the screen.
        menu->exec(tree_->viewport()->mapToGlobal(point));
    }
}

}  // namespace almacenario
