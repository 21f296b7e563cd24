// The daily screens in another language: rights shown before a refusal, counts in the plural form of
// the language, the program's own words in cells translated while user data stays as typed.
#include "article_pages_fixture.h"
#include "shell_test_support.h"

#include "application/auth/auth_session.h"
#include "presentation/dialogs/error_box.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/models/material_table_model.h"
#include "presentation/models/movement_table_model.h"
#include "presentation/models/record_table_model.h"
#include "presentation/pages/catalogs_page.h"
#include "presentation/pages/locations_page.h"
#include "presentation/pages/materials_page.h"
#include "presentation/rights.h"

#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>

namespace almacenario {
namespace {

// The translation manager in a given language while it lives; Spanish again afterwards.
class InLanguage {
public:
    // Creates the application first, since the manager is installed on that object. made_here_ has
    // to be read before the install call: afterwards a manager exists either way, and the
    // destructor could not tell a borrowed one from its own.
    InLanguage() {
        testing::test_application();
        made_here_ = current_translation_manager() == nullptr;
        manager_ = install_translation_manager(*QCoreApplication::instance());
    }
    // Resets the language while the manager still exists, then deletes the manager if this object
    // brought it in. One that was there before is left for its other users.
    ~InLanguage() {
        testing::reset_interface_language();
        if (made_here_) {
            delete manager_;
        }
        // An invalid QVariant clears the property, so a later test does not start with the last
        // language set here.
        QCoreApplication::instance()->setProperty(LANGUAGE_PROPERTY, QVariant());
    }
    void set(const QString& code) {
        apply_language(code, false);
        pass();
    }
    // What the manager does after the program changed a text.
    void pass() {
        manager_->translate_all();
        // Handling one posted event can post another, so a single round could leave follow-up
        // events waiting and the texts half done.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

private:
    TranslationManager* manager_ = nullptr;
    bool made_here_ = false;
};

// The permission is filled into the Spanish pattern first and the finished sentence is translated
// afterwards, so translate_text has to recognise a sentence that already holds a value. A failed
// fill becomes an empty string here instead of an exception.
QString tooltip_in(const QString& code, const QString& permission) {
    return translate_text(fill_placeholders(MISSING_RIGHT_TOOLTIP, {permission}).value_or(QString()), code);
}

// Members are destroyed in reverse order: the services go first, then the language is reset, and
// the isolated settings go last, so the reset still runs inside the isolation. language_ stands
// before data because its constructor creates the application.
class DailyScreensTest : public ::testing::Test {
protected:
    testing::IsolatedSettings settings_;
    InLanguage language_;
    testing::ArticleServices data;
};

TEST_F(DailyScreensTest, ActionsTheRolesDoNotAllowAreDisabledAndSayWhichRightIsMissing) {
    data.article(QStringLiteral("T-1"), QStringLiteral("Tornillo"));
    struct Case {
        const char* role;
        PermissionSet permissions;
        bool may_register;
    };
    // Neither role may manage articles or the catalogue; they differ in PERM_STOCK_MANAGE, which
    // is what may_register reflects. Two languages times two roles gives four rounds.
    const Case cases[] = {
        {"Consulta", {PERM_INVENTORY_VIEW}, false},
        {"Operador", {PERM_INVENTORY_VIEW, PERM_STOCK_MANAGE}, true},
    };
    for (const QString& code : {QStringLiteral("de"), QStringLiteral("pl")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.role) + " " + code.toStdString());
            const AuthorizedServices services = data.authorized(c.permissions);
            // The pages are built while the language is Spanish and switched afterwards, so the
            // tool tips have to change on live widgets.
            MaterialsPage articles(services);
            LocationsPage locations(services);
            CatalogsPage catalogs(services);
            for (QWidget* page : std::initializer_list<QWidget*>{&articles, &locations, &catalogs}) {
                page->show();
            }
            articles.refresh();
            // With a row selected, a disabled button can be put down to the missing right and not
            // to an empty selection.
            articles.table()->selectRow(0);
            language_.set(code);

            const QString no_articles = tooltip_in(code, PERM_ARTICLES_MANAGE);
            const QString no_catalog = tooltip_in(code, PERM_CATALOG_MANAGE);
            // Guards the comparisons below: if the sentence had no translation, both sides could
            // be the same Spanish text and the checks would pass for nothing.
            EXPECT_NE(no_articles, fill_placeholders(MISSING_RIGHT_TOOLTIP, {PERM_ARTICLES_MANAGE}));
            for (QPushButton* button : {articles.new_button(), articles.edit_button()}) {
                EXPECT_FALSE(button->isEnabled());
                EXPECT_EQ(button->toolTip(), no_articles);
            }
            // Operador gets these three enabled with an empty tool tip, Consulta gets them
            // disabled and naming PERM_STOCK_MANAGE. An allowed button must not keep the text
            // about a missing right.
            for (QPushButton* button :
                 {articles.entry_button(), articles.exit_button(), articles.adjust_button()}) {
                EXPECT_EQ(button->isEnabled(), c.may_register);
                EXPECT_EQ(button->toolTip(),
                          c.may_register ? QString() : tooltip_in(code, PERM_STOCK_MANAGE));
            }
            // These nine buttons sit on two pages but depend on one right, so they have to name
            // the catalogue right and not the article right.
            for (QPushButton* button :
                 {locations.new_button(), locations.new_child_button(), locations.edit_button(),
                  locations.move_button(), locations.copy_button(), catalogs.add_category_button(),
                  catalogs.edit_category_button(), catalogs.add_unit_button(), catalogs.edit_unit_button()}) {
                EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
                EXPECT_EQ(button->toolTip(), no_catalog);
            }
            // Reading stays open to everyone.
            EXPECT_TRUE(locations.materials_button()->isEnabled());
            EXPECT_TRUE(catalogs.category_materials_button()->isEnabled());
            // The next round builds its pages from the Spanish texts again.
            language_.set(QStringLiteral("es"));
        }
    }

    // A session with every right is offered everything, with the buttons' own tool tips.
    MaterialsPage everything(data.authorized());
    everything.refresh();
    everything.table()->selectRow(0);
    for (QPushButton* button :
         {everything.new_button(), everything.edit_button(), everything.entry_button()}) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(button->toolTip().isEmpty());
    }
}

// The refusal's message stands alone, while a plain std::runtime_error gets a general sentence, a
// blank line and then its own what() text, here "disco lleno".
TEST_F(DailyScreensTest, ARefusalThatStillHappensShowsItsOwnSentence) {
    const PermissionDeniedError refused(PERMISSION_DENIED_MESSAGE);
    EXPECT_EQ(error_box_text(refused), QStringLiteral("No tienes permisos para realizar esta acción."));
    const std::runtime_error fault("disco lleno");
    EXPECT_EQ(error_box_text(fault), QStringLiteral("Se ha producido un error inesperado.\n\ndisco lleno"));
}

TEST_F(DailyScreensTest, TheArticleCountTakesThePluralFormOfTheLanguage) {
    // Polish has three forms here: 1 artykuł, 3 and 22 artykuły, 5 and 12 artykułów. 12 and 22
    // both end in 2, so the pair catches a rule that looks at the last digit alone. French puts 0
    // in the singular.
    const struct {
        QString code;
        int count;
        QString shown;
    } cases[] = {
        {QStringLiteral("es"), 1, QStringLiteral("1 artículo")},
        {QStringLiteral("es"), 3, QStringLiteral("3 artículos")},
        {QStringLiteral("de"), 1, QStringLiteral("1 Artikel")},
        {QStringLiteral("de"), 3, QStringLiteral("3 Artikel")},
        {QStringLiteral("pl"), 1, QStringLiteral("1 artykuł")},
        {QStringLiteral("pl"), 3, QStringLiteral("3 artykuły")},
        {QStringLiteral("pl"), 5, QStringLiteral("5 artykułów")},
        {QStringLiteral("pl"), 12, QStringLiteral("12 artykułów")},
        {QStringLiteral("pl"), 22, QStringLiteral("22 artykuły")},
        {QStringLiteral("en"), 1, QStringLiteral("1 item")},
        {QStringLiteral("fr"), 0, QStringLiteral("0 article")},
        {QStringLiteral("it"), 2, QStringLiteral("2 articoli")},
    };
    for (const auto& c : cases) {
        // The plural pattern is passed even for a count of 1, so the caller does not choose the
        // form; "1 artículo" has to come out of these two calls.
        EXPECT_EQ(translate_text(count_text(QStringLiteral("{} artículos"), c.count), c.code), c.shown)
            << c.code.toStdString() << " " << c.count;
    }

    // On the page, as the count changes while the language is Polish.
    MaterialsPage page(data.authorized());
    page.show();
    language_.set(QStringLiteral("pl"));
    for (const auto& [articles, shown] :
         {std::pair{1, QStringLiteral("1 artykuł")}, std::pair{3, QStringLiteral("3 artykuły")},
          std::pair{5, QStringLiteral("5 artykułów")}}) {
        // The target is a total, so articles add up: 1, then two more for 3, then two more for 5.
        // The refresh belongs inside the loop, because rowCount() both ends it and numbers the
        // next code (A-0, A-1, ...), which keeps the codes distinct.
        while (page.model()->rowCount() < articles) {
            data.article(QStringLiteral("A-%1").arg(page.model()->rowCount()), QStringLiteral("Artículo"));
            page.refresh();
        }
        // refresh() changed the label after the last set(), so another pass is needed before the
        // Polish form can be expected.
        language_.pass();
        EXPECT_EQ(page.count_label()->text(), shown);
    }
    language_.set(QStringLiteral("es"));
    EXPECT_EQ(page.count_label()->text(), QStringLiteral("5 artículos"));
}

TEST_F(DailyScreensTest, CellsShowTheProgramsWordsInTheLanguageAndUserDataAsTyped) {
    // A category whose name happens to be a catalogued word stays as typed.
    data.catalog->create_category({.name = QStringLiteral("Activa")});
    // Gives the units table a row with "Sí" in its decimals column, which the search further down
    // relies on. The returned unit itself is not used.
    const Unit loose = data.decimal_unit();
    (void)loose;
    CatalogsPage catalogs(data.authorized());
    catalogs.show();
    catalogs.refresh();

    // Built by hand and loaded once before the loop, so a change of language has to reach the
    // cells without another set_movements().
    Movement entry;
    entry.id = 7;
    entry.movement_type = MovementType::Entry;
    entry.material_sku = QStringLiteral("Salida");  // a code that reads like a type
    MovementTableModel movements({MovementTableModel::Column::Code, MovementTableModel::Column::Type});
    movements.set_movements({entry});

    for (const auto& [code, entrada, activa, si] :
         {std::tuple{QStringLiteral("de"), QStringLiteral("Zugang"), QStringLiteral("Aktiv"),
                     QStringLiteral("Ja")},
          std::tuple{QStringLiteral("pl"), QStringLiteral("Przyjęcie"), QStringLiteral("Aktywna"),
                     QStringLiteral("Tak")}}) {
        SCOPED_TRACE(code.toStdString());
        language_.set(code);
        EXPECT_EQ(movements.data(movements.index(0, 1)).toString(), entrada);
        // The sort key stays "entrada" while the shown word goes from Zugang to Przyjęcie, so
        // sorting does not depend on the language.
        EXPECT_EQ(movements.data(movements.index(0, 1), RecordTableModel::SORT_ROLE).toString(),
                  QStringLiteral("entrada"));
        // "Salida" is also the name of a movement type. The column has to decide what is
        // translated, since going by the text alone would alter this article code.
        EXPECT_EQ(movements.data(movements.index(0, 0)).toString(), QStringLiteral("Salida"));

        QTableWidget* categories = catalogs.categories_table();
        // Translation happens in the delegate of column 2, when the cell is shown, and the item
        // keeps its Spanish word. The check covers each row, so an inactive category in the test
        // data would break it.
        for (int row = 0; row < categories->rowCount(); ++row) {
            const QModelIndex name = categories->model()->index(row, 0);
            const QModelIndex state = categories->model()->index(row, 2);
            const auto* delegate =
                qobject_cast<QStyledItemDelegate*>(categories->itemDelegateForIndex(state));
            ASSERT_NE(delegate, nullptr);
            EXPECT_EQ(delegate->displayText(state.data(), categories->locale()), activa);
            EXPECT_EQ(state.data().toString(), QStringLiteral("Activa"));  // the stored word stays
            // A name cell may have no such delegate, or one that returns the text unchanged.
            // Either way the category named "Activa" reads the same in German and Polish.
            const auto* plain = qobject_cast<QStyledItemDelegate*>(categories->itemDelegateForIndex(name));
            EXPECT_TRUE(plain == nullptr ||
                        plain->displayText(name.data(), categories->locale()) == name.data());
        }
        QTableWidget* units = catalogs.units_table();
        // Without this flag the test would pass when no row says "Sí", because the delegate check
        // would then not run.
        bool found_decimal = false;
        for (int row = 0; row < units->rowCount(); ++row) {
            const QModelIndex decimals = units->model()->index(row, 2);
            if (decimals.data().toString() == QStringLiteral("Sí")) {
                found_decimal = true;
                const auto* delegate =
                    qobject_cast<QStyledItemDelegate*>(units->itemDelegateForIndex(decimals));
                ASSERT_NE(delegate, nullptr);
                EXPECT_EQ(delegate->displayText(decimals.data(), units->locale()), si);
            }
        }
        EXPECT_TRUE(found_decimal);
    }
}

TEST_F(DailyScreensTest, TheMoveQuestionIsOneWholeSentencePerDestination) {
    const TranslationCatalog& catalog = TranslationCatalog::shipped();
    // The tail belongs to the pattern: question, blank line and reassurance have to be a single
    // catalogue entry.
    const QString tail = QStringLiteral("?\n\nLas sububicaciones, artículos y stock se conservarán.");
    // The third question takes two values, and "Nave > Estantería {2}" has braces of its own. They
    // must come through as plain text and not be taken for a placeholder.
    const struct {
        QString pattern;
        QStringList values;
    } questions[] = {
        {QStringLiteral("¿Mover «{}» y toda su estructura a la raíz principal") + tail,
         {QStringLiteral("Caja 1")}},
        {QStringLiteral("¿Mover «{}» y toda su estructura a otro contenedor") + tail,
         {QStringLiteral("Caja 1")}},
        {QStringLiteral("¿Mover «{}» y toda su estructura a «{}»") + tail,
         {QStringLiteral("Caja 1"), QStringLiteral("Nave > Estantería {2}")}},
    };
    for (const auto& question : questions) {
        const QString spanish = fill_placeholders(question.pattern, question.values).value();
        // The optional keeps "not found" apart from index 0, which is a valid entry. The match is
        // exact, so one changed character in the question fails the assertion below.
        const std::optional<int> source = [&]() -> std::optional<int> {
            for (int index = 0; index < catalog.size(); ++index) {
                if (catalog.source(index) == question.pattern) {
                    return index;
                }
            }
            return std::nullopt;
        }();
        ASSERT_TRUE(source.has_value()) << question.pattern.toStdString();
        for (const QString& code : {QStringLiteral("de"), QStringLiteral("pl"), QStringLiteral("it")}) {
            // Built from the catalogue entry and the values, while translate_text gets the
            // finished Spanish sentence and has to find pattern and values by itself.
            const QString expected =
                fill_placeholders(catalog.text(*source, language_index(code)), question.values).value();
            EXPECT_EQ(translate_text(spanish, code), expected) << code.toStdString();
        }
    }
}

}  // namespace
}  // namespace almacenario
