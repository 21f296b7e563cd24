/*
 * Checks how locations are moved, copied, deleted and edited, first as plain arithmetic on
 * hand-built lists and then through the page over a services fixture. A drop only queues its move,
 * so those tests call run_queued before looking at the result, while the menu route has finished
 * when move_selected returns. Handlers for modal windows are registered before the step that opens
 * them, since that step blocks until the window is closed. Outcomes are read from several sides:
 * the stored order of children, the tree items, the selected location and the number of `changed`
 * signals.
 */
#include "presentation/pages/locations_page.h"
#include "presentation/managers/location_manager_dialog.h"
#include "structure_test_support.h"

#include "application/authorization/authorized_catalog_service.h"

#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <stdexcept>

namespace almacenario {
namespace {

using testing::answer_box;
using testing::run_queued;
using testing::SeenBox;
using testing::when_modal;

using NoBoxGuard = testing::ForbidModal<QMessageBox>;

// ---- destination arithmetic ----

Location at(Id id, std::optional<Id> parent_id, int sort_order, bool active = true) {
    // The name follows from the id, so location 6 is called "L6" and the expected labels can be
    // read off the list.
    Location location;
    location.id = id;
    location.parent_id = parent_id;
    location.name = QStringLiteral("L%1").arg(id);
    location.sort_order = sort_order;
    location.active = active;
    return location;
}

// Message of the std::runtime_error that `body` throws, or an empty string if it throws nothing.
// The expected messages are not empty, so a case that fails to throw is noticed. Other exception
// types pass through.
QString failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

TEST(MoveDestinationTest, PositionsNeverCountTheSource) {
    // 1 and 9 at the top; 2, 3, 4 under 1 (stored order 0, 1, 2); 5 under 2. Listed in catalogue order,
    // except that sibling order comes from sort_order and then the id, not from the list.
    const std::vector<Location> list = {
        at(1, std::nullopt, 0), at(2, 1, 0), at(5, 2, 0), at(4, 1, 2), at(3, 1, 1), at(9, std::nullopt, 1)};
    // The last two fields are the expected result; a parent without a value means the top level.
    struct Case {
        const char* label;
        Id source;
        MoveRelation relation;
        std::optional<Id> target;
        std::optional<Id> parent;
        int position;
    };
    // The position is an index among the new siblings after the source has been taken out. Moving
    // 2 after 4 leaves 3 and 4, so the answer is 2 and not 3. Moving 3 inside its own parent
    // leaves 2 and 4, so last is again 2. Moving 1 to the root leaves only 9 there, which gives 1.
    const Case cases[] = {
        {"first of three after the second", 2, MoveRelation::after, 3, 1, 1},
        {"first of three after the last", 2, MoveRelation::after, 4, 1, 2},
        {"last before the first", 4, MoveRelation::before, 2, 1, 0},
        {"last before the middle", 4, MoveRelation::before, 3, 1, 1},
        {"before a top-level location", 5, MoveRelation::before, 9, std::nullopt, 1},
        {"after a top-level location", 5, MoveRelation::after, 1, std::nullopt, 1},
        {"inside a location with children", 9, MoveRelation::inside, 1, 1, 3},
        {"inside its own parent", 3, MoveRelation::inside, 1, 1, 2},
        {"inside an empty location", 4, MoveRelation::inside, 5, 5, 0},
        {"root from below", 5, MoveRelation::root, std::nullopt, std::nullopt, 2},
        {"root when already at the top", 1, MoveRelation::root, std::nullopt, std::nullopt, 1},
        {"root ignores a target", 3, MoveRelation::root, 4, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        const MoveDestination destination = move_destination(list, c.source, c.relation, c.target);
        EXPECT_EQ(destination.parent_id, c.parent) << c.label;
        EXPECT_EQ(destination.position, c.position) << c.label;
    }
}

TEST(MoveDestinationTest, RefusesWhatCannotBeComputed) {
    // Location 7 is inactive, and as a reference it is treated like one that does not exist.
    const std::vector<Location> list = {at(1, std::nullopt, 0), at(2, 1, 0), at(3, 1, 1), at(7, 1, 2, false)};
    // A source used as its own reference has no position, because it is taken out of the siblings
    // before counting. The unknown relation is given a valid target, so the case cannot end at the
    // missing-reference check instead.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { move_destination(list, 42, MoveRelation::root, std::nullopt); },
         "La ubicación de origen ya no existe."},
        {[&] { move_destination(list, 2, MoveRelation::inside, std::nullopt); },
         "Falta la ubicación de referencia."},
        {[&] { move_destination(list, 2, MoveRelation::before, 42); },
         "La ubicación de referencia ya no existe."},
        {[&] { move_destination(list, 2, MoveRelation::after, 7); },
         "La ubicación de referencia ya no existe."},
        {[&] { move_destination(list, 2, MoveRelation::before, 2); },
         "No se puede calcular la posición de destino."},
        {[&] { move_destination(list, 2, static_cast<MoveRelation>(42), 3); }, "Movimiento no reconocido."},
    };
    for (const auto& [body, message] : cases) {
        EXPECT_EQ(failure(body), QString::fromUtf8(message));
    }
}

// For source 2 the branch is 2 > 3 > 4, so descendants at any depth must go and not just direct
// children. Its present parent 1 remains a candidate.
TEST(MoveDestinationTest, CandidatesLeaveOutTheWholeBranch) {
    std::vector<Location> list = {at(1, std::nullopt, 0), at(2, 1, 0), at(3, 2, 0), at(4, 3, 0), at(5, 1, 1),
                                  at(6, std::nullopt, 1)};
    // Index 4 is location 5. Its label shows the path in place of the name and adds the code in
    // brackets; the others have neither and show their plain name.
    list[4].code = QStringLiteral("E-5");
    list[4].path = QStringLiteral("L1 > L5");
    std::vector<Id> ids;
    QStringList labels;
    for (const MoveCandidate& candidate : move_candidates(list, 2)) {
        ids.push_back(candidate.id);
        labels << candidate.label;
    }
    EXPECT_EQ(ids, (std::vector<Id>{1, 5, 6}));
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("L1"), QStringLiteral("L1 > L5 [E-5]"), QStringLiteral("L6")}));
    // When the branch covers the whole list nothing is left to offer.
    EXPECT_TRUE(move_candidates({at(1, std::nullopt, 0), at(2, 1, 0)}, 1).empty());
}

// ---- the page over the real services ----

// Almacén > (Estantería 1 > (Balda 1, Balda 2), Estantería 2, Estantería 3); Taller.
class LocationsPageTest : public ::testing::Test {
protected:
    // The creation order matters: the tests expect siblings in the order in which they are made
    // here. The page is opened last so that its first load finds all of them.
    void SetUp() override {
        almacen = s.location(QStringLiteral("Almacén"));
        e1 = s.location(QStringLiteral("Estantería 1"), almacen, QStringLiteral("E1"));
        e2 = s.location(QStringLiteral("Estantería 2"), almacen, QStringLiteral("E2"));
        e3 = s.location(QStringLiteral("Estantería 3"), almacen, QStringLiteral("E3"));
        b1 = s.location(QStringLiteral("Balda 1"), e1);
        b2 = s.location(QStringLiteral("Balda 2"), e1);
        taller = s.location(QStringLiteral("Taller"));
        open_page(s.services());
    }

    // Can be called again within a test to swap in a page with other services. The page gets a
    // size and is shown because the drop tests need real item rectangles. The spy is made after
    // the first refresh, so its count starts at zero for each page.
    void open_page(const AuthorizedServices& services) {
        page = std::make_unique<LocationsPage>(services);
        page->resize(1000, 700);
        page->show();
        page->refresh();
        changes = std::make_unique<QSignalSpy>(page.get(), &Page::changed);
    }

    // The assertion ends only this helper; the calling test goes on after the failure has been
    // recorded.
    void select(Id id) {
        QTreeWidgetItem* item = page->item_for(id);
        ASSERT_NE(item, nullptr);
        page->tree()->setCurrentItem(item);
        item->setSelected(true);
    }

    enum class Where { above, below, on };
    // A point in viewport coordinates. One pixel inside the upper or lower edge falls in the band
    // for before or after, and the centre means inside. The location must be in the tree, since
    // its item is used unchecked.
    QPoint point(Id id, Where where) const {
        const QRect rect = page->tree()->visualItemRect(page->item_for(id));
        switch (where) {
            case Where::above:
                return {rect.center().x(), rect.top() + 1};
            case Where::below:
                return {rect.center().x(), rect.bottom() - 1};
            case Where::on:
                break;
        }
        return rect.center();
    }
    // Four pixels above the bottom of the viewport. It is free of items only while the tree is
    // short enough not to reach that far.
    QPoint empty_area() const { return {20, page->tree()->viewport()->height() - 4}; }

    // Selects `source` and drops it at `where`; the move itself runs from the event loop.
    bool drop(Id source, QPoint where) {
        select(source);
        return page->tree()->drop_at(where);
    }

    // Members are destroyed in reverse order: the spy first, then the page it watches, and the
    // services behind the page last.
    testing::StructureServices s;
    std::unique_ptr<LocationsPage> page;
    std::unique_ptr<QSignalSpy> changes;
    Id almacen = 0, e1 = 0, e2 = 0, e3 = 0, b1 = 0, b2 = 0, taller = 0;
};

TEST_F(LocationsPageTest, TreeFollowsTheServiceOrder) {
    const QTreeWidget* tree = page->tree();
    ASSERT_EQ(tree->columnCount(), 4);
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Ubicación"));
    EXPECT_EQ(tree->headerItem()->text(3), QStringLiteral("Estado"));
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("Almacén"));
    EXPECT_EQ(top->text(1), QString());
    EXPECT_EQ(top->text(3), QStringLiteral("Activa"));
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(top->child(0)->text(1), QStringLiteral("E1"));
    EXPECT_EQ(top->child(0)->child(1)->data(0, LocationsMainTreeWidget::ID_ROLE).toLongLong(), b2);
    EXPECT_TRUE(top->child(0)->isExpanded());
    // A refresh without an id selects nothing, whereas passing one, as below, selects that
    // location.
    EXPECT_TRUE(tree->selectedItems().isEmpty());

    page->refresh(b2);
    EXPECT_EQ(page->selected_location_id(), b2);

    // Under an inactive (unlisted) container the shelves appear at the top level.
    Location shelf = s.get_location(e1);
    shelf.active = false;
    s.catalog->update_location(shelf);
    page->refresh();
    EXPECT_EQ(page->item_for(e1), nullptr);
    // Almacén, the two shelves that have lost their listed container, and Taller, which now comes
    // last.
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Balda 1"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Balda 2"));
}

TEST_F(LocationsPageTest, DropBetweenSiblingsReordersWithoutAsking) {
    // In force until the test ends, so neither drop may open a message box; both stay within the
    // same container.
    NoBoxGuard no_box;
    ASSERT_TRUE(drop(e1, point(e2, Where::below)));
    run_queued();
    // Without e1 the siblings are e2 and e3. Below e2 is position 1, which gives e2, e1, e3.
    EXPECT_EQ(s.children(almacen), (std::vector<Id>{e2, e1, e3}));
    EXPECT_EQ(page->selected_location_id(), e1);

    ASSERT_TRUE(drop(e3, point(e2, Where::above)));
    run_queued();
    // Without e3 the siblings are e2 and e1. Above e2 is position 0, so e3 comes first.
    EXPECT_EQ(s.children(almacen), (std::vector<Id>{e3, e2, e1}));
    EXPECT_EQ(changes->count(), 2);
    // The tree shows the stored order.
    QTreeWidgetItem* top = page->item_for(almacen);
    EXPECT_EQ(top->child(0), page->item_for(e3));
    EXPECT_EQ(top->child(2), page->item_for(e1));
}

TEST_F(LocationsPageTest, DropIntoAnotherContainerAsksAfterTheDrop) {
    // The centre of e2 means inside it. That changes the container from e1 to e2, and a drop that
    // does so must be confirmed.
    ASSERT_TRUE(drop(b1, point(e2, Where::on)));
    // Nothing has moved yet, in the tree or in the store: the question comes from the event loop.
    EXPECT_EQ(page->item_for(b1)->parent(), page->item_for(e1));
    EXPECT_EQ(s.get_location(b1).parent_id, e1);

    SeenBox seen;
    // Registered before the queued move runs, because the question blocks the event loop until it
    // is answered.
    answer_box(&seen, QMessageBox::Yes);
    run_queued();
    EXPECT_EQ(seen.title, QStringLiteral("Almacenario"));
    EXPECT_EQ(seen.text,
              QStringLiteral("¿Mover «Balda 1» y toda su estructura a «Almacén > Estantería 2»?\n\n"
                             "Las sububicaciones, artículos y stock se conservarán."));
    EXPECT_EQ(s.children(e2), (std::vector<Id>{b1}));
    EXPECT_EQ(page->item_for(b1)->parent(), page->item_for(e2));
    EXPECT_EQ(page->selected_location_id(), b1);
    EXPECT_EQ(changes->count(), 1);
}

TEST_F(LocationsPageTest, AnsweringNoToTheQuestionMovesNothing) {
    ASSERT_TRUE(drop(b2, point(taller, Where::on)));
    SeenBox seen;
    answer_box(&seen, QMessageBox::No);
    run_queued();
    EXPECT_EQ(seen.count, 1);
    // After a No the stored order, the selection and the signal count are as they were before the
    // drop.
    EXPECT_EQ(s.children(e1), (std::vector<Id>{b1, b2}));
    EXPECT_EQ(page->selected_location_id(), b2);
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(LocationsPageTest, DropOnTheEmptyAreaGoesLastAtTheTopLevel) {
    ASSERT_TRUE(drop(e2, empty_area()));
    SeenBox seen;
    // The shelf leaves Almacén for the top level, so this drop is confirmed like any other change
    // of container.
    answer_box(&seen, QMessageBox::Yes);
    run_queued();
    EXPECT_TRUE(seen.text.startsWith(
        QStringLiteral("¿Mover «Estantería 2» y toda su estructura a la raíz principal?")))
        << seen.text.toStdString();
    EXPECT_EQ(s.children(std::nullopt), (std::vector<Id>{almacen, taller, e2}));

    // Already at the top level: no question.
    NoBoxGuard no_box;
    ASSERT_TRUE(drop(taller, empty_area()));
    run_queued();
    // Taller is taken out before counting, leaving two locations, so it goes to position 2 behind
    // e2.
    EXPECT_EQ(s.children(std::nullopt), (std::vector<Id>{almacen, e2, taller}));
    EXPECT_EQ(changes->count(), 2);
}

TEST_F(LocationsPageTest, DropOnItsOwnBranchChangesNothing) {
    NoBoxGuard no_box;
    // Onto one of its own sub-locations: refused outright.
    select(e1);
    EXPECT_FALSE(page->tree()->drop_request_at(point(b1, Where::on)));
    // The upper edge of b2 means before b2, which would make e1 its own parent. The drop is
    // refused just like the one onto b1.
    EXPECT_FALSE(drop(e1, point(b2, Where::above)));
    // Onto itself: the tree is rebuilt with the location selected, nothing is stored.
    QTreeWidgetItem* before = page->item_for(b1);
    // Unlike the two above, this drop is taken up and queued, so its outcome can only be checked
    // after run_queued.
    ASSERT_TRUE(drop(e1, point(e1, Where::on)));
    run_queued();
    EXPECT_NE(page->item_for(b1), before);
    EXPECT_EQ(page->selected_location_id(), e1);
    EXPECT_EQ(s.children(almacen), (std::vector<Id>{e1, e2, e3}));
    EXPECT_EQ(s.children(e1), (std::vector<Id>{b1, b2}));
    EXPECT_EQ(changes->count(), 0);
}

// The dragged location is the current item; the point alone decides the relation and the target.
// Nothing is moved here, as only the request is computed.
TEST_F(LocationsPageTest, DropRequestFollowsTheIndicatorBands) {
    select(b1);
    const auto request = [&](QPoint where) { return page->tree()->drop_request_at(where); };
    const auto above = request(point(e3, Where::above));
    ASSERT_TRUE(above);
    EXPECT_EQ(above->relation, MoveRelation::before);
    EXPECT_EQ(above->target_id, e3);
    EXPECT_EQ(above->source_id, b1);
    EXPECT_EQ(request(point(e3, Where::below))->relation, MoveRelation::after);
    EXPECT_EQ(request(point(e3, Where::on))->relation, MoveRelation::inside);
    const auto empty = request(empty_area());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->relation, MoveRelation::root);
    EXPECT_FALSE(empty->target_id);

    // Without a current item there is no source, so even a valid point gives no request.
    page->tree()->setCurrentItem(nullptr);
    EXPECT_FALSE(request(point(e3, Where::on)));
}

TEST_F(LocationsPageTest, DropsFromElsewhereAreIgnored) {
    select(b1);
    int requests = 0;
    QObject::connect(page->tree(), &LocationsMainTreeWidget::moveRequested, page.get(), [&] { ++requests; });
    QMimeData data;
    data.setText(QStringLiteral("Balda 1"));
    // Built by hand and sent to the viewport, so no drag started by the tree stands behind it. The
    // text names a real location, which must not be enough to move it.
    QDropEvent event(QPointF(point(e2, Where::on)), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->tree()->viewport(), &event);
    // Gives a wrongly queued move the chance to run before the checks.
    run_queued();
    EXPECT_FALSE(event.isAccepted());
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(s.get_location(b1).parent_id, e1);
}

TEST_F(LocationsPageTest, MenuMoveOffersTargetsOutsideTheBranch) {
    NoBoxGuard no_box;
    select(e1);
    QString title;
    QStringList labels;
    // Runs while move_selected is blocked in the dialog. The dialog is not a message box, so the
    // guard above does not object to it.
    when_modal<MoveTargetDialog>([&](MoveTargetDialog* dialog) {
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->choices()->currentIndex(), 0);
        EXPECT_FALSE(dialog->choices()->isEditable());
        for (int i = 0; i < dialog->choices()->count(); ++i) {
            labels << dialog->choices()->itemText(i);
        }
        dialog->choices()->setCurrentIndex(static_cast<int>(labels.indexOf(QStringLiteral("Taller"))));
        dialog->accept();
    });
    page->move_selected(MoveRelation::inside);
    EXPECT_EQ(title, QStringLiteral("Mover ubicación"));
    // The branch of e1 is left out, including both of its shelves, while its present container
    // Almacén is still offered.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Almacén"), QStringLiteral("Almacén > Estantería 2 [E2]"),
                                   QStringLiteral("Almacén > Estantería 3 [E3]"), QStringLiteral("Taller")}));
    // A change of container from the menu is not asked about.
    EXPECT_EQ(s.children(taller), (std::vector<Id>{e1}));
    // The shelves come along in their old order, because they hang from e1 and not from the
    // container it left.
    EXPECT_EQ(s.children(e1), (std::vector<Id>{b1, b2}));
    EXPECT_EQ(page->selected_location_id(), e1);
    EXPECT_EQ(changes->count(), 1);
}

TEST_F(LocationsPageTest, MenuMoveTakesTheChosenEntryNotItsText) {
    // Two targets with the same label: the shelf "B" in root "A", and a root named "A > B".
    const Id a = s.location(QStringLiteral("A"));
    const Id b = s.location(QStringLiteral("B"), a);
    const Id lookalike = s.location(QStringLiteral("A > B"));
    page->refresh();
    select(b2);
    Id chosen = 0;
    when_modal<MoveTargetDialog>([&](MoveTargetDialog* dialog) {
        const QString label = QStringLiteral("A > B");
        // The two entries cannot be told apart by text, so the loop looks for a further match
        // behind the first one and picks it by index.
        const int first = dialog->choices()->findText(label);
        int second = -1;
        for (int i = first + 1; i < dialog->choices()->count(); ++i) {
            if (dialog->choices()->itemText(i) == label) {
                second = i;
            }
        }
        ASSERT_GE(second, 0);
        dialog->choices()->setCurrentIndex(second);
        chosen = dialog->chosen_id().value_or(0);
        dialog->accept();
    });
    page->move_selected(MoveRelation::inside);
    // Which of the two comes second depends on the order of the list, so either id is accepted.
    // What matters is that the stored parent is the id the dialog reported.
    ASSERT_TRUE(chosen == b || chosen == lookalike);
    EXPECT_EQ(s.get_location(b2).parent_id, chosen);
}

TEST_F(LocationsPageTest, MenuMovesBeforeAndAfterUseTheTargetsPosition) {
    select(e3);
    when_modal<MoveTargetDialog>([&](MoveTargetDialog* dialog) {
        // Entries carry the location id as their data, so the target can be found without knowing
        // its label.
        dialog->choices()->setCurrentIndex(dialog->choices()->findData(QVariant::fromValue<qlonglong>(e1)));
        dialog->accept();
    });
    page->move_selected(MoveRelation::before);
    // Without e3 the siblings are e1 and e2, and before e1 is position 0.
    EXPECT_EQ(s.children(almacen), (std::vector<Id>{e3, e1, e2}));

    select(b1);
    when_modal<MoveTargetDialog>([&](MoveTargetDialog* dialog) {
        dialog->choices()->setCurrentIndex(dialog->choices()->findData(QVariant::fromValue<qlonglong>(e3)));
        dialog->accept();
    });
    page->move_selected(MoveRelation::after);
    // The new parent is taken from the target: b1 leaves e1 for Almacén and stands at position 1,
    // right behind e3.
    EXPECT_EQ(s.children(almacen), (std::vector<Id>{e3, b1, e1, e2}));
}

TEST_F(LocationsPageTest, CancellingTheTargetListChangesNothing) {
    NoBoxGuard no_box;
    select(b1);
    QTreeWidgetItem* item = page->item_for(b1);
    when_modal<MoveTargetDialog>([](MoveTargetDialog* dialog) { dialog->reject(); });
    page->move_selected(MoveRelation::after);
    EXPECT_EQ(page->item_for(b1), item);  // not even rebuilt
    EXPECT_EQ(s.children(e1), (std::vector<Id>{b1, b2}));
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(LocationsPageTest, MenuMoveToRootAndWithoutTargets) {
    {
        // The inner scope ends the guard before the second half, which does expect a message box.
        NoBoxGuard no_box;
        select(b2);
        page->move_selected(MoveRelation::root);
        EXPECT_EQ(s.children(std::nullopt), (std::vector<Id>{almacen, taller, b2}));
        EXPECT_EQ(page->selected_location_id(), b2);
    }

    testing::StructureServices alone;
    // With a single location nothing remains outside its own branch, so the page shows a message
    // in place of the target list.
    const Id only = alone.location(QStringLiteral("Único"));
    LocationsPage lonely(alone.services());
    // Passing the id selects the location, without which move_selected would have no source.
    lonely.refresh(only);
    SeenBox seen;
    answer_box(&seen, QMessageBox::Ok);
    lonely.move_selected(MoveRelation::inside);
    EXPECT_EQ(seen.text, QStringLiteral("No hay destinos válidos para este movimiento."));
}

TEST_F(LocationsPageTest, FailuresAreShownAndTheTreeRebuilt) {
    AuthSession reader;
    reader.user_id = 5;
    reader.permissions = {PERM_INVENTORY_VIEW};
    AuthorizedServices guarded = s.services();
    // Only the catalogue is replaced, by one that checks the reader's rights over the same store.
    // The tree can still be read, but the move is refused, and the result can be checked through
    // `s`.
    guarded.catalog = std::make_shared<AuthorizedCatalogService>(s.catalog, reader);
    open_page(guarded);

    select(b1);
    SeenBox seen;
    answer_box(&seen, QMessageBox::Ok);
    page->move_selected(MoveRelation::root);
    EXPECT_EQ(seen.text, QStringLiteral("No tienes permisos para realizar esta acción."));
    EXPECT_EQ(page->selected_location_id(), b1);
    EXPECT_EQ(s.get_location(b1).parent_id, e1);
    EXPECT_EQ(changes->count(), 0);

    // A target the page no longer lists (a drop queued before a reload).
    open_page(s.services());
    select(b1);
    answer_box(&seen, QMessageBox::Ok);
    // Called directly because the target list could not offer an id that the page does not know.
    page->apply_move(b1, MoveRelation::inside, 9999, true);
    // The text after the blank line is the one move_destination throws. As a plain runtime error
    // it is shown under the heading for unexpected errors.
    EXPECT_EQ(
        seen.text,
        QStringLiteral("Se ha producido un error inesperado.\n\nLa ubicación de referencia ya no existe."));
    EXPECT_EQ(page->selected_location_id(), b1);

    // A target removed elsewhere since the tree was built: the service refuses, the tree shows fresh data.
    s.catalog->delete_location(e3);
    answer_box(&seen, QMessageBox::Ok);
    // The page still lists e3, so the destination can be computed and it is the service that
    // refuses. Such a refusal is shown without the heading for unexpected errors.
    page->apply_move(b1, MoveRelation::inside, e3, false);
    EXPECT_FALSE(seen.text.startsWith(QStringLiteral("Se ha producido"))) << seen.text.toStdString();
    EXPECT_EQ(page->item_for(e3), nullptr);
    EXPECT_EQ(page->selected_location_id(), b1);
    EXPECT_EQ(s.get_location(b1).parent_id, e1);
    // The tree was rebuilt after both failures, yet `changed` is not emitted, as nothing was
    // stored.
    EXPECT_EQ(changes->count(), 0);
}

TEST_F(LocationsPageTest, CopyStructureAsksFirst) {
    select(e1);
    SeenBox seen;
    answer_box(&seen, QMessageBox::No);
    page->copy_structure();
    EXPECT_EQ(seen.text,
              QStringLiteral("¿Copiar esta estructura completa?\n\nSe copiarán la ubicación y todas sus "
                             "sububicaciones. No se copiarán artículos, stock ni movimientos."));
    // Still the three original shelves after the No.
    EXPECT_EQ(s.children(almacen).size(), 3u);

    answer_box(&seen, QMessageBox::Yes);
    page->copy_structure();
    const std::vector<Id> shelves = s.children(almacen);
    // The copy is placed beside its original in the same container, so three shelves become four.
    ASSERT_EQ(shelves.size(), 4u);
    // The selection moves to the copy, which is how the test learns its id.
    const std::optional<Id> copy = page->selected_location_id();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(std::find(shelves.begin(), shelves.end(), *copy) != shelves.end());
    EXPECT_NE(*copy, e1);
    // Both shelves of e1 were copied with it, yet the whole operation counts as a single change.
    EXPECT_EQ(s.children(*copy).size(), 2u);
    EXPECT_EQ(changes->count(), 1);
}

TEST_F(LocationsPageTest, DeleteAsksWithNoAsTheDefault) {
    select(e1);
    SeenBox seen;
    answer_box(&seen, QMessageBox::No);
    page->delete_selected_location();
    EXPECT_EQ(seen.text,
              QStringLiteral("¿Eliminar «Estantería 1» y su estructura?\n\n"
                             "Esta operación usa las mismas reglas de borrado físico de Ubicaciones."));
    // With No as the default, pressing Enter by habit does not delete anything.
    EXPECT_EQ(seen.default_button, QMessageBox::No);
    EXPECT_EQ(s.children(e1).size(), 2u);

    answer_box(&seen, QMessageBox::Yes);
    page->delete_selected_location();
    // One confirmation removes the location together with its shelves, so b1 has gone from the
    // tree as well.
    EXPECT_EQ(s.children(almacen), (std::vector<Id>{e2, e3}));
    EXPECT_EQ(page->item_for(b1), nullptr);
    EXPECT_EQ(changes->count(), 1);

    // Without a selection nothing is asked.
    NoBoxGuard no_box;
    // The deleted location took the selection with it, so both calls must return without opening a
    // box.
    page->delete_selected_location();
    page->copy_structure();
}

TEST_F(LocationsPageTest, ContextMenuFollowsTheSelection) {
    // With nothing selected there is no menu, so a caller has to test for null. Otherwise the
    // caller owns the menu, which is why it is put in a unique_ptr.
    EXPECT_EQ(page->build_context_menu(), nullptr);
    select(e2);
    std::unique_ptr<QMenu> menu(page->build_context_menu());
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Poner antes de..."), QStringLiteral("Poner después de..."),
                                  QStringLiteral("Poner dentro de..."), QStringLiteral("Mover a raíz"),
                                  QStringLiteral("|"), QStringLiteral("Copiar estructura"),
                                  QStringLiteral("Editar / contenido"), QStringLiteral("Eliminar...")}));
    NoBoxGuard no_box;
    // Entry 3 is "Mover a raíz", which needs no target and therefore opens no dialog. The shelf
    // changes its container, but from the menu that is not asked about.
    menu->actions()[3]->trigger();
    EXPECT_EQ(s.children(std::nullopt), (std::vector<Id>{almacen, taller, e2}));
}

TEST_F(LocationsPageTest, ButtonsOpenTheManagerAndTheArticles) {
    SeenBox seen;
    answer_box(&seen, QMessageBox::Ok);
    page->new_child_button()->click();
    // A new child needs a container, so without a selection the page explains this instead of
    // opening the form.
    EXPECT_EQ(seen.text, QStringLiteral("Selecciona primero la ubicación que actuará como contenedor."));

    select(e2);
    // Starts with a value so that finding it empty proves the handler ran and that the form was
    // for a new record.
    std::optional<Id> form_id = 42;
    QVariant parent;
    when_modal<LocationManagerDialog>([&](LocationManagerDialog* dialog) {
        form_id = dialog->current_id();
        parent = dialog->parent_combo()->currentData();
        dialog->reject();
    });
    page->new_child_button()->click();
    EXPECT_FALSE(form_id);
    // The selected location is already set as the container of the new one.
    EXPECT_EQ(parent.toLongLong(), e2);

    when_modal<LocationManagerDialog>([&](LocationManagerDialog* dialog) {
        form_id = dialog->current_id();
        dialog->name_edit()->setText(QStringLiteral("Estantería dos"));
        dialog->button(EditorAction::Save)->click();  // saves and closes
    });
    page->edit_button()->click();
    // The edit button opens the same dialog, this time on the selected record.
    EXPECT_EQ(form_id, e2);
    EXPECT_EQ(s.get_location(e2).name, QStringLiteral("Estantería dos"));
    EXPECT_EQ(page->item_for(e2)->text(0), QStringLiteral("Estantería dos"));
    // One change for two visits to the dialog: the one that was rejected does not count.
    EXPECT_EQ(changes->count(), 1);

    QSignalSpy requests(page.get(), &LocationsPage::request_materials_for_location);
    page->materials_button()->click();
    ASSERT_EQ(requests.count(), 1);
    // The signal carries the id of e2, so the selection has survived the edit and the refresh that
    // followed it.
    EXPECT_EQ(requests.first().first().value<Id>(), e2);
}

}  // namespace
}  // namespace almacenario
