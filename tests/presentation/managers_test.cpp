/*
 * Drives the category, unit and location managers through their widgets and compares the form, the
 * list and the stored records after each step. Each fixture fills a fresh catalog in SetUp, and
 * its stored_named helper reads records back from there instead of trusting the dialog. Message
 * boxes block the call that opens them, so a test arranges the answer with answer_box first and
 * inspects the SeenBox afterwards; NoBox marks stretches where no box may appear. A QSignalSpy on
 * changed counts the writes, which separates real saves and deletions from cancelled or refused
 * ones.
 */
#include "presentation/managers/category_manager_dialog.h"
#include "presentation/managers/location_manager_dialog.h"
#include "presentation/managers/parent_choice.h"
#include "presentation/managers/unit_manager_dialog.h"
#include "presentation/models/record_ids.h"
#include "structure_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTreeView>

namespace almacenario {
namespace {

using testing::answer_box;
using testing::SeenBox;
using NoBox = testing::ForbidModal<QMessageBox>;

// The root entry of the combo carries no data, so an invalid QVariant means "no parent" and
// becomes nullopt. Comparing the result with an Id therefore also fails when the root entry is
// shown.
template <typename Dialog>
std::optional<Id> parent_shown(const Dialog& dialog) {
    const QVariant data = dialog.parent_combo()->currentData();
    return data.isValid() ? std::optional<Id>(data.toLongLong()) : std::nullopt;
}

// Selects a listed record as a click on its row does.
void select(RecordEditorDialog& dialog, Id id) {
    const QModelIndex index = dialog.index_of(id);
    // A record hidden by the search or the inactive filter has no index. The failure is recorded
    // but does not stop the calling test, so later expectations may fail as a consequence.
    if (!index.isValid()) {
        ADD_FAILURE() << "not listed: " << id;
        return;
    }
    dialog.list_view()->setCurrentIndex(index);
}

// Searches all nested children for an exact text and returns null when there is none, which lets a
// test assert that a button does not exist.
QPushButton* push_button(QWidget& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// ---- categories ----

// Herramientas > Manuales > Destornilladores; Electricidad; Caja 09; caja 10.
class CategoryManagerTest : public ::testing::Test {
protected:
    // The tests depend on this shape: three levels for ancestors and subtree deletion, and "Caja
    // 09" beside a lower-case "caja 10" for the numbering of copies. There are six categories in
    // all, and the deletion test counts them.
    void SetUp() override {
        tools = s.category(QStringLiteral("Herramientas"));
        hand = s.category(QStringLiteral("Manuales"), tools, QStringLiteral("Sin motor"));
        screwdrivers = s.category(QStringLiteral("Destornilladores"), hand);
        electric = s.category(QStringLiteral("Electricidad"));
        box9 = s.category(QStringLiteral("Caja 09"), std::nullopt, QStringLiteral("Cajas pequeñas"));
        s.category(QStringLiteral("caja 10"));
    }

    // Inactive categories are included in the listing, so an empty result means the record is gone
    // and not just deactivated.
    std::optional<Category> stored(Id id) {
        for (const Category& category : s.catalog->list_categories(true)) {
            if (category.id == id) {
                return category;
            }
        }
        return std::nullopt;
    }
    std::optional<Category> stored_named(const QString& name) {
        for (const Category& category : s.catalog->list_categories(true)) {
            if (category.name == name) {
                return category;
            }
        }
        return std::nullopt;
    }

    testing::StructureServices s;
    Id tools = 0, hand = 0, screwdrivers = 0, electric = 0, box9 = 0;
};

TEST_F(CategoryManagerTest, OpensOnTheInitialRecordOrOnANewOne) {
    CategoryManagerDialog dialog(s.services(), hand);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gestión de categorías"));
    EXPECT_EQ(dialog.size(), QSize(1080, 680));
    EXPECT_EQ(dialog.current_id(), hand);
    EXPECT_EQ(dialog.selected_id(), hand);
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Manuales"));
    EXPECT_EQ(dialog.description_edit()->toPlainText(), QStringLiteral("Sin motor"));
    EXPECT_EQ(parent_shown(dialog), tools);
    QComboBox* parents = dialog.parent_combo();
    EXPECT_EQ(parents->itemText(0), QStringLiteral("— Categoría raíz —"));
    EXPECT_EQ(parents->findData(QVariant::fromValue<qlonglong>(hand)), -1);  // never its own parent
    // Entries show the full path, and index 0 belongs to the root entry, so a real category is
    // found at 1 or later; -1 would mean it is not offered.
    EXPECT_GE(parents->findText(QStringLiteral("Herramientas > Manuales > Destornilladores")), 1);
    EXPECT_EQ(dialog.list_model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Categoría"));
    EXPECT_FALSE(dialog.has_unsaved_changes());

    // Without an initial id the dialog starts on a new record: no selection, an empty name, no
    // parent, and active by default.
    CategoryManagerDialog fresh(s.services());
    EXPECT_FALSE(fresh.current_id());
    EXPECT_FALSE(fresh.selected_id());
    EXPECT_TRUE(fresh.name_edit()->text().isEmpty());
    EXPECT_FALSE(parent_shown(fresh));
    EXPECT_TRUE(fresh.active_check()->isChecked());
}

TEST_F(CategoryManagerTest, CreatesInsideTheSelectionAndStartsTheNextOne) {
    CategoryManagerDialog dialog(s.services());
    QSignalSpy changes(&dialog, &RecordEditorDialog::changed);
    select(dialog, tools);
    dialog.hierarchy()->add_inside_button()->click();
    EXPECT_FALSE(dialog.current_id());
    EXPECT_EQ(parent_shown(dialog), tools);
    // The surrounding spaces are deliberate: the lookup below finds the record only if the name
    // was trimmed before it was stored.
    dialog.name_edit()->setText(QStringLiteral("  Eléctricas "));
    dialog.button(EditorAction::SaveAndNew)->click();

    const std::optional<Category> created = stored_named(QStringLiteral("Eléctricas"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->parent_id, tools);
    EXPECT_EQ(changes.count(), 1);
    // The next record starts under the same parent.
    EXPECT_FALSE(dialog.current_id());
    EXPECT_TRUE(dialog.name_edit()->text().isEmpty());
    EXPECT_EQ(parent_shown(dialog), tools);
    const std::vector<Id> listed = dialog.listed_ids();
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), created->id) != listed.end());

    // "Guardar" saves and closes.
    dialog.name_edit()->setText(QStringLiteral("Neumáticas"));
    // The button accepts the dialog after storing, while the tests that call save() directly go on
    // working with the same form.
    dialog.button(EditorAction::Save)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(stored_named(QStringLiteral("Neumáticas")));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(CategoryManagerTest, AddInsideNeedsASelection) {
    CategoryManagerDialog dialog(s.services());
    SeenBox seen;
    // The answer must be arranged before add_inside(), because that call does not return until its
    // box is closed.
    answer_box(&seen, QMessageBox::Ok);
    dialog.add_inside();
    EXPECT_EQ(seen.title, QStringLiteral("Almacenario"));
    EXPECT_EQ(seen.text, QStringLiteral("Selecciona primero la categoría contenedora."));
}

TEST_F(CategoryManagerTest, CopyIsPrefilledAndStoredOnlyOnSave) {
    CategoryManagerDialog dialog(s.services());
    QSignalSpy changes(&dialog, &RecordEditorDialog::changed);
    select(dialog, box9);
    const size_t before = s.catalog->list_categories(true).size();
    // The copy counts up from "Caja 09": 10 is taken by "caja 10", since case is ignored, so 11 is
    // proposed. Nothing is written yet, which the unchanged category count and the silent signal
    // confirm.
    dialog.button(EditorAction::Copy)->click();
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Caja 11"));  // caja 10 is taken
    EXPECT_EQ(dialog.description_edit()->toPlainText(), QStringLiteral("Cajas pequeñas"));
    EXPECT_FALSE(dialog.current_id());
    EXPECT_FALSE(parent_shown(dialog));
    // The proposed name is selected, so typing replaces it at once.
    EXPECT_EQ(dialog.name_edit()->selectedText(), QStringLiteral("Caja 11"));
    EXPECT_TRUE(dialog.has_unsaved_changes());
    EXPECT_EQ(s.catalog->list_categories(true).size(), before);
    EXPECT_EQ(changes.count(), 0);

    ASSERT_TRUE(dialog.save());
    EXPECT_TRUE(stored_named(QStringLiteral("Caja 11")));
    EXPECT_FALSE(dialog.has_unsaved_changes());

    // A copy of a subcategory stays beside it; an inactive namesake counts as taken.
    const Id old = s.category(QStringLiteral("Destornilladores 2"));
    s.set_category_active(old, false);
    // The category was added and deactivated through the services, behind the dialog's back, so
    // the dialog has to read the catalog again.
    dialog.refresh();
    select(dialog, screwdrivers);
    dialog.copy_selected();
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Destornilladores 3"));
    EXPECT_EQ(parent_shown(dialog), hand);
}

TEST_F(CategoryManagerTest, CancelRestoresAndSaveWritesEveryField) {
    CategoryManagerDialog dialog(s.services(), hand);
    dialog.name_edit()->setText(QStringLiteral("Otra cosa"));
    // Index 0 is the root entry, so both the name and the parent now differ from the stored record
    // and Cancel has to restore both.
    dialog.parent_combo()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.has_unsaved_changes());
    dialog.button(EditorAction::Cancel)->click();
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Manuales"));
    EXPECT_EQ(parent_shown(dialog), tools);
    EXPECT_FALSE(dialog.has_unsaved_changes());

    dialog.name_edit()->setText(QStringLiteral("De mano"));
    dialog.description_edit()->setPlainText(QStringLiteral("Llaves"));
    // Entries are found by id, not by position or label. An id that is not offered gives -1, which
    // would clear the combo, and the parent check below would then fail.
    dialog.parent_combo()->setCurrentIndex(
        dialog.parent_combo()->findData(QVariant::fromValue<qlonglong>(electric)));
    ASSERT_TRUE(dialog.save());
    const std::optional<Category> saved = stored(hand);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("De mano"));
    EXPECT_EQ(saved->description, QStringLiteral("Llaves"));
    EXPECT_EQ(saved->parent_id, electric);
    EXPECT_EQ(dialog.current_id(), hand);

    // Cancelling a new record keeps the chosen parent.
    dialog.new_record();
    dialog.name_edit()->setText(QStringLiteral("Borrador"));
    dialog.cancel_edit();
    EXPECT_TRUE(dialog.name_edit()->text().isEmpty());
    EXPECT_EQ(parent_shown(dialog), electric);
}

TEST_F(CategoryManagerTest, NewRootStartsATopLevelRecord) {
    CategoryManagerDialog dialog(s.services(), screwdrivers);
    dialog.button(EditorAction::New)->click();
    EXPECT_EQ(parent_shown(dialog), hand);  // "Nuevo" keeps the container
    // "Nuevo" has left an empty form, so the record is selected again; the root button then starts
    // from a record that has a parent and has to drop it.
    select(dialog, screwdrivers);
    dialog.hierarchy()->new_root_button()->click();
    EXPECT_FALSE(dialog.current_id());
    EXPECT_EQ(dialog.parent_combo()->currentIndex(), 0);
    dialog.name_edit()->setText(QStringLiteral("Jardín"));
    ASSERT_TRUE(dialog.save());
    const std::optional<Category> created = stored_named(QStringLiteral("Jardín"));
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->parent_id);
}

// The active box starts checked, so unchecking it must reach the stored record at creation. The
// form must stay on that record even though it is inactive.
TEST_F(CategoryManagerTest, AnUncheckedActiveBoxIsHonouredOnCreation) {
    CategoryManagerDialog dialog(s.services());
    dialog.name_edit()->setText(QStringLiteral("Retirados"));
    dialog.active_check()->setChecked(false);
    ASSERT_TRUE(dialog.save());
    const std::optional<Category> created = stored_named(QStringLiteral("Retirados"));
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->active);
    EXPECT_EQ(dialog.current_id(), created->id);
    EXPECT_FALSE(dialog.has_unsaved_changes());
}

TEST_F(CategoryManagerTest, DeleteAsksWithNoAsTheDefault) {
    CategoryManagerDialog dialog(s.services(), hand);
    QSignalSpy changes(&dialog, &RecordEditorDialog::changed);
    SeenBox seen;
    answer_box(&seen, QMessageBox::No);
    // Answering No must leave both the record and the form as they were. The signal count of 1
    // further down belongs to the confirmed deletion alone.
    dialog.button(EditorAction::Delete)->click();
    EXPECT_EQ(seen.text,
              QStringLiteral("¿Eliminar la categoría «Manuales»?\n\nSe borrará definitivamente de la base de "
                             "datos junto con sus subcategorías. Los artículos NO se borrarán: quedarán sin "
                             "categoría hasta que los reasignes."));
    EXPECT_EQ(seen.default_button, QMessageBox::No);
    EXPECT_TRUE(stored(hand));
    EXPECT_EQ(dialog.current_id(), hand);

    // Each expected box gets its own arranged answer; here the second one confirms.
    answer_box(&seen, QMessageBox::Yes);
    dialog.delete_selected();
    EXPECT_FALSE(stored(hand));
    // Deleting "Manuales" takes its subcategory along: six categories become four. The form then
    // moves to a new record under "Herramientas", the parent of the deleted one.
    EXPECT_FALSE(stored(screwdrivers));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(dialog.current_id());
    EXPECT_EQ(parent_shown(dialog), tools);
    EXPECT_EQ(dialog.listed_ids().size(), 4u);
}

TEST_F(CategoryManagerTest, SearchKeepsTheAncestorsOfAMatch) {
    CategoryManagerDialog dialog(s.services());
    // The upper-case text must match "Destornilladores" regardless of case. Its two ancestors do
    // not match themselves but stay listed, parents first, because the match could not be reached
    // in the tree without them.
    dialog.search_edit()->setText(QStringLiteral("DESTORN"));
    EXPECT_EQ(dialog.listed_ids(), (std::vector<Id>{tools, hand, screwdrivers}));
    const QAbstractItemModel& list = *dialog.list_model();
    // The cast is valid because the category list is a tree view; the unit manager's list is not
    // one.
    const auto& tree = static_cast<const QTreeView&>(*dialog.list_view());
    ASSERT_EQ(list.rowCount(), 1);
    const QModelIndex top = list.index(0, 0);
    // The branches leading to the match have to be expanded, otherwise the search result would be
    // in the model but out of sight.
    EXPECT_TRUE(tree.isExpanded(top));
    ASSERT_EQ(list.rowCount(top), 1);
    const QModelIndex middle = list.index(0, 0, top);
    EXPECT_TRUE(tree.isExpanded(middle));
    EXPECT_EQ(list.index(0, 0, middle).data().toString(), QStringLiteral("Destornilladores"));
    EXPECT_EQ(list.index(0, 1, middle).data().toString(), QStringLiteral("Activa"));
    // The description is searched too.
    dialog.search_edit()->setText(QStringLiteral("pequeñas"));
    EXPECT_EQ(dialog.listed_ids(), (std::vector<Id>{box9}));
}

TEST_F(CategoryManagerTest, RefusalsKeepTheForm) {
    CategoryManagerDialog dialog(s.services());
    QSignalSpy changes(&dialog, &RecordEditorDialog::changed);
    // It differs from the existing "Electricidad" only in case, which is enough for the save to be
    // refused. The typed text stays in the form to be corrected, and changed is not emitted.
    dialog.name_edit()->setText(QStringLiteral("electricidad"));
    SeenBox seen;
    answer_box(&seen, QMessageBox::Ok);
    EXPECT_FALSE(dialog.save());
    EXPECT_FALSE(seen.text.isEmpty());
    EXPECT_FALSE(seen.text.startsWith(QStringLiteral("Se ha producido")));  // the business message itself
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("electricidad"));
    EXPECT_FALSE(dialog.current_id());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(CategoryManagerTest, ClosingWithUnsavedEditsAsksFirst) {
    CategoryManagerDialog dialog(s.services(), hand);
    dialog.show();
    {
        // The inner scope ends the ban on message boxes before the later steps, which expect one.
        NoBox no_question;
        dialog.reject();  // nothing edited
    }
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    dialog.description_edit()->setPlainText(QStringLiteral("Algo nuevo"));
    SeenBox seen;
    answer_box(&seen, QMessageBox::No);
    // The Close button, reject() and close() are each tried in this test, since every way out has
    // to ask about unsaved edits. No keeps the window open with the edit intact.
    dialog.button(EditorAction::Close)->click();
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.default_button, QMessageBox::No);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.description_edit()->toPlainText(), QStringLiteral("Algo nuevo"));

    answer_box(&seen, QMessageBox::Yes);
    dialog.reject();  // Escape
    EXPECT_FALSE(dialog.isVisible());
    // Leaving with Yes discards the edit: the stored description is still the one from SetUp.
    EXPECT_EQ(stored(hand)->description, QStringLiteral("Sin motor"));

    // A prefilled copy counts as unsaved too.
    dialog.show();
    select(dialog, box9);
    dialog.copy_selected();
    answer_box(&seen, QMessageBox::Yes);
    dialog.close();
    // The count runs over the whole test: the Close button, Escape and this close of the copy make
    // three.
    EXPECT_EQ(seen.count, 3);
}

// ---- units ----

// Unidad (from the schema), Caja [cj], Caja 2 [c2], Caja 3 (inactive), Metro [m] with decimals.
class UnitManagerTest : public ::testing::Test {
protected:
    // "Caja 3" is created active and then deactivated, so four units are active and five exist.
    // Its name must still count as taken when "Caja" is copied.
    void SetUp() override {
        box = s.unit(QStringLiteral("Caja"), QStringLiteral("cj"));
        box2 = s.unit(QStringLiteral("Caja 2"), QStringLiteral("c2"));
        box3 = s.unit(QStringLiteral("Caja 3"), QStringLiteral("c3"));
        s.set_unit_active(box3, false);
        metre = s.unit(QStringLiteral("Metro"), QStringLiteral("m"), true);
    }

    // Looks through inactive units too, so a unit stored with the active box unchecked is found.
    std::optional<Unit> stored_named(const QString& name) {
        for (const Unit& unit : s.catalog->list_units(true)) {
            if (unit.name == name) {
                return unit;
            }
        }
        return std::nullopt;
    }

    testing::StructureServices s;
    Id box = 0, box2 = 0, box3 = 0, metre = 0;
};

TEST_F(UnitManagerTest, ListsActiveUnitsOrAllOnRequest) {
    UnitManagerDialog dialog(s.services(), metre);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gestión de unidades de stock"));
    // Units have no hierarchy: the list is not a tree, there is no parent choice, and the root
    // button is missing.
    EXPECT_EQ(qobject_cast<QTreeView*>(dialog.list_view()), nullptr);
    EXPECT_EQ(dialog.findChild<ParentChoice*>(), nullptr);
    EXPECT_EQ(push_button(dialog, QStringLiteral("Nueva raíz")), nullptr);
    EXPECT_EQ(dialog.listed_ids().size(), 4u);
    EXPECT_EQ(dialog.symbol_edit()->text(), QStringLiteral("m"));
    EXPECT_TRUE(dialog.decimals_check()->isChecked());

    dialog.inactive_check()->setChecked(true);
    const std::vector<Id> all = dialog.listed_ids();
    ASSERT_EQ(all.size(), 5u);
    const QAbstractItemModel& table = *dialog.list_model();
    for (int r = 0; r < table.rowCount(); ++r) {
        // The row is found through the id stored under RECORD_ID_ROLE, so the check does not
        // depend on the sort order. Column 2 holds the status.
        if (table.index(r, 0).data(RECORD_ID_ROLE).toLongLong() == box3) {
            EXPECT_EQ(table.index(r, 2).data().toString(), QStringLiteral("Eliminada"));
        }
    }
    EXPECT_EQ(dialog.current_id(), metre);  // the record in the form stays
    // "Caja 2" does not contain this text, so the match can only come from the symbol "c2", with
    // case ignored.
    dialog.search_edit()->setText(QStringLiteral("C2"));
    EXPECT_EQ(dialog.listed_ids(), (std::vector<Id>{box2}));
}

TEST_F(UnitManagerTest, CopyChecksTheNameAgainstEveryUnit) {
    UnitManagerDialog dialog(s.services());
    // The search leaves only "Caja" on the list, so a copy that compared names with the visible
    // rows alone would wrongly propose "Caja 2".
    dialog.search_edit()->setText(QStringLiteral("cj"));
    ASSERT_EQ(dialog.listed_ids(), (std::vector<Id>{box}));
    select(dialog, box);
    dialog.copy_selected();
    // Caja 2 is not listed and Caja 3 is inactive: both are taken all the same.
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Caja 4"));
    EXPECT_EQ(dialog.symbol_edit()->text(), QStringLiteral("cj"));
    // The copy keeps the symbol "cj", so two units share it after this save. No box may appear,
    // since only the name has to be unique here.
    NoBox no_error;
    ASSERT_TRUE(dialog.save());
    EXPECT_TRUE(stored_named(QStringLiteral("Caja 4")));
}

TEST_F(UnitManagerTest, CreateEditCancelAndDelete) {
    UnitManagerDialog dialog(s.services());
    QSignalSpy changes(&dialog, &RecordEditorDialog::changed);
    dialog.name_edit()->setText(QStringLiteral("Litro"));
    dialog.symbol_edit()->setText(QStringLiteral("l"));
    dialog.decimals_check()->setChecked(true);
    // Saves and then empties the form, so the unit is read from the catalog to obtain its id for
    // the steps that follow.
    dialog.save_and_new();
    const std::optional<Unit> litre = stored_named(QStringLiteral("Litro"));
    ASSERT_TRUE(litre);
    EXPECT_TRUE(litre->allow_decimals);
    EXPECT_TRUE(litre->active);
    EXPECT_FALSE(dialog.current_id());
    EXPECT_FALSE(dialog.decimals_check()->isChecked());  // a new record starts without decimals
    EXPECT_EQ(changes.count(), 1);

    select(dialog, litre->id);
    EXPECT_EQ(dialog.current_id(), litre->id);
    // Both fields are changed so that Cancel has to restore the text as well as the check box to
    // the stored values.
    dialog.symbol_edit()->setText(QStringLiteral("L"));
    dialog.decimals_check()->setChecked(false);
    dialog.cancel_edit();
    EXPECT_EQ(dialog.symbol_edit()->text(), QStringLiteral("l"));
    EXPECT_TRUE(dialog.decimals_check()->isChecked());

    dialog.symbol_edit()->setText(QStringLiteral("L"));
    ASSERT_TRUE(dialog.save());
    EXPECT_EQ(stored_named(QStringLiteral("Litro"))->symbol, QStringLiteral("L"));
    // One signal for the creation and one for this update; the cancelled edit in between adds
    // none. The deletion below brings the count to three.
    EXPECT_EQ(changes.count(), 2);

    SeenBox seen;
    answer_box(&seen, QMessageBox::Yes);
    dialog.delete_selected();
    EXPECT_EQ(
        seen.text,
        QStringLiteral("¿Eliminar la unidad «Litro»?\n\nSe borrará definitivamente de la base de datos. "
                       "Si algún artículo la utiliza, Almacenario lo reasignará automáticamente a otra "
                       "unidad disponible para no borrar el artículo."));
    EXPECT_EQ(seen.default_button, QMessageBox::No);
    EXPECT_FALSE(stored_named(QStringLiteral("Litro")));
    EXPECT_FALSE(dialog.current_id());
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(UnitManagerTest, AnUncheckedActiveBoxIsHonouredOnCreation) {
    UnitManagerDialog dialog(s.services());
    dialog.name_edit()->setText(QStringLiteral("Palé"));
    dialog.active_check()->setChecked(false);
    ASSERT_TRUE(dialog.save());
    const std::optional<Unit> created = stored_named(QStringLiteral("Palé"));
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->active);
}

// ---- locations ----

// Almacén > Estantería 1 [E-01] > Balda 1; Taller; Caja 009 [C-009]; caja 010 [c-010].
class LocationManagerTest : public ::testing::Test {
protected:
    // "Caja 009" and "caja 010" mirror each other in name and code, which makes a copy skip a
    // taken number in both. "Balda 1" has no code, for the case where there is nothing to count
    // up.
    void SetUp() override {
        almacen = s.location(QStringLiteral("Almacén"));
        shelf = s.location(QStringLiteral("Estantería 1"), almacen, QStringLiteral("E-01"));
        level = s.location(QStringLiteral("Balda 1"), shelf);
        taller = s.location(QStringLiteral("Taller"));
        // Created directly through the catalog so that it has a type and a description, which the
        // copy and search tests rely on.
        Location box = s.catalog->create_location({.code = QStringLiteral("C-009"),
                                                   .name = QStringLiteral("Caja 009"),
                                                   .location_type = QStringLiteral("caja"),
                                                   .description = QStringLiteral("Tornillería")});
        box9 = box.id;
        s.location(QStringLiteral("caja 010"), std::nullopt, QStringLiteral("c-010"));
    }

    std::optional<Location> stored_named(const QString& name) {
        for (const Location& location : s.catalog->list_locations(true)) {
            if (location.name == name) {
                return location;
            }
        }
        return std::nullopt;
    }

    testing::StructureServices s;
    Id almacen = 0, shelf = 0, level = 0, taller = 0, box9 = 0;
};

TEST_F(LocationManagerTest, SaveAndNewKeepsTheContainer) {
    // With no record to open, the third argument sets the container of the new record.
    LocationManagerDialog dialog(s.services(), std::nullopt, shelf);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gestión de ubicaciones"));
    EXPECT_EQ(dialog.parent_combo()->itemText(0), QStringLiteral("— Sin contenedor —"));
    EXPECT_EQ(parent_shown(dialog), shelf);
    EXPECT_EQ(dialog.content_label()->text(), QStringLiteral("0 posiciones con stock"));

    dialog.name_edit()->setText(QStringLiteral("Balda 2"));
    dialog.type_edit()->setText(QStringLiteral("balda"));
    dialog.button(EditorAction::SaveAndNew)->click();
    const std::optional<Location> created = stored_named(QStringLiteral("Balda 2"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->parent_id, shelf);
    EXPECT_EQ(created->location_type, QStringLiteral("balda"));
    EXPECT_FALSE(created->code);  // an empty code is stored as none
    EXPECT_FALSE(dialog.current_id());
    EXPECT_EQ(parent_shown(dialog), shelf);

    // Unlike saving with "new", starting a root drops the container that had been kept until now.
    dialog.new_root();
    EXPECT_FALSE(parent_shown(dialog));
}

TEST_F(LocationManagerTest, CopyProposesNameAndCode) {
    LocationManagerDialog dialog(s.services());
    select(dialog, box9);
    // Name and code are counted up separately and keep their zeros: 009 would become 010, which is
    // taken in both by lower-case entries, so "Caja 011" and "C-011" are proposed.
    dialog.button(EditorAction::Copy)->click();
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Caja 011"));
    EXPECT_EQ(dialog.code_edit()->text(), QStringLiteral("C-011"));
    EXPECT_EQ(dialog.type_edit()->text(), QStringLiteral("caja"));
    EXPECT_EQ(dialog.description_edit()->toPlainText(), QStringLiteral("Tornillería"));
    EXPECT_FALSE(dialog.current_id());
    EXPECT_FALSE(stored_named(QStringLiteral("Caja 011")));
    ASSERT_TRUE(dialog.save());
    EXPECT_EQ(stored_named(QStringLiteral("Caja 011"))->code, QStringLiteral("C-011"));

    // Without a code the copy has none.
    select(dialog, level);
    // An empty code must stay empty instead of being given a number, while the name still counts
    // from "Balda 1" to "Balda 2". The copy stays in the same container.
    dialog.copy_selected();
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Balda 2"));
    EXPECT_TRUE(dialog.code_edit()->text().isEmpty());
    EXPECT_EQ(parent_shown(dialog), shelf);
}

TEST_F(LocationManagerTest, EditCancelDeleteAndTheActiveBox) {
    LocationManagerDialog dialog(s.services(), level);
    QSignalSpy changes(&dialog, &RecordEditorDialog::changed);
    dialog.code_edit()->setText(QStringLiteral("B-1"));
    // "Balda 1" has no stored code, so Cancel has to return the field to empty.
    dialog.cancel_edit();
    EXPECT_TRUE(dialog.code_edit()->text().isEmpty());

    dialog.code_edit()->setText(QStringLiteral("B-1"));
    dialog.parent_combo()->setCurrentIndex(
        dialog.parent_combo()->findData(QVariant::fromValue<qlonglong>(taller)));
    ASSERT_TRUE(dialog.save());
    // Read from storage rather than from the form, to show that the code and the new container
    // were both written.
    const Location moved = s.get_location(level);
    EXPECT_EQ(moved.code, QStringLiteral("B-1"));
    EXPECT_EQ(moved.parent_id, taller);

    SeenBox seen;
    answer_box(&seen, QMessageBox::No);
    dialog.delete_selected();
    EXPECT_TRUE(seen.text.startsWith(
        QStringLiteral("¿Eliminar la ubicación «Balda 1»?\n\nSe borrará definitivamente")));
    EXPECT_EQ(seen.default_button, QMessageBox::No);
    EXPECT_TRUE(stored_named(QStringLiteral("Balda 1")));
    answer_box(&seen, QMessageBox::Yes);
    dialog.delete_selected();
    EXPECT_FALSE(stored_named(QStringLiteral("Balda 1")));
    // After the deletion the form holds a new record in the container of the deleted one,
    // "Taller", where the location had just been moved. "Altillo" below is stored there without
    // choosing a parent.
    EXPECT_EQ(parent_shown(dialog), taller);
    // One save and one confirmed deletion; the cancelled edit and the deletion answered with No
    // emit nothing.
    EXPECT_EQ(changes.count(), 2);

    dialog.name_edit()->setText(QStringLiteral("Altillo"));
    dialog.active_check()->setChecked(false);
    ASSERT_TRUE(dialog.save());
    EXPECT_FALSE(stored_named(QStringLiteral("Altillo"))->active);
    EXPECT_EQ(stored_named(QStringLiteral("Altillo"))->parent_id, taller);
}

TEST_F(LocationManagerTest, SearchMatchesCodesAndKeepsAncestors) {
    LocationManagerDialog dialog(s.services());
    // This matches the code "E-01" of the shelf regardless of case; "Almacén" is listed only as
    // its container. The next search text occurs only in the description of "Caja 009".
    dialog.search_edit()->setText(QStringLiteral("e-01"));
    EXPECT_EQ(dialog.listed_ids(), (std::vector<Id>{almacen, shelf}));
    dialog.search_edit()->setText(QStringLiteral("tornill"));
    EXPECT_EQ(dialog.listed_ids(), (std::vector<Id>{box9}));

    // "Mostrar inactivos" brings back deactivated locations, so they can be reactivated.
    s.set_location_active(taller, false);
    // The location was deactivated through the services and refresh() is not called: changing the
    // search text must be enough to bring the list up to date.
    dialog.search_edit()->clear();
    std::vector<Id> listed = dialog.listed_ids();
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), taller) == listed.end());
    dialog.inactive_check()->setChecked(true);
    listed = dialog.listed_ids();
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), taller) != listed.end());
}

TEST_F(LocationManagerTest, ContentPanelShowsWhatTheBranchHolds) {
    // Three articles cover the cases: "Cable" has stock inside the branch, "Cable vacío" lies in
    // the same place without stock, and "Sierra" has stock in another branch. Only the first may
    // appear for the shelf.
    const Id metre = s.unit(QStringLiteral("Metro"), QStringLiteral("m"), true);
    const Id cable = s.inventory
                         ->create_material({.sku = QStringLiteral("CAB-1"),
                                            .name = QStringLiteral("Cable"),
                                            .unit_id = metre,
                                            .location_id = level})
                         .id;
    s.inventory->register_entry(cable, 2.5);
    s.inventory->create_material({.sku = QStringLiteral("CAB-2"),
                                  .name = QStringLiteral("Cable vacío"),
                                  .unit_id = metre,
                                  .location_id = level});
    const Id saw = s.inventory
                       ->create_material({.sku = QStringLiteral("SIE-1"),
                                          .name = QStringLiteral("Sierra"),
                                          .unit_id = 1,
                                          .location_id = taller})
                       .id;
    s.inventory->register_entry(saw, 1);

    // The shelf itself holds nothing; the cable lies one level below on "Balda 1". The row
    // therefore shows that the panel covers contained locations, and its last column gives the
    // full path.
    LocationManagerDialog dialog(s.services(), shelf);
    EXPECT_EQ(dialog.content_group()->title(),
              QStringLiteral("Contenido de esta ubicación y de sus contenedores"));
    // The reference is kept across later selections, so the test relies on the dialog refilling
    // this model and not replacing it.
    const QAbstractItemModel& table = *dialog.content_table()->model();
    // Reads row 0 only, so the row count is asserted before it is used.
    const auto cell = [&table](int column) { return table.index(0, column).data().toString(); };
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(cell(0), QStringLiteral("CAB-1"));
    EXPECT_EQ(table.index(0, 0).data(RECORD_ID_ROLE).toLongLong(), cable);
    EXPECT_EQ(cell(1), QStringLiteral("Cable"));
    EXPECT_EQ(cell(2), QStringLiteral("2.5"));
    EXPECT_EQ(cell(3), QStringLiteral("Almacén > Estantería 1 > Balda 1"));
    EXPECT_EQ(dialog.content_label()->text(), QStringLiteral("1 posiciones con stock"));

    select(dialog, taller);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(cell(1), QStringLiteral("Sierra"));

    // A new record has no location yet, so the rows of "Taller" must disappear and the label must
    // return to zero.
    dialog.new_record();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(dialog.content_label()->text(), QStringLiteral("0 posiciones con stock"));
}

}  // namespace
}  // namespace almacenario
