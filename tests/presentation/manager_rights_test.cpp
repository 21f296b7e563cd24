// The managers offer only what the session's roles allow: in German and Polish the refused actions are
// disabled and their tool tips name the missing right, and a refused action cannot be started another way.
#include "article_pages_fixture.h"
#include "in_language.h"

#include "application/auth/auth_session.h"
#include "presentation/managers/category_manager_dialog.h"
#include "presentation/managers/location_manager_dialog.h"
#include "presentation/managers/material_manager_dialog.h"
#include "presentation/managers/parent_choice.h"
#include "presentation/managers/unit_manager_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace almacenario {
namespace {

// Opens the category, unit, location and article managers once per role set and language, and
// compares each button's state and tool tip with the right it needs. Offered pairs a button with
// that right, so the buttons of four dialogs can go through one checking loop. The dialogs are
// built first and the language is switched afterwards, so the tool tips have to follow a change
// while the dialogs exist. A second test presses the shortcuts in a view-only session and checks
// that neither the form nor the stored article changes.
struct Offered {
    QPushButton* button;
    QString right;  // the right it needs
};

TEST(ManagerRightsTest, ActionsTheRolesDoNotAllowAreDisabledAndNameTheMissingRight) {
    testing::IsolatedSettings settings;
    testing::InLanguage language;
    testing::ArticleServices data;
    const Id category = data.catalog->create_category({.name = QStringLiteral("Tornillería")}).id;
    const Id location = data.catalog->create_location({.name = QStringLiteral("Nave")}).id;
    const Material article = data.article(QStringLiteral("T-1"), QStringLiteral("Tornillo"));

    struct Case {
        const char* role;
        PermissionSet permissions;
    };
    const Case cases[] = {
        {"Consulta", {PERM_INVENTORY_VIEW}},
        {"Operador", {PERM_INVENTORY_VIEW, PERM_STOCK_MANAGE}},
        {"Gestor", {PERM_INVENTORY_VIEW, PERM_ARTICLES_MANAGE, PERM_CATALOG_MANAGE}},
    };
    // Each pass collects 27 buttons: five standard actions in each of four dialogs, two hierarchy
    // buttons in each of two, and three stock movements. Consulta may use none of them, Operador
    // only the three movements, and Gestor the other 24.
    for (const QString& code : {QStringLiteral("de"), QStringLiteral("pl")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.role) + " " + code.toStdString());
            const AuthorizedServices services = data.authorized(c.permissions);
            // Each dialog opens on an existing record, so an action on the current record cannot
            // be disabled merely because the form is empty.
            CategoryManagerDialog categories(services, category);
            UnitManagerDialog units(services, Id{1});
            LocationManagerDialog locations(services, location);
            MaterialManagerDialog articles(services, article.id);
            language.set(code);

            const auto standard = [](RecordEditorDialog& dialog, const QString& right) {
                std::vector<Offered> offered;
                for (EditorAction action : {EditorAction::New, EditorAction::Copy, EditorAction::SaveAndNew,
                                            EditorAction::Save, EditorAction::Delete}) {
                    offered.push_back({dialog.button(action), right});
                }
                return offered;
            };
            std::vector<Offered> offered;
            for (RecordEditorDialog* dialog :
                 std::initializer_list<RecordEditorDialog*>{&categories, &units, &locations}) {
                const std::vector<Offered> more = standard(*dialog, PERM_CATALOG_MANAGE);
                offered.insert(offered.end(), more.begin(), more.end());
            }
            for (HierarchyActions* hierarchy : {categories.hierarchy(), locations.hierarchy()}) {
                offered.push_back({hierarchy->new_root_button(), PERM_CATALOG_MANAGE});
                offered.push_back({hierarchy->add_inside_button(), PERM_CATALOG_MANAGE});
            }
            const std::vector<Offered> article_actions = standard(articles, PERM_ARTICLES_MANAGE);
            offered.insert(offered.end(), article_actions.begin(), article_actions.end());
            // The movement buttons are asked for by their Spanish text although the dialog is
            // already in German or Polish. A lookup that finds nothing is stopped by the null
            // assertion below.
            for (const char* movement : {"Entrada", "Salida", "Ajustar stock"}) {
                offered.push_back({articles.button(QString::fromUtf8(movement)), PERM_STOCK_MANAGE});
            }

            for (const Offered& each : offered) {
                ASSERT_NE(each.button, nullptr);
                SCOPED_TRACE(each.button->text().toStdString());
                // An allowed action must be enabled and have an empty tool tip, so a leftover
                // refusal text fails as well.
                const bool allowed = c.permissions.count(each.right) != 0;
                EXPECT_EQ(each.button->isEnabled(), allowed);
                EXPECT_EQ(each.button->toolTip(),
                          allowed ? QString() : testing::missing_right_tooltip_in(code, each.right));
            }
            // Cancelling and closing stay open to everyone.
            for (RecordEditorDialog* dialog :
                 std::initializer_list<RecordEditorDialog*>{&categories, &units, &locations, &articles}) {
                EXPECT_TRUE(dialog->button(EditorAction::Cancel)->isEnabled());
                EXPECT_TRUE(dialog->button(EditorAction::Close)->isEnabled());
            }
            // Back to Spanish before the next pass, so that its dialogs are again built in one
            // language and then switched to another.
            language.set(QStringLiteral("es"));
        }
    }
    // Guards the loop above: if the Polish text were missing and the Spanish one came back, both
    // sides of the tool tip comparison could agree without any translation.
    EXPECT_NE(testing::missing_right_tooltip_in(QStringLiteral("pl"), PERM_CATALOG_MANAGE),
              fill_placeholders(MISSING_RIGHT_TOOLTIP, {PERM_CATALOG_MANAGE}));
}

// The keyboard reaches no further than the buttons: Ctrl+S and Ctrl+N of a read-only session store
// nothing and ask nothing.
TEST(ManagerRightsTest, ShortcutsOfARefusedActionDoNothing) {
    testing::test_application();
    testing::IsolatedSettings settings;
    testing::ArticleServices data;
    const Material article = data.article(QStringLiteral("T-1"), QStringLiteral("Tornillo"));
    MaterialManagerDialog dialog(data.authorized({PERM_INVENTORY_VIEW}), article.id);
    dialog.show();
    // Qt matches shortcuts against the shown window, so without this wait the key presses could
    // have no effect for a reason unrelated to rights.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The edit gives Ctrl+S something to store and Ctrl+N unsaved work to ask about; on an
    // untouched form the test would prove little.
    dialog.name_field()->setText(QStringLiteral("Tornillo largo"));
    // Creating the article went through the same services, so the recorded calls are dropped and
    // the counts below cover only the key presses.
    data.inventory->calls.clear();
    testing::ModalDriver driver;
    QTest::keyClick(&dialog, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&dialog, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_EQ(data.inventory->calls["update_material"], 0);
    EXPECT_EQ(data.inventory->calls["create_material"], 0);
    EXPECT_EQ(dialog.current_id(), article.id);
    EXPECT_EQ(dialog.name_field()->text(), QStringLiteral("Tornillo largo"));
    // Reading the article back shows that the edited name exists only in the form.
    EXPECT_EQ(data.inventory_service->get_material(article.id).name, QStringLiteral("Tornillo"));
}

}  // namespace
}  // namespace almacenario
