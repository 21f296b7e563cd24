// Builds every window and dialog of the program, switches to each language and looks for texts still
// shown in Spanish. A catalogued text left untranslated is a fault of the translation manager; a
// Spanish text the catalogue lacks is listed, so that it can be added.
#include "presentation/i18n/translation_manager.h"
#include "shell_test_support.h"

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/auth/auth_records.h"
#include "application/auth/auth_settings.h"
#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "presentation/auth/login_dialog.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/auth/user_management_dialog.h"
#include "presentation/dialogs/movement_dialog.h"
#include "presentation/main_window.h"
#include "presentation/managers/category_manager_dialog.h"
#include "presentation/managers/location_manager_dialog.h"
#include "presentation/managers/material_manager_dialog.h"
#include "presentation/managers/unit_manager_dialog.h"
#include "presentation/pages/locations_page.h"
#include "presentation/pages/material_pages_setup.h"
#include "presentation/pages/structure_pages_setup.h"
#include "presentation/startup/first_run_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>
#include <map>
#include <set>

namespace almacenario {
namespace {

// Names of the records the fixture creates: user data, never interface text.
const QStringList USER_DATA = {
    QStringLiteral("Ferretería Zeta"), QStringLiteral("Bidón Q"), QStringLiteral("BQZ"),
    QStringLiteral("Nave Zeta"),       QStringLiteral("NZ-1"),    QStringLiteral("Tornillo Zeta-77"),
    QStringLiteral("ZT-77"),
};

using Texts = std::map<QString, QString>;  // "window | object | slot" -> text shown

// Records what a window shows as a map from key to text. Keys include the widget's address, so two
// passes over the same living window give the same keys, and the test can set the Spanish text of
// a slot beside its text in another language. The map belongs to the caller and must outlive the
// collector, which keeps a reference to it.
class TextCollector {
public:
    TextCollector(const QString& window, Texts& texts) : window_(window), texts_(texts) {}

    void collect(QWidget* root) {
        // findChildren returns descendants but not the root itself, so the window's own title and
        // tooltip need this separate call.
        add_widget(root);
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            add_widget(widget);
        }
        // Actions are QObjects but not widgets, so the walk above does not meet them.
        for (QAction* action : root->findChildren<QAction*>()) {
            const QString object = name_of(action);
            const QMenu* menu = action->menu<QMenu*>();
            // The action that stands for a menu carries the menu's title as its text. add_widget
            // already records that title from the QMenu, so the text is skipped here to keep one
            // slot per shown text.
            if (menu == nullptr || menu->menuAction() != action) {
                add(object, QStringLiteral("text"), action->text());
            }
            add(object, QStringLiteral("toolTip"), action->toolTip());
            add(object, QStringLiteral("statusTip"), action->statusTip());
        }
    }

private:
    // Many widgets have no object name, so the address in hexadecimal keeps two plain labels
    // apart, as in "QLabel#7f10()". The key holds only while the object lives: a widget rebuilt
    // during a language switch would get a new key, and its Spanish key would find nothing in the
    // later pass.
    static QString name_of(const QObject* object) {
        return QStringLiteral("%1#%2(%3)")
            .arg(QString::fromLatin1(object->metaObject()->className()))
            .arg(reinterpret_cast<quintptr>(object), 0, 16)
            .arg(object->objectName());
    }

    // Empty texts leave no entry. A slot that becomes empty in another language is therefore
    // absent from that pass, and the test reads the absence as an empty string.
    void add(const QString& object, const QString& slot, const QString& text) {
        if (!text.isEmpty()) {
            texts_[window_ + QStringLiteral(" | ") + object + QStringLiteral(" | ") + slot] = text;
        }
    }

    void add_headers(const QString& object, const QAbstractItemModel* model) {
        // The null check sits in the loop condition, so a view that has no model yet adds nothing.
        for (int column = 0; model != nullptr && column < model->columnCount(); ++column) {
            const QVariant header = model->headerData(column, Qt::Horizontal);
            // Qt's base model answers with the column number when a model names no header; such a
            // value is an integer, not interface text, and is left out.
            if (header.typeId() == QMetaType::QString) {
                add(object, QStringLiteral("header %1").arg(column), header.toString());
            }
        }
    }

    // Takes the texts that belong to the interface and leaves out typed content: line and text
    // edits give their placeholder alone. The first matching cast wins, so QTableWidget and
    // QTreeWidget must stand before their base classes QTableView and QTreeView, or their own
    // branches would never be reached.
    void add_widget(QWidget* widget) {
        const QString object = name_of(widget);
        add(object, QStringLiteral("windowTitle"), widget->windowTitle());
        add(object, QStringLiteral("toolTip"), widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            add(object, QStringLiteral("text"), label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(object, QStringLiteral("text"), button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            add(object, QStringLiteral("title"), group->title());
        } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            add(object, QStringLiteral("placeholder"), line->placeholderText());
        } else if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
            add(object, QStringLiteral("placeholder"), edit->placeholderText());
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            add(object, QStringLiteral("placeholder"), plain->placeholderText());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The index is part of the slot name, so items are paired by position between
            // languages. An item that moved after a switch would be compared with the text of the
            // one formerly in its place.
            for (int index = 0; index < combo->count(); ++index) {
                add(object, QStringLiteral("item %1").arg(index), combo->itemText(index));
            }
        } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int index = 0; index < tabs->count(); ++index) {
                add(object, QStringLiteral("tab %1").arg(index), tabs->tabText(index));
            }
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            for (int index = 0; index < list->count(); ++index) {
                add(object, QStringLiteral("item %1").arg(index), list->item(index)->text());
            }
        } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            for (int column = 0; column < table->columnCount(); ++column) {
                // A column without a header item of its own gives null here, and there is no text
                // to record.
                if (const QTableWidgetItem* item = table->horizontalHeaderItem(column)) {
                    add(object, QStringLiteral("header %1").arg(column), item->text());
                }
            }
        } else if (auto* view = qobject_cast<QTableView*>(widget)) {
            add_headers(object, view->model());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            for (int column = 0; tree->headerItem() != nullptr && column < tree->headerItem()->columnCount();
                 ++column) {
                add(object, QStringLiteral("header %1").arg(column), tree->headerItem()->text(column));
            }
        } else if (auto* tree_view = qobject_cast<QTreeView*>(widget)) {
            add_headers(object, tree_view->model());
        } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
            add(object, QStringLiteral("title"), menu->title());
        }
    }

    QString window_;
    Texts& texts_;
};

// True when `text` is a Spanish catalogue text: a source itself, or a template's Spanish form filled.
bool catalogued_in_spanish(const QString& text) {
    const TranslationCatalog& catalog = TranslationCatalog::shipped();
    // An exact match settles the answer at once, even when it is false: the text must equal the
    // source of the entry found. Templates are tried only for texts without an exact match. There
    // the source is filled again with the values taken from the text, and the result must
    // reproduce it character for character.
    if (const std::optional<int> exact = catalog.exact_source(text)) {
        return catalog.source(*exact) == text;
    }
    const auto resolved = catalog.resolve(text);
    return resolved && fill_placeholders(catalog.source(resolved->source), resolved->values) == text;
}

// Interface text, not a number, a language name or a record's data. `records` holds the texts the
// program shows for stored records (the fixture's and those every new database has).
bool worth_reporting(const QString& text, const QStringList& records) {
    // Drops texts such as "12/30" or "-", and the empty string too, because none_of is true for an
    // empty range.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) {
        return false;
    }
    for (const InterfaceLanguage& language : LANGUAGE_NAMES) {
        if (text == language.native_name) {
            return false;
        }
    }
    // Fixture names are matched as substrings, since a label may join them with other words.
    // Stored records must match whole: a unit called "Metro" should not hide a longer sentence
    // that contains the word.
    return std::none_of(USER_DATA.begin(), USER_DATA.end(),
                        [&](const QString& data) { return text.contains(data); }) &&
           !records.contains(text);
}

QString one_line(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

class SpanishLeftoversTest : public ::testing::Test {
protected:
    // Prepares a database with one record of each kind so that lists and dialogs have something to
    // show. The application object must exist first, because the manager is installed on
    // QCoreApplication::instance().
    void SetUp() override {
        testing::shell_application();
        // Other suites of this program expect no manager: one made here goes again after the test.
        made_here_ = current_translation_manager() == nullptr;
        manager_ = install_translation_manager(*QCoreApplication::instance());
        manager_->set_language(QStringLiteral("es"), false);
        paths_ = app_paths_for_root(database_.folder());
        // Hashing at MIN_ITERATIONS keeps the creation of the accounts below quick.
        services_ = build_services(database_.shared(), paths_,
                                   AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
        // A system session stands in for a login. It authorises the services and is also passed to
        // the account calls below.
        session_ = services_.auth->system_session(SystemSessionPurpose::SmokeTest);
        authorized_ = authorize_services(services_, session_);

        // Names come from USER_DATA so that worth_reporting can recognise them. A new fixture
        // record needs its name in that list, or it may be reported as an interface text.
        const Category category = authorized_.catalog->create_category({.name = USER_DATA[0]});
        const Unit unit = authorized_.catalog->create_unit({.name = USER_DATA[1], .symbol = USER_DATA[2]});
        const Location location =
            authorized_.catalog->create_location({.code = USER_DATA[4], .name = USER_DATA[3]});
        material_ = authorized_.inventory->create_material({.sku = USER_DATA[6],
                                                            .name = USER_DATA[5],
                                                            .category_id = category.id,
                                                            .unit_id = unit.id,
                                                            .location_id = location.id,
                                                            .minimum_stock = 5});
        // Two units are entered against a minimum of 5, which leaves the material below its
        // minimum when the windows are built.
        authorized_.inventory->register_entry(material_.id, 2);
        // register_entry receives just the id, so the copy in material_ still describes the state
        // before the entry. It is read again for the dialogs that take the material by value.
        material_ = authorized_.inventory->get_material(material_.id);

        // Accounts with several roles and an inactive one, as the user list shows them.
        std::map<QString, Id> roles;
        // Ids are looked up by role name. The map's operator[] inserts a default id for a name it
        // lacks, so a renamed role would not fail here but in the calls that use the id.
        for (const Role& role : services_.auth->list_roles(session_)) {
            roles[role.name] = role.id;
        }
        const std::vector<Id> two_roles = {roles[QStringLiteral("Gestor")],
                                           roles[QStringLiteral("Consulta")]};
        services_.auth->create_user(session_, {.username = QStringLiteral("zeta"),
                                               .display_name = QStringLiteral("Zeta"),
                                               .password = QStringLiteral("zeta-clave-1"),
                                               .role_ids = two_roles});
        const User idle =
            services_.auth->create_user(session_, {.username = QStringLiteral("zeta2"),
                                                   .display_name = QStringLiteral("Zeta"),
                                                   .password = QStringLiteral("zeta-clave-2"),
                                                   .role_ids = {roles[QStringLiteral("Consulta")]}});
        // The account is created first and switched off by an update, which states its name,
        // display name and role again next to active = false.
        services_.auth->update_user(session_, idle.id,
                                    {.username = idle.username,
                                     .display_name = idle.display_name,
                                     .active = false,
                                     .role_ids = {roles[QStringLiteral("Consulta")]}});
    }
    // The language goes back to Spanish while the manager still exists. A manager that was there
    // before this test is left in place, as other code may hold it. Setting the property to an
    // invalid QVariant removes it from the application object, which outlives the test.
    void TearDown() override {
        manager_->set_language(QStringLiteral("es"), false);
        if (made_here_) {
            delete manager_;
        }
        QCoreApplication::instance()->setProperty(LANGUAGE_PROPERTY, QVariant());
    }

    // Members are destroyed in reverse order, so the services and the session go before the
    // temporary database they work on.
    testing::IsolatedSettings settings_;
    testing::TempDatabase database_;
    AppPaths paths_;
    ApplicationServices services_;
    AuthSession session_;
    AuthorizedServices authorized_;
    Material material_;
    TranslationManager* manager_ = nullptr;
    bool made_here_ = false;
};

// Builds the windows once, reads them in Spanish, then reads the same objects again after each
// switch. The windows must stay alive throughout, because the keys contain their addresses.
TEST_F(SpanishLeftoversTest, EveryWindowIsTranslatedAndTheUncataloguedTextsAreListed) {
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows;
    auto window = std::make_unique<MainWindow>(paths_, authorized_, session_, services_.auth);
    install_material_pages(*window);
    install_structure_pages(*window);
    for (int page = 0; page < window->page_count(); ++page) {
        window->show_page(page);  // pages fill their views when shown
    }
    window->show_page(0);
    // The move leaves `window` null, so pages must be installed and shown before this line.
    windows.emplace_back(QStringLiteral("MainWindow"), std::move(window));

    User administrator;
    for (const User& user : services_.auth->list_users(session_)) {
        if (user.username == BOOTSTRAP_ADMIN_USERNAME) {
            administrator = user;
        }
    }
    windows.emplace_back(QStringLiteral("LoginDialog"), std::make_unique<LoginDialog>(*services_.auth));
    windows.emplace_back(QStringLiteral("ChangePasswordDialog"),
                         std::make_unique<ChangePasswordDialog>(*services_.auth, administrator));
    windows.emplace_back(QStringLiteral("UserManagementDialog"),
                         std::make_unique<UserManagementDialog>(*services_.auth, session_));
    windows.emplace_back(QStringLiteral("FirstRunDialog"), std::make_unique<FirstRunDialog>(*services_.auth));
    windows.emplace_back(QStringLiteral("CategoryManagerDialog"),
                         std::make_unique<CategoryManagerDialog>(authorized_));
    windows.emplace_back(QStringLiteral("UnitManagerDialog"),
                         std::make_unique<UnitManagerDialog>(authorized_));
    windows.emplace_back(QStringLiteral("LocationManagerDialog"),
                         std::make_unique<LocationManagerDialog>(authorized_));
    windows.emplace_back(QStringLiteral("MaterialManagerDialog"),
                         std::make_unique<MaterialManagerDialog>(authorized_, material_.id));
    // Without a material id the same dialog opens for a new record.
    windows.emplace_back(QStringLiteral("MaterialManagerDialog(new)"),
                         std::make_unique<MaterialManagerDialog>(authorized_));
    for (const MovementType type :
         {MovementType::Entry, MovementType::Exit, MovementType::Adjustment}) {
        windows.emplace_back(QStringLiteral("MovementDialog(") + stored_word(type) + QStringLiteral(")"),
                             std::make_unique<MovementDialog>(authorized_, material_, type));
    }
    // The candidate's name is taken from USER_DATA, so the prompt is the text under examination
    // and not the list entry.
    windows.emplace_back(QStringLiteral("MoveTargetDialog"),
                         std::make_unique<MoveTargetDialog>(QStringLiteral("Selecciona el contenedor:"),
                                                            std::vector<MoveCandidate>{{1, USER_DATA[3]}}));
    // The first-start dialog applies the installer's language as it opens.
    manager_->set_language(QStringLiteral("es"), false);

    const auto collect = [&] {
        Texts texts;
        for (const auto& [name, widget] : windows) {
            TextCollector(name, texts).collect(widget.get());
        }
        return texts;
    };
    const Texts spanish = collect();
    // With few or no texts collected the loops below would find no faults and the test would pass
    // for nothing. This assertion stops it first.
    ASSERT_GT(spanish.size(), 100u);
    // Units are stored in two forms, the bare name and the name with its symbol, such as "Metro
    // (m)", because records are compared whole.
    QStringList records;
    for (const Unit& unit : authorized_.catalog->list_units(true)) {
        records << unit.name << unit.name + QStringLiteral(" (") + unit.symbol + QStringLiteral(")");
    }
    for (const Category& category : authorized_.catalog->list_categories(true)) {
        records << category.name;
    }

    const TranslationCatalog& catalog = TranslationCatalog::shipped();
    std::map<QString, std::set<QString>> missing;  // text -> languages
    std::map<QString, QString> missing_where;
    std::vector<std::string> faults;
    int examined = 0;
    // Starts at 1 because the Spanish texts gathered above already serve as the source side of the
    // comparison.
    for (int language = 1; language < LANGUAGE_COUNT; ++language) {
        const QString& code = LANGUAGE_NAMES[static_cast<std::size_t>(language)].code;
        manager_->set_language(code, false);
        const Texts shown = collect();
        for (const auto& [key, source] : spanish) {
            const auto found = shown.find(key);
            // A key missing from this pass gives an empty text. For a catalogued source that is a
            // fault unless the expected translation is empty as well; an uncatalogued one is not
            // listed, since its source is never empty.
            const QString text = found == shown.end() ? QString() : found->second;
            if (!worth_reporting(source, records)) {
                continue;
            }
            ++examined;
            if (catalogued_in_spanish(source)) {
                // The expected text comes from the catalogue itself, so this checks that
                // translations reach the widgets, not that they are well worded. A word spelled
                // alike in both languages passes.
                const QString expected = catalog.translate(source, language);
                if (text != expected) {
                    faults.push_back(code.toStdString() + ": " + key.toStdString() + ": \"" +
                                     one_line(text).toStdString() + "\" instead of \"" +
                                     one_line(expected).toStdString() + "\"");
                }
            } else if (text == source) {
                // The set counts a language once even when the same text appears in several slots,
                // and emplace keeps the first place where it was found.
                missing[source].insert(code);
                missing_where.emplace(source, key);
            }
        }
    }
    manager_->set_language(QStringLiteral("es"), false);

    std::printf(
        "%zu text slots in %zu windows, %d checked in six languages; shown in Spanish although the "
        "catalogue lacks them: %zu\n",
        spanish.size(), windows.size(), examined, missing.size());
    for (const auto& [text, languages] : missing) {
        // section keeps the first two parts of the key: "MainWindow | QLabel#7f10() | text" is
        // printed as "MainWindow | QLabel#7f10()".
        std::printf("  \"%s\" (%zu languages) at %s\n", one_line(text).toUtf8().constData(), languages.size(),
                    missing_where[text].section(QStringLiteral(" | "), 0, 1).toUtf8().constData());
    }
    std::fflush(stdout);
    // Faults are gathered first and reported here one by one without ending the test, so a single
    // run shows them for all languages.
    for (const std::string& fault : faults) {
        ADD_FAILURE() << "catalogued text not translated by the pass: " << fault;
    }
}

}  // namespace
}  // namespace almacenario
