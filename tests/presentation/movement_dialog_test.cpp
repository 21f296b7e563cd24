/*
 * Checks how the movement dialog fills its form, what save() stores and what the user is told.
 * Most tests call save() directly and read result(), while the test of refused movements runs
 * exec() because the dialog has to stay open between two handlers. A ModalDriver stands in for the
 * user and records the message boxes, so it must exist before the save that may show one. What was
 * stored is then read back through the inventory service of the fixture.
 */
#include "presentation/dialogs/movement_dialog.h"

#include "article_pages_fixture.h"
#include "domain/errors.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace almacenario {
namespace {

using testing::ArticleServices;
using testing::ModalDriver;

class MovementDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        shelf = data.catalog->create_location({.name = QStringLiteral("Estante A")});
        // A child of the shelf, so its label in the dialog is the path "Estante A > Caja 1".
        bin = data.catalog->create_location({.parent_id = shelf.id, .name = QStringLiteral("Caja 1")});
    }

    // The newest movement comes first: callers take front() as the one just saved, even when the
    // article was stocked by an earlier one.
    std::vector<Movement> movements(Id material_id) {
        return data.inventory_service->list_movements({.material_id = material_id, .limit = 100});
    }

    ArticleServices data;
    Location shelf;
    Location bin;
};

TEST_F(MovementDialogTest, FormFollowsTheTypeAndTheUnit) {
    const Material whole =
        data.with_stock(data.article(QStringLiteral("T-1"), QStringLiteral("Tornillo <M4>"),
                                     {.location_id = bin.id, .minimum_stock = 2}),
                        7);
    const Material weighed = data.with_stock(
        data.article(QStringLiteral("P-1"), QStringLiteral("Pintura"), {.unit_id = data.decimal_unit().id}),
        2.5);

    // Points to the articles above, which outlive the table, so one article can serve several
    // cases.
    struct Case {
        const Material* material;
        MovementType type;
        QString title;
        int decimals;
        double minimum;
        double value;
    };
    // Entries and exits must move something, so their minimum is one step of the unit: 1 for whole
    // units, 0.001 for three decimals. An adjustment states the new stock, so it allows 0 and
    // starts from the current stock, 7 or 2.5.
    const Case cases[] = {
        {&whole, MovementType::Entry, QStringLiteral("Registrar entrada"), 0, 1.0, 1.0},
        {&whole, MovementType::Exit, QStringLiteral("Registrar salida"), 0, 1.0, 1.0},
        {&whole, MovementType::Adjustment, QStringLiteral("Ajustar stock"), 0, 0.0, 7.0},
        {&weighed, MovementType::Entry, QStringLiteral("Registrar entrada"), 3, 0.001, 0.1},
        {&weighed, MovementType::Adjustment, QStringLiteral("Ajustar stock"), 3, 0.0, 2.5},
    };
    const AuthorizedServices services = data.authorized();
    for (const Case& c : cases) {
        MovementDialog dialog(services, *c.material, c.type);
        // Adds the article code and the movement type to a failure message, since the cases share
        // the same assertions.
        SCOPED_TRACE((c.material->sku + QLatin1Char(' ') + stored_word(c.type)).toStdString());
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(dialog.quantity_field()->decimals(), c.decimals);
        EXPECT_DOUBLE_EQ(dialog.quantity_field()->minimum(), c.minimum);
        EXPECT_DOUBLE_EQ(dialog.quantity_field()->maximum(), 999999999.0);
        EXPECT_DOUBLE_EQ(dialog.quantity_field()->value(), c.value);
        // The step is coarser than the precision: 0.1 with three decimals, while 0.001 can still
        // be typed.
        EXPECT_DOUBLE_EQ(dialog.quantity_field()->singleStep(), c.decimals == 3 ? 0.1 : 1.0);
        EXPECT_EQ(dialog.size(), QSize(560, 520));
    }

    MovementDialog dialog(services, whole, MovementType::Exit);
    // Names are shown as text, not as markup.
    EXPECT_EQ(
        dialog.info_label()->text(),
        QStringLiteral("<b>T-1 · Tornillo &lt;M4&gt;</b><br>Stock total actual: 7 ud<br>Stock mínimo: 2"));
    EXPECT_EQ(dialog.location_field()->itemText(0), QStringLiteral("— Sin ubicación —"));
    // "Without location" is the first entry, but the dialog starts on the article's usual
    // location.
    EXPECT_EQ(dialog.location_field()->currentText(), QStringLiteral("Estante A > Caja 1"));
    EXPECT_EQ(dialog.save_button()->text(), QStringLiteral("Guardar"));
    EXPECT_EQ(dialog.save_button()->objectName(), QStringLiteral("PrimaryButton"));
    EXPECT_EQ(dialog.cancel_button()->text(), QStringLiteral("Cancelar"));
}

TEST_F(MovementDialogTest, SavingStoresTheMovementAndWarnsAboutTheStockLeft) {
    // The figures stand in the order minimum, stock before, quantity entered and stock after.
    struct Case {
        const char* name;
        MovementType type;
        double minimum;
        double stock;
        double quantity;
        double stock_after;
        QString warning_title;  // empty: no warning
    };
    // Zero stock has its own warning, which replaces the minimum one: 4 - 4 = 0 with a minimum of
    // 3 gives a single box. Reaching the minimum is enough, as 5 - 2 = 3 shows, and an entry warns
    // too while the stock stays under it, as with 2 + 1 = 3 against 10. A minimum of 0 gives no
    // minimum warning. For adjustments the quantity is the resulting stock, so 9 turns 5 into 9.
    const Case cases[] = {
        {"entry", MovementType::Entry, 0, 0, 5, 5, {}},
        {"exit to zero", MovementType::Exit, 3, 4, 4, 0, QStringLiteral("Stock agotado")},
        {"exit to the minimum", MovementType::Exit, 3, 5, 2, 3, QStringLiteral("Stock mínimo alcanzado")},
        {"exit without minimum", MovementType::Exit, 0, 5, 3, 2, {}},
        {"entry still under the minimum", MovementType::Entry, 10, 2, 1, 3,
         QStringLiteral("Stock mínimo alcanzado")},
        {"adjustment", MovementType::Adjustment, 0, 5, 9, 9, {}},
        {"adjustment to zero", MovementType::Adjustment, 0, 5, 0, 0, QStringLiteral("Stock agotado")},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives the article of each case its own code, A-1, A-2 and so on, as all
        // cases share one database.
        const Material material =
            data.with_stock(data.article(QStringLiteral("A-%1").arg(++index), QStringLiteral("Arandela"),
                                         {.minimum_stock = c.minimum}),
                            c.stock);
        ModalDriver driver;
        MovementDialog dialog(data.authorized(), material, c.type);
        dialog.quantity_field()->setValue(c.quantity);
        // The surrounding blanks must be gone from the stored reference.
        dialog.reference_field()->setText(QStringLiteral("  ALB-7  "));
        dialog.notes_field()->setPlainText(QStringLiteral("Revisión"));
        dialog.save();

        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(data.inventory_service->get_material(material.id).stock, c.stock_after);
        const std::vector<Movement> stored = movements(material.id);
        // Asserted because front() on an empty vector is undefined.
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored.front().movement_type, c.type);
        EXPECT_EQ(stored.front().reference, QStringLiteral("ALB-7"));
        EXPECT_EQ(stored.front().notes, QStringLiteral("Revisión"));
        if (c.warning_title.isEmpty()) {
            EXPECT_TRUE(driver.boxes.empty());
        } else {
            // The size is asserted before the first box is read; a second warning would fail here
            // as well.
            ASSERT_EQ(driver.boxes.size(), 1u);
            EXPECT_EQ(driver.boxes[0].title, c.warning_title);
        }
    }
}

TEST_F(MovementDialogTest, WarningTextsNameTheArticleAndItsFigures) {
    // The name contains "%1" on purpose: if the text were built with chained arg() calls, a later
    // figure would replace that part of the name.
    const Material low = data.with_stock(
        data.article(QStringLiteral("C-1"), QStringLiteral("Cable 50%1"), {.minimum_stock = 4}), 6);
    ModalDriver driver;
    // 6 - 2 = 4 meets the minimum of 4, which gives the first text.
    MovementDialog exit(data.authorized(), low, MovementType::Exit);
    exit.quantity_field()->setValue(2);
    exit.save();
    // Read again so that the dialog starts from the stored 4; taking all of it leaves 0 and gives
    // the second text.
    MovementDialog empty(data.authorized(), data.inventory_service->get_material(low.id), MovementType::Exit);
    empty.quantity_field()->setValue(4);
    empty.save();
    EXPECT_EQ(
        driver.texts(),
        QStringList({QStringLiteral("C-1 · Cable 50%1\n\nStock actual: 4\nStock mínimo: 4\n\n"
                                    "El material requiere reposición."),
                     QStringLiteral("C-1 · Cable 50%1\n\nEl material se ha quedado sin existencias.")}));
}

TEST_F(MovementDialogTest, UnchangedAdjustmentStoresNothingAndStillCloses) {
    const Material material =
        data.with_stock(data.article(QStringLiteral("B-1"), QStringLiteral("Brida")), 3);
    // Counted after the stocking, which stores a movement of its own.
    const std::int64_t before = data.movement_count();
    ModalDriver driver;
    MovementDialog dialog(data.authorized(), material, MovementType::Adjustment);
    // The field already holds the current stock of 3, so saving it untouched is an adjustment
    // without a difference.
    dialog.save();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(data.movement_count(), before);
}

TEST_F(MovementDialogTest, RefusedMovementKeepsTheDialogOpenAndWritesNothing) {
    const Material material =
        data.with_stock(data.article(QStringLiteral("S-1"), QStringLiteral("Silicona")), 2);
    struct Case {
        const char* name;
        PermissionSet permissions;
        MovementType type;
        double quantity;
        QString message;
    };
    // The first case is refused by the stock rule, as 2 - 5 would be -3. The second asks for a
    // valid entry, and the session's permissions refuse it.
    const Case cases[] = {
        {"exit beyond the stock", ALL_PERMISSIONS, MovementType::Exit, 5,
         QStringLiteral("La salida solicitada dejaría el stock en negativo.")},
        {"no stock permission",
         {PERM_INVENTORY_VIEW},
         MovementType::Entry,
         1,
         QStringLiteral("No tienes permisos para realizar esta acción.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = data.movement_count();
        ModalDriver driver;
        // Save once, look at the error, then cancel as the user would.
        driver.handle([&](QDialog& shown) {
            auto& dialog = static_cast<MovementDialog&>(shown);
            dialog.quantity_field()->setValue(c.quantity);
            dialog.reference_field()->setText(QStringLiteral("R-1"));
            dialog.save_button()->click();
        });
        // The initial values make the checks below fail if the second handler never runs, which is
        // the case when the first save closes the dialog.
        bool stayed_open = false;
        QString reference_kept;
        // Handlers run in the order they were queued, so this one meets the same dialog after the
        // failed save, with the typed reference still in it.
        driver.handle([&](QDialog& shown) {
            auto& dialog = static_cast<MovementDialog&>(shown);
            stayed_open = dialog.isVisible();
            reference_kept = dialog.reference_field()->text();
            dialog.cancel_button()->click();
        });
        // Built after both handlers are queued, because exec() blocks until one of them closes the
        // dialog.
        MovementDialog dialog(data.authorized(c.permissions), material, c.type);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_TRUE(stayed_open);
        EXPECT_EQ(reference_kept, QStringLiteral("R-1"));
        // Exactly one message for the one attempt, and cancelling adds none.
        EXPECT_EQ(driver.texts(), QStringList{c.message});
        EXPECT_EQ(data.movement_count(), before);
    }
}

TEST_F(MovementDialogTest, StoredMovementClosesTheDialogEvenWhenTheArticleCannotBeReadBack) {
    const Material material = data.article(QStringLiteral("F-1"), QStringLiteral("Fusible"));
    // The article is created before reads start to fail, so the dialog still gets a valid copy.
    // The failure strikes when save() reads the article back after storing the movement.
    data.inventory->failing["get_material"] = true;
    ModalDriver driver;
    MovementDialog dialog(data.authorized(), material, MovementType::Entry);
    dialog.save();
    // Staying open would invite a second save of the same movement.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The failed read is reported in one box. The count below is 1 because this article was
    // created without stock.
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(data.movement_count(), 1);
}

TEST_F(MovementDialogTest, NoLocationChosenUsesTheUsualLocation) {
    const Material material =
        data.article(QStringLiteral("T-2"), QStringLiteral("Taco"), {.location_id = bin.id});
    ModalDriver driver;
    MovementDialog dialog(data.authorized(), material, MovementType::Entry);
    // Index 0 is the entry without a location, and the dialog then falls back to the article's
    // usual one.
    dialog.location_field()->setCurrentIndex(0);
    EXPECT_EQ(dialog.effective_location_id(), bin.id);
    dialog.quantity_field()->setValue(4);
    dialog.save();
    const std::vector<Movement> stored = movements(material.id);
    ASSERT_EQ(stored.size(), 1u);
    // The stored movement carries the bin itself, so the fallback is also used for saving.
    EXPECT_EQ(stored[0].location_id, bin.id);
}

TEST_F(MovementDialogTest, LocationStockIsThatOfTheLocationTheMovementUses) {
    const Material placed =
        data.article(QStringLiteral("L-1"), QStringLiteral("Lija"), {.location_id = bin.id});
    const Material loose = data.article(QStringLiteral("L-2"), QStringLiteral("Lija fina"));
    // Stands in for the stored balances and answers by article. An entry without a location id
    // holds the stock that no location has.
    const LocationStockLookup balances = [&](Id material_id) {
        return material_id == placed.id
                   ? std::vector<LocationStock>{{shelf.id, 5.0}, {bin.id, 12.0}, {std::nullopt, 0.5}}
                   : std::vector<LocationStock>{{std::nullopt, 2.0}};
    };
    const AuthorizedServices services = data.authorized();

    MovementDialog dialog(services, placed, MovementType::Exit, balances);
    // The dialog starts on the bin, so of the three balances it shows 12.
    EXPECT_EQ(dialog.location_stock_label()->text(), QStringLiteral("12 ud"));
    dialog.location_field()->setCurrentIndex(dialog.location_field()->findText(QStringLiteral("Estante A")));
    EXPECT_EQ(dialog.location_stock_label()->text(), QStringLiteral("5 ud"));
    // No location chosen: the movement goes to the usual location, so its stock is shown, and named.
    dialog.location_field()->setCurrentIndex(0);
    EXPECT_EQ(dialog.location_stock_label()->text(), QStringLiteral("12 ud · Estante A > Caja 1"));

    MovementDialog unplaced(services, loose, MovementType::Exit, balances);
    EXPECT_EQ(unplaced.location_stock_label()->text(), QStringLiteral("2 ud"));
    // Index 1 is a real location with no balance for this article. A lookup that worked but has no
    // entry for the place means 0.
    unplaced.location_field()->setCurrentIndex(1);
    EXPECT_EQ(unplaced.location_stock_label()->text(), QStringLiteral("0 ud"));

    // A lookup that throws must not stop the dialog from opening. The label shows "—", which keeps
    // an unknown stock apart from a known 0.
    const LocationStockLookup failing = [](Id) -> std::vector<LocationStock> { throw NotFoundError("no"); };
    MovementDialog broken(services, placed, MovementType::Exit, failing);
    EXPECT_EQ(broken.location_stock_label()->text(), QStringLiteral("—"));
    // Without a lookup argument the stock is unknown as well, so the label shows the same dash.
    MovementDialog without(services, placed, MovementType::Exit);
    EXPECT_EQ(without.location_stock_label()->text(), QStringLiteral("—"));
}

}  // namespace
}  // namespace almacenario
