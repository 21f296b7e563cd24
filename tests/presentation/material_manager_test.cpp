/*
 * Runs the article manager dialog over the fixture's services and compares the form, the table and
 * the stored articles after each user action. Edits go from the fields through save_record to the
 * inventory service, after which the dialog emits changed and refreshes its table. ModalDriver
 * takes the place of the user at message boxes: it answers No unless a test has set another answer
 * for the next box. It therefore has to exist before the action that opens one. FakePanel replaces
 * an embedded panel where a test needs to control pending edits or a failing store step.
 */
#include "presentation/managers/material_manager_dialog.h"

#include "article_pages_fixture.h"
#include "presentation/components/status_pill.h"
#include "presentation/dialogs/movement_dialog.h"
#include "presentation/models/material_table_model.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

namespace almacenario {
namespace {

using testing::ArticleServices;
using testing::ModalDriver;

// Compared word for word by several tests, so a change to the wording in the dialog has to be
// repeated here.
const QString DISCARD_QUESTION = QStringLiteral("Hay cambios sin guardar. ¿Descartarlos?");

// Stands in for the embedded panels: pending edits, notes and a store step that can fail.
class FakePanel : public MaterialFormPanel {
public:
    // Set by a test to imitate an edit. Loading, starting anew, copying and a successful persist
    // clear it; a failed persist leaves it set.
    bool pending = false;
    bool fail_persist = false;
    // Decides whether the panel speaks for the notes at all; see notes().
    bool edits_notes = false;
    QString notes_text;
    // Counts attempts, not successes: it goes up before the simulated failure is thrown.
    int persisted = 0;

    void new_record() override {
        pending = false;
        notes_text.clear();
    }
    void load_material(const Material& material) override {
        pending = false;
        notes_text = material.notes;
    }
    // The panel reports a copy as clean, so it adds nothing to the dialog's own idea of whether
    // the copy is unsaved.
    void prepare_copy(const Material& source) override {
        pending = false;
        notes_text = source.notes;
    }
    bool has_unsaved_changes() const override { return pending; }
    Material persist_after_save(const Material& material) override {
        ++persisted;
        // Throws before `pending` is cleared, so the edit still counts as unsaved and can be
        // stored by a later attempt.
        if (fail_persist) {
            throw std::runtime_error("no se ha podido guardar la foto");
        }
        pending = false;
        return material;
    }
    // An empty optional means the panel does not edit notes, which is different from an empty
    // text, where the user has none or has erased them.
    std::optional<QString> notes() const override {
        return edits_notes ? std::optional<QString>(notes_text) : std::nullopt;
    }
};

class MaterialManagerTest : public ::testing::Test {
protected:
    void SetUp() override { testing::test_application(); }

    // Selects through the table, so the dialog reacts as it would to a user changing rows. Model
    // rows are used directly as view rows, which holds as long as no sorting proxy sits between
    // them. A failed ASSERT leaves only this helper, and the calling test goes on.
    void select(MaterialManagerDialog& dialog, Id material_id) {
        const std::optional<int> row = dialog.model()->row_of(material_id);
        ASSERT_TRUE(row.has_value());
        dialog.table()->selectRow(*row);
    }

    // Reads the highlighted row instead of current_id(), so a test can notice when the table and
    // the form point at different articles.
    std::optional<Id> selected_row_id(MaterialManagerDialog& dialog) {
        const QModelIndexList rows = dialog.table()->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        return dialog.model()->material_at(rows.first().row())->id;
    }

    // Includes inactive articles; otherwise one saved as inactive would look as if it had not been
    // stored.
    std::vector<Material> all_articles() {
        return data.inventory_service->list_materials({.include_inactive = true});
    }

    ArticleServices data;
};

TEST_F(MaterialManagerTest, CreatesANewArticle) {
    const Category category = data.catalog->create_category({.name = QStringLiteral("Fijación")});
    // Created after the default unit, yet it is the one preselected below, because the list is
    // ordered by name.
    const Unit kilo = data.decimal_unit();
    MaterialManagerDialog dialog(data.authorized());
    QSignalSpy changed(&dialog, &MaterialManagerDialog::changed);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gestión de artículos"));
    EXPECT_EQ(dialog.current_id(), std::nullopt);
    // With no articles stored, the suggested code starts at 1.
    EXPECT_EQ(dialog.code_field()->text(), QStringLiteral("MAT-000001"));
    EXPECT_EQ(dialog.stock_label()->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialog.active_box()->isChecked());
    EXPECT_EQ(dialog.category_field()->currentText(), QStringLiteral("— Sin categoría —"));
    EXPECT_EQ(dialog.unit_field()->currentText(), QStringLiteral("Kilogramo (kg)"));  // units by name
    EXPECT_EQ(dialog.location_field()->currentText(), QStringLiteral("— Sin ubicación —"));
    EXPECT_FALSE(dialog.has_unsaved_changes());
    // These actions need a stored article, and the form holds none yet.
    for (const char* text : {"Entrada", "Salida", "Ajustar stock", "Copiar"}) {
        EXPECT_FALSE(dialog.button(QString::fromUtf8(text))->isEnabled()) << text;
    }

    dialog.name_field()->setText(QStringLiteral("Taco nylon 8"));
    dialog.category_field()->setCurrentIndex(dialog.category_field()->findText(QStringLiteral("Fijación")));
    // findText gives -1 for a missing text, which would clear the selection and make the unit
    // check below fail.
    dialog.unit_field()->setCurrentIndex(dialog.unit_field()->findText(QStringLiteral("Kilogramo (kg)")));
    // The decimals follow the unit, so it has to be chosen before the value is set: QDoubleSpinBox
    // rounds to its decimals, and with none of them 1.5 would become 2.
    EXPECT_EQ(dialog.minimum_field()->decimals(), 3);
    dialog.minimum_field()->setValue(1.5);
    // Only spaces: this has to be stored as no barcode, not as a text of blanks.
    dialog.barcode_field()->setText(QStringLiteral("   "));
    EXPECT_TRUE(dialog.has_unsaved_changes());
    // With false the dialog is accepted after a successful save; with true it stays open for
    // another article.
    dialog.save_record(false);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(changed.count(), 1);
    const std::vector<Material> stored = all_articles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].sku, QStringLiteral("MAT-000001"));
    EXPECT_EQ(stored[0].name, QStringLiteral("Taco nylon 8"));
    EXPECT_EQ(stored[0].category_id, category.id);
    EXPECT_EQ(stored[0].unit_id, kilo.id);
    EXPECT_DOUBLE_EQ(stored[0].minimum_stock, 1.5);
    EXPECT_EQ(stored[0].barcode, std::nullopt);
    EXPECT_TRUE(stored[0].active);
}

TEST_F(MaterialManagerTest, UncheckedActiveBoxCreatesAnInactiveArticle) {
    MaterialManagerDialog dialog(data.authorized());
    dialog.name_field()->setText(QStringLiteral("Reserva"));
    // The box starts checked for a new article, so this is the only change besides the name.
    dialog.active_box()->setChecked(false);
    dialog.save_record(false);
    const std::vector<Material> stored = all_articles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].active);
}

TEST_F(MaterialManagerTest, SaveAndNewStartsTheNextArticle) {
    MaterialManagerDialog dialog(data.authorized());
    dialog.name_field()->setText(QStringLiteral("Guante"));
    // Stores the article and then clears the form. MAT-000001 is now taken, so the next suggestion
    // is MAT-000002, and the table already lists the one row.
    dialog.save_record(true);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.current_id(), std::nullopt);
    EXPECT_EQ(dialog.code_field()->text(), QStringLiteral("MAT-000002"));
    EXPECT_TRUE(dialog.name_field()->text().isEmpty());
    EXPECT_EQ(dialog.model()->rowCount(), 1);
    EXPECT_FALSE(dialog.has_unsaved_changes());
}

TEST_F(MaterialManagerTest, MissingUnitIsReportedByTheDialog) {
    // Done before the dialog is built, so its unit list has nothing to select. No article uses the
    // unit yet.
    data.catalog->delete_unit(1);
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized());
    dialog.name_field()->setText(QStringLiteral("Sin unidad"));
    dialog.save_record(false);
    // The whole list is compared, so a second message, for instance one from the service, would
    // fail the test as well.
    EXPECT_EQ(driver.texts(), QStringList{QStringLiteral("Debes seleccionar una unidad.")});
    EXPECT_TRUE(all_articles().empty());
}

TEST_F(MaterialManagerTest, EditingKeepsWhatTheFormDoesNotShow) {
    const Material source =
        data.article(QStringLiteral("B-1"), QStringLiteral("Bisagra"),
                     {.brand = QStringLiteral("Fixalia"), .notes = QStringLiteral("Frágil")});
    MaterialManagerDialog dialog(data.authorized(), source.id);
    EXPECT_EQ(dialog.current_id(), source.id);
    EXPECT_EQ(selected_row_id(dialog), source.id);
    EXPECT_EQ(dialog.brand_field()->text(), QStringLiteral("Fixalia"));
    EXPECT_FALSE(dialog.has_unsaved_changes());
    EXPECT_TRUE(dialog.button(QStringLiteral("Entrada"))->isEnabled());

    // Only the name is edited, but saving writes the article back, so notes and brand have to be
    // carried over from the stored record.
    dialog.name_field()->setText(QStringLiteral("Bisagra inox"));
    dialog.save_record(false);
    const Material stored = data.inventory_service->get_material(source.id);
    EXPECT_EQ(stored.name, QStringLiteral("Bisagra inox"));
    EXPECT_EQ(stored.notes, QStringLiteral("Frágil"));
    EXPECT_EQ(stored.brand, QStringLiteral("Fixalia"));
}

// A copy takes over name, location and minimum stock, but not what belongs to one article: its id,
// code, barcode and stock. The code is the next free number, so MAT-000007 leads to MAT-000008.
TEST_F(MaterialManagerTest, CopyIsAnUnsavedArticleWithAFreshCode) {
    const Location shelf = data.catalog->create_location({.name = QStringLiteral("Estante 1")});
    const Material source =
        data.article(QStringLiteral("MAT-000007"), QStringLiteral("Cable 2,5"),
                     {.location_id = shelf.id, .barcode = QStringLiteral("8400001"), .minimum_stock = 3});
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized(), source.id);
    dialog.duplicate_selected();

    EXPECT_EQ(dialog.current_id(), std::nullopt);
    EXPECT_EQ(dialog.code_field()->text(), QStringLiteral("MAT-000008"));
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Cable 2,5"));
    EXPECT_TRUE(dialog.barcode_field()->text().isEmpty());
    EXPECT_EQ(dialog.location_field()->currentText(), QStringLiteral("Estante 1"));
    EXPECT_DOUBLE_EQ(dialog.minimum_field()->value(), 3.0);
    EXPECT_EQ(dialog.stock_label()->text(), QStringLiteral("0"));
    // The copy counts as unsaved though nobody has typed anything, since closing now would lose
    // it.
    EXPECT_TRUE(dialog.has_unsaved_changes());

    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.reject();  // answered No
    EXPECT_EQ(driver.texts(), QStringList{DISCARD_QUESTION});
    EXPECT_EQ(finished.count(), 0);

    dialog.save_record(false);
    const std::vector<Material> stored = all_articles();
    ASSERT_EQ(stored.size(), 2u);
    // Comparing the two with each other keeps the check independent of the order in which they are
    // listed.
    EXPECT_EQ(stored[0].name, stored[1].name);
    EXPECT_NE(stored[0].sku, stored[1].sku);
}

TEST_F(MaterialManagerTest, DeleteAsksAndRemovesTheArticle) {
    const Material article = data.article(QStringLiteral("D-1"), QStringLiteral("Disco"));
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized(), article.id);
    QSignalSpy changed(&dialog, &MaterialManagerDialog::changed);

    // Declined, so the article has to remain and listeners must not be told of a change.
    dialog.toggle_deleted();  // No
    ASSERT_EQ(driver.boxes.size(), 1u);
    // Only the start of the question is fixed; the explanation that follows may vary.
    EXPECT_TRUE(
        driver.boxes[0].text.startsWith(QStringLiteral("¿Eliminar el artículo «Disco»?\n\nSe borrará")));
    EXPECT_EQ(all_articles().size(), 1u);
    EXPECT_EQ(changed.count(), 0);

    // Applies to the next box only; later ones are answered No again.
    driver.answer(QMessageBox::Yes);
    dialog.toggle_deleted();
    EXPECT_TRUE(all_articles().empty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog.current_id(), std::nullopt);
    EXPECT_EQ(dialog.model()->rowCount(), 0);
}

// Walks through the ways of leaving an edited article: another row, a new record, the search field
// and closing. Each is tried first with No, which must leave everything as it was, and then with
// Yes.
TEST_F(MaterialManagerTest, UnsavedEditsAreNeverDroppedWithoutAsking) {
    const Material first = data.article(QStringLiteral("A-1"), QStringLiteral("Arandela"));
    const Material second = data.article(QStringLiteral("B-1"), QStringLiteral("Brida"));
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized(), first.id);
    const auto edit = [&] { dialog.name_field()->setText(QStringLiteral("Arandela editada")); };

    // Another row: No keeps the edit and the selection.
    edit();
    // The table has already moved to the second row when the question comes up, so after No the
    // dialog has to put the selection back on the first.
    select(dialog, second.id);
    EXPECT_EQ(driver.texts(), QStringList{DISCARD_QUESTION});
    EXPECT_EQ(dialog.current_id(), first.id);
    EXPECT_EQ(selected_row_id(dialog), first.id);
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Arandela editada"));
    // Used up by the next question, so the one asked by the later new_record() is declined again.
    driver.answer(QMessageBox::Yes);
    select(dialog, second.id);
    EXPECT_EQ(dialog.current_id(), second.id);
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Brida"));
    EXPECT_FALSE(dialog.has_unsaved_changes());

    // "Nuevo".
    select(dialog, first.id);
    edit();
    dialog.new_record();
    EXPECT_EQ(dialog.current_id(), first.id);
    driver.answer(QMessageBox::Yes);
    dialog.new_record();
    EXPECT_EQ(dialog.current_id(), std::nullopt);

    // Typing in the search field: No takes the keystroke back.
    select(dialog, first.id);
    edit();
    // Starts the count afresh, so the sizes below refer to the search field alone.
    driver.boxes.clear();
    testing::type_text(dialog.search_field(), QStringLiteral("b"));
    EXPECT_EQ(driver.texts(), QStringList{DISCARD_QUESTION});
    EXPECT_TRUE(dialog.search_field()->text().isEmpty());
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Arandela editada"));
    driver.answer(QMessageBox::Yes);
    testing::type_text(dialog.search_field(), QStringLiteral("Ar"));
    // The two boxes are one for the refused "b" and one for the "A" of "Ar"; the "r" arrives when
    // the edit is already gone.
    EXPECT_EQ(driver.boxes.size(), 2u);  // asked once: the form is clean after the first key
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Arandela"));
    // Runs the search directly, so the result does not depend on when typing would start it. "Ar"
    // matches Arandela but not Brida, which leaves one row.
    dialog.apply_search();
    EXPECT_EQ(dialog.model()->rowCount(), 1);

    // Closing.
    QSignalSpy finished(&dialog, &QDialog::finished);
    edit();
    dialog.reject();
    EXPECT_EQ(finished.count(), 0);
    driver.answer(QMessageBox::Yes);
    dialog.reject();
    EXPECT_EQ(finished.count(), 1);
}

// QDialog closes on Escape by default. Here the key undoes the edits instead, without a question,
// and a finished signal would show that the default still applied.
TEST_F(MaterialManagerTest, EscapeRestoresTheStoredValuesAndKeepsTheDialogOpen) {
    const Material article = data.article(QStringLiteral("E-1"), QStringLiteral("Escuadra"));
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized(), article.id);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.name_field()->setText(QStringLiteral("Escuadra grande"));
    dialog.minimum_field()->setValue(4);
    testing::press_key(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Escuadra"));
    // The article was created without a minimum, so the stored value to go back to is 0.
    EXPECT_DOUBLE_EQ(dialog.minimum_field()->value(), 0.0);
    EXPECT_FALSE(dialog.has_unsaved_changes());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(MaterialManagerTest, PanelEditsCountAsUnsavedChanges) {
    const Material article = data.article(QStringLiteral("N-1"), QStringLiteral("Nivel"));
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized(), article.id);
    // The pointer is kept so that the test can change the panel's flags while the dialog is using
    // it.
    auto* panel = new FakePanel;
    dialog.install_panel(MaterialManagerDialog::PanelSlot::Advanced, panel);
    EXPECT_FALSE(dialog.has_unsaved_changes());
    // No field of the dialog itself is touched, so the question below can only come from the
    // panel.
    panel->pending = true;  // a photo chosen, notes or tags typed
    EXPECT_TRUE(dialog.has_unsaved_changes());
    dialog.new_record();
    EXPECT_EQ(driver.texts(), QStringList{DISCARD_QUESTION});
    EXPECT_EQ(dialog.current_id(), article.id);
}

// Saving has two steps: the article is stored first, then the panel persists its part under the
// new id. When the second step fails the first stands, so the dialog has to hold on to the id;
// without it, saving again would create a second article.
TEST_F(MaterialManagerTest, StoredArticleIsAnnouncedEvenWhenAPanelFailsAndSavingAgainUpdatesIt) {
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized());
    auto* panel = new FakePanel;
    panel->edits_notes = true;
    dialog.install_panel(MaterialManagerDialog::PanelSlot::Advanced, panel);
    QSignalSpy changed(&dialog, &MaterialManagerDialog::changed);

    dialog.name_field()->setText(QStringLiteral("Pintura roja"));
    // Set after the panel is installed, because new_record() on the panel would empty the text and
    // clear the flag.
    panel->notes_text = QStringLiteral("Con foto");
    panel->pending = true;
    panel->fail_persist = true;
    dialog.save_record(false);

    ASSERT_EQ(driver.boxes.size(), 1u);
    // Only the ending is checked, so the dialog is free to put its own words before the panel's
    // error.
    EXPECT_TRUE(driver.boxes[0].text.endsWith(QStringLiteral("no se ha podido guardar la foto")));
    // Announced in spite of the error, as other views have to show an article that is now stored.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.current_id().has_value());
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Pintura roja"));
    EXPECT_EQ(selected_row_id(dialog), dialog.current_id());
    // The failed persist left the panel's flag set, so its part is still to be saved.
    EXPECT_TRUE(dialog.has_unsaved_changes());

    panel->fail_persist = false;
    dialog.name_field()->setText(QStringLiteral("Pintura roja mate"));
    dialog.save_record(false);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(changed.count(), 2);
    const std::vector<Material> stored = all_articles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, QStringLiteral("Pintura roja mate"));
    EXPECT_EQ(stored[0].notes, QStringLiteral("Con foto"));
    // The failed attempt and the successful one.
    EXPECT_EQ(panel->persisted, 2);
}

TEST_F(MaterialManagerTest, InactiveUsualLocationStaysTheArticlesOwn) {
    const Location old_shelf = data.catalog->create_location({.name = QStringLiteral("Estante viejo")});
    const Location shelf = data.catalog->create_location({.name = QStringLiteral("Estante nuevo")});
    const Material stored_away =
        data.article(QStringLiteral("A-1"), QStringLiteral("Arco"), {.location_id = old_shelf.id});
    const Material loose = data.article(QStringLiteral("B-1"), QStringLiteral("Barra"));
    const Material placed =
        data.article(QStringLiteral("C-1"), QStringLiteral("Clavo"), {.location_id = shelf.id});
    // Retired only after the articles have been placed, since the service does not accept an
    // inactive location for an active article.
    Location retired = old_shelf;
    retired.active = false;
    data.catalog->update_location(retired);

    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized(), placed.id);
    QComboBox& location = *dialog.location_field();
    EXPECT_EQ(location.currentText(), QStringLiteral("Estante nuevo"));
    // The number of entries while an active location is shown; it serves to detect a leftover
    // extra entry later.
    const int listed = location.count();

    select(dialog, stored_away.id);
    // The retired location gets an entry only for the article that uses it, marked as inactive and
    // carrying its real id, so that saving does not lose it.
    EXPECT_EQ(location.currentText(), QStringLiteral("Estante viejo (inactiva)"));
    EXPECT_EQ(location.currentData().toLongLong(), old_shelf.id);
    // Adding that entry and selecting it must not pass for an edit by the user.
    EXPECT_FALSE(dialog.has_unsaved_changes());
    select(dialog, loose.id);
    EXPECT_EQ(location.currentText(), QStringLiteral("— Sin ubicación —"));
    // The extra entry is gone again, so the retired location cannot be chosen for another article.
    EXPECT_EQ(location.count(), listed);
    select(dialog, stored_away.id);

    // Saved untouched, the location is never swapped for another: the service refuses it for an
    // active article, and stores it for an inactive one.
    dialog.save_record(false);
    EXPECT_EQ(
        driver.texts(),
        QStringList{QStringLiteral("No se puede asignar una ubicación inactiva a un material activo.")});
    EXPECT_EQ(data.inventory_service->get_material(stored_away.id).location_id, old_shelf.id);
    // The same location becomes acceptable once the article is inactive too, so this save goes
    // through.
    dialog.active_box()->setChecked(false);
    dialog.save_record(false);
    const Material saved = data.inventory_service->get_material(stored_away.id);
    EXPECT_FALSE(saved.active);
    EXPECT_EQ(saved.location_id, old_shelf.id);
}

TEST_F(MaterialManagerTest, MovementUpdatesTheStockAndKeepsUnsavedEdits) {
    const Material article = data.with_stock(data.article(QStringLiteral("R-1"), QStringLiteral("Racor")), 5);
    ModalDriver driver;
    MaterialManagerDialog dialog(data.authorized(), article.id);
    QSignalSpy changed(&dialog, &MaterialManagerDialog::changed);
    // An edit left unsaved on purpose: the movement must update the stock without reloading the
    // other fields.
    dialog.brand_field()->setText(QStringLiteral("Nordtool"));

    // Has to be installed before register_movement, which does not return until the dialog it
    // opens is closed. The cast relies on that dialog being a MovementDialog.
    driver.handle([](QDialog& shown) {
        auto& movement = static_cast<MovementDialog&>(shown);
        movement.quantity_field()->setValue(3);
        movement.save();
    });
    dialog.register_movement(MovementType::Entry);

    EXPECT_EQ(driver.dialogs_seen, 1);
    EXPECT_EQ(changed.count(), 1);
    // 5 in stock plus the entry of 3 makes 8. The label adds the unit, while column 2 of the table
    // shows the bare number.
    EXPECT_EQ(dialog.stock_label()->text(), QStringLiteral("8 ud"));
    EXPECT_EQ(dialog.model()->index(*dialog.model()->row_of(article.id), 2).data().toString(),
              QStringLiteral("8"));
    EXPECT_EQ(dialog.brand_field()->text(), QStringLiteral("Nordtool"));
    EXPECT_TRUE(dialog.has_unsaved_changes());
}

TEST_F(MaterialManagerTest, InactiveArticlesAreListedOnRequest) {
    Material retired = data.article(QStringLiteral("V-1"), QStringLiteral("Viejo"));
    // Created active and retired by an update, so the article exists before it disappears from the
    // default list.
    retired.active = false;
    data.inventory_service->update_material(retired);
    data.article(QStringLiteral("N-1"), QStringLiteral("Nuevo"));
    MaterialManagerDialog dialog(data.authorized());
    EXPECT_EQ(dialog.model()->rowCount(), 1);
    dialog.show_inactive_box()->setChecked(true);
    ASSERT_EQ(dialog.model()->rowCount(), 2);
    // Found by id, as the position depends on how the list is ordered.
    const int row = *dialog.model()->row_of(retired.id);
    // An inactive article still reports its stock status; this one never had stock, so it counts
    // as used up.
    EXPECT_EQ(dialog.model()->index(row, 4).data(STOCK_STATUS_ROLE).toString(), QStringLiteral("agotado"));
}

}  // namespace
}  // namespace almacenario
