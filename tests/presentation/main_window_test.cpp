/*
 * Exercises the main window with real services on one temporary database: navigation and
 * refreshing, closing, theme and language, the tools menu, the backup notice and the account
 * dialogs. The suite creates the services and two sessions once, a manager's and the system's, and
 * make_window builds a window for either, so a test chooses its permissions by choosing the
 * session. Settings are redirected for each test, but style sheet and language belong to the whole
 * process, so the tests that change them put them back at the end. Modal dialogs block the call
 * that opens them, so their handlers are armed beforehand.
 */
#include "presentation/main_window.h"
#include "presentation/tools/auto_backup_controller.h"
#include "presentation/tools/settings_dialog.h"
#include "presentation/tools/tools_menu.h"
#include "shell_test_support.h"

#include "app/build_services.h"
#include "app/settings.h"
#include "application/auth/auth_settings.h"
#include "application/maintenance/maintenance_api.h"
#include "presentation/auth/login_dialog.h"
#include "presentation/auth/password_change_dialog.h"
#include "presentation/auth/user_management_dialog.h"
#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/page.h"
#include "presentation/startup/first_run_dialog.h"
#include "presentation/theme/theme.h"
#include "support/maintenance_stub.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

namespace almacenario {
namespace {

using testing::close_next_message_box;
using testing::SeenMessage;

// Page without content that counts what the window does to it. The counters are never reset, so a
// test either knows the exact total or compares with a value taken before the step. Q_OBJECT in a
// source file needs the moc include at the end of this file.
class CountingPage : public Page {
    Q_OBJECT

public:
    // With the flag set, the page owns an action on Ctrl+J that counts its triggers, which lets a
    // test see whether a shortcut works while another page is on screen.
    explicit CountingPage(bool offers_shortcut = false) {
        if (offers_shortcut) {
            shortcut_ = new QAction(QStringLiteral("Acción de página"), this);
            shortcut_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
            connect(shortcut_, &QAction::triggered, this, [this] { ++triggered; });
        }
    }
    void refresh() override { ++refreshes; }
    // How a page hands its actions to the window. Pages without a shortcut return an empty list,
    // so front() is valid only for a page built with the flag.
    QList<QAction*> window_actions() override {
        return shortcut_ != nullptr ? QList<QAction*>{shortcut_} : QList<QAction*>{};
    }

    int refreshes = 0;
    int triggered = 0;

private:
    QAction* shortcut_ = nullptr;
};

// Collects the addresses the window asks the desktop to open. It has to be a QObject, since
// QDesktopServices calls its handler through the meta-object system.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Found by the name passed to setUrlHandler as text, so renaming this slot would not be
    // noticed by the compiler.
    void open(const QUrl& url) { opened.append(url); }
};

// Changes the platform variable for one scope and puts the former value back on leaving it, also
// when a failed assertion returns early. Qt reads the variable when the application is created, so
// a running application is not affected.
class ScopedPlatformWord {
public:
    // The old value is read in the initializer list, before the body overwrites the variable; read
    // later, the destructor would restore the new word.
    explicit ScopedPlatformWord(const QByteArray& value) : previous_(qgetenv("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", value);
    }
    ~ScopedPlatformWord() { qputenv("QT_QPA_PLATFORM", previous_); }

private:
    QByteArray previous_;
};

// One database, one manager account and one read-only account for the whole suite.
class MainWindowTest : public ::testing::Test {
protected:
    // Order matters: application, database, services, then the account, which needs the role ids,
    // and last its login. All of it is done once because hashing passwords is slow.
    static void SetUpTestSuite() {
        testing::test_application();
        database_ = new testing::TempDatabase();
        // The minimum number of hash iterations keeps creating accounts and logging in quick.
        services_ = new ApplicationServices(
            build_services(database_->shared(), app_paths_for_root(database_->folder()),
                           AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS}));
        const AuthSession system = services_->auth->system_session(SystemSessionPurpose::SmokeTest);
        // Accounts take role ids, so the names are mapped first. operator[] yields 0 for a name
        // that is not in the map.
        std::map<QString, Id> roles;
        for (const Role& role : services_->auth->list_roles(system)) {
            roles[role.name] = role.id;
        }
        // Two roles, so that the session label has something to join ("Gestor, Consulta"), and
        // neither of them allows administering users.
        services_->auth->create_user(
            system, {.username = QStringLiteral("gestora"),
                     .display_name = QStringLiteral("Gema Gestora"),
                     .password = QStringLiteral("gestora-1"),
                     .role_ids = {roles[QStringLiteral("Gestor")], roles[QStringLiteral("Consulta")]}});
        manager_ = new AuthSession(
            services_->auth->authenticate(QStringLiteral("gestora"), QStringLiteral("gestora-1")));
        system_ = new AuthSession(system);
    }
    // Sessions first, then the services, and the database last, because the services work on it.
    static void TearDownTestSuite() {
        delete manager_;
        delete system_;
        delete services_;
        delete database_;
    }

    // Has to happen before a window is built, since a new window starts with the theme and
    // language found in the settings.
    void SetUp() override { testing::IsolatedSettings::use_folder(settings_.folder()); }

    // Wraps the shared services for the given session, so the same services allow more or less
    // depending on who is passed in. The slots hold no CountingPage until install_pages is called.
    std::unique_ptr<MainWindow> make_window(const AuthSession& session) {
        return std::make_unique<MainWindow>(app_paths_for_root(database_->folder()),
                                            authorize_services(*services_, session), session,
                                            services_->auth);
    }
    // Puts one counting page into each slot and gives the one in slot 1 the shortcut. The returned
    // pointers are for reading counters; the tests do not delete the pages.
    static std::array<CountingPage*, PAGE_COUNT> install_pages(MainWindow& window) {
        std::array<CountingPage*, PAGE_COUNT> pages{};
        for (int index = 0; index < PAGE_COUNT; ++index) {
            pages[static_cast<size_t>(index)] = new CountingPage(index == 1);
            window.install_page(index, pages[static_cast<size_t>(index)]);
        }
        return pages;
    }
    // Looks at every button instead of stopping at the first checked one, so that a second checked
    // button is reported. -1 means none is checked.
    static int checked_navigation(MainWindow& window) {
        int checked = -1;
        for (int index = 0; index < PAGE_COUNT; ++index) {
            if (window.navigation_button(index)->isChecked()) {
                EXPECT_EQ(checked, -1) << "two navigation buttons checked";
                checked = index;
            }
        }
        return checked;
    }

    // One per test object, unlike the static members below, which the whole suite shares.
    testing::IsolatedSettings settings_;
    static inline testing::TempDatabase* database_ = nullptr;
    static inline ApplicationServices* services_ = nullptr;
    static inline AuthSession* manager_ = nullptr;
    static inline AuthSession* system_ = nullptr;
};

TEST_F(MainWindowTest, WithoutASessionTheWindowCannotBeBuilt) {
    try {
        // The services are empty as well, so the constructor has to notice the absent session
        // before it needs any of them.
        MainWindow window(app_paths_for_root(database_->folder()), AuthorizedServices{}, std::nullopt);
        FAIL() << "built without a session";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "No existe sesión de autenticación.");
    }
}

TEST_F(MainWindowTest, ShowsTheShellAroundFiveSlotsStartingOnTheSummary) {
    auto window = make_window(*manager_);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Almacenario"));
    EXPECT_EQ(window->size(), QSize(1460, 900));
    EXPECT_EQ(window->minimumSize(), QSize(1120, 720));
    EXPECT_EQ(window->page_count(), PAGE_COUNT);
    EXPECT_EQ(window->current_page_index(), 0);
    EXPECT_EQ(window->title_label()->text(), QStringLiteral("Resumen"));
    EXPECT_EQ(window->subtitle_label()->text(), QStringLiteral("Estado general del almacenario"));
    EXPECT_EQ(checked_navigation(*window), 0);
    // The name label ends in the separator because the roles follow in a label of their own. That
    // way roles can be translated without touching the name.
    EXPECT_EQ(window->user_name_label()->text(), QStringLiteral("Gema Gestora ·"));
    EXPECT_EQ(window->session_label()->text(), QStringLiteral("Gestor, Consulta"));
    // Built with native separators, as the label shows the path in the form of the platform the
    // test runs on.
    const QString database_text =
        QStringLiteral("Base de datos: %1")
            .arg(QDir::toNativeSeparators(database_->folder() + "/data/almacenario.db"));
    EXPECT_EQ(window->database_label()->text(), database_text);
    // A status tip (hovering a menu entry) is shown beside the path, never instead of it.
    window->show();
    window->statusBar()->showMessage(QStringLiteral("Crear copia de seguridad…"));
    // isVisible() is true only inside a window that is shown, hence the show() above. QStatusBar
    // hides its ordinary widgets while a temporary message is up, which this label must escape.
    EXPECT_TRUE(window->database_label()->isVisible());
    EXPECT_EQ(window->database_label()->text(), database_text);
    ASSERT_EQ(window->menuBar()->actions().size(), 1);
    EXPECT_EQ(window->menuBar()->actions().front()->text(), QStringLiteral("&Archivo"));
    for (int index = 0; index < PAGE_COUNT; ++index) {
        EXPECT_EQ(window->navigation_button(index)->text(), navigation()[static_cast<size_t>(index)].label);
        EXPECT_EQ(window->navigation_button(index)->property("pageIndex").toInt(), index);
        EXPECT_EQ(window->navigation_button(index)->objectName(), QStringLiteral("NavButton"));
    }
    // Without security.users the administration button is not there.
    EXPECT_TRUE(window->users_button()->isHidden());
    // This window is never shown, so isVisible() would be false for every widget in it. isHidden()
    // tells whether the button itself was hidden.
    EXPECT_FALSE(make_window(*system_)->users_button()->isHidden());
}

TEST_F(MainWindowTest, TopBarTextsAreNeverClippedAtAnyWindowWidth) {
    // The system session also gets the administration button, so the bar has more to fit than for
    // the manager.
    auto window = make_window(*system_);
    window->show();
    // The minimum size, the starting size and one with plenty of room.
    for (const QSize& size : {QSize(1120, 720), QSize(1460, 900), QSize(2200, 1000)}) {
        window->resize(size);
        for (int index = 0; index < PAGE_COUNT; ++index) {
            window->show_page(index);
            // Resizing and switching pages only request a new layout; the posted events have to be
            // handled before widths mean anything.
            QCoreApplication::processEvents();
            const QWidget* bar = window->close_button()->parentWidget();
            for (const QWidget* widget : bar->findChildren<QWidget*>()) {
                // Only visible buttons and labels carry text that could be cut off; containers and
                // hidden widgets are skipped.
                if (!widget->isVisible() ||
                    (!qobject_cast<const QPushButton*>(widget) && !qobject_cast<const QLabel*>(widget))) {
                    continue;
                }
                // sizeHint() is the width the full text needs, so anything narrower would clip it.
                EXPECT_GE(widget->width(), widget->sizeHint().width())
                    << widget->metaObject()->className() << " at " << size.width() << " on page " << index;
                // A widget can be wide enough and still stick out: a label 80 wide at x = 850 in a
                // bar of 890 passes the check above and ends at 930. Its position is mapped to the
                // bar because it may sit in a nested container.
                EXPECT_TRUE(bar->rect().contains(QRect(widget->mapTo(bar, QPoint(0, 0)), widget->size())));
            }
        }
        EXPECT_EQ(window->navigation_button(0)->parentWidget()->width(), 230);
        for (int index = 0; index < PAGE_COUNT; ++index) {
            EXPECT_GE(window->navigation_button(index)->width(),
                      window->navigation_button(index)->sizeHint().width());
        }
        // The buttons move to a second row only when one row cannot hold everything.
        if (size.width() >= 2200) {
            // Checked just for the widest size; at the other two the bar may use one row or two.
            EXPECT_FALSE(window->top_bar_wrapped());
        }
    }
}

TEST_F(MainWindowTest, SwitchingPagesRefreshesOnlyThePageShown) {
    auto window = make_window(*manager_);
    const auto pages = install_pages(*window);
    // Slot 0 is the current one from the start, so installing its page refreshes it at once, while
    // slot 3 waits until it is shown.
    EXPECT_EQ(pages[0]->refreshes, 1);  // installed into the slot on screen
    EXPECT_EQ(pages[3]->refreshes, 0);

    // Visits each page once, never clicks the one already on screen and ends on 0, where the
    // window started. Page 3 therefore has exactly one refresh afterwards.
    for (int index : {3, 1, 4, 2, 0}) {
        window->navigation_button(index)->click();
        EXPECT_EQ(window->current_page_index(), index);
        EXPECT_EQ(window->title_label()->text(), navigation()[static_cast<size_t>(index)].title);
        EXPECT_EQ(window->subtitle_label()->text(), navigation()[static_cast<size_t>(index)].subtitle);
        EXPECT_EQ(checked_navigation(*window), index);
    }
    EXPECT_EQ(pages[3]->refreshes, 1);

    window->show_page(2);
    // Taken after the switch to page 2, so the refresh caused by showing it is already included
    // and the next lines count only what they trigger.
    const int before = pages[2]->refreshes;
    emit pages[4]->changed();  // a change elsewhere refreshes what is on screen, nothing hidden
    EXPECT_EQ(pages[2]->refreshes, before + 1);
    // The page that reported the change is hidden, so it keeps the single refresh from its own
    // click.
    EXPECT_EQ(pages[4]->refreshes, 1);
    window->refresh_action()->trigger();
    EXPECT_EQ(pages[2]->refreshes, before + 2);

    window->refresh_all_pages();
    for (CountingPage* page : pages) {
        // Pages 3 and 4 stood at 1, so reaching 2 proves that hidden pages were refreshed too.
        EXPECT_GE(page->refreshes, 2);
    }
    // Page 2 is on screen, yet the action of page 1 belongs to the window; this is what makes its
    // shortcut work from anywhere.
    EXPECT_TRUE(window->actions().contains(pages[1]->window_actions().front()));

    // The nearest values outside the valid range 0 to PAGE_COUNT - 1. ADD_FAILURE lets the second
    // one be tried even if the first is accepted.
    for (int wrong : {-1, PAGE_COUNT}) {
        try {
            window->show_page(wrong);
            ADD_FAILURE() << "accepted page " << wrong;
        } catch (const std::out_of_range& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Página no válida: %1").arg(wrong));
        }
    }
    // The refused calls must leave the page that was shown before them.
    EXPECT_EQ(window->current_page_index(), 2);
}

TEST_F(MainWindowTest, RefreshShortcutAndPageShortcutsWorkFromAnyPage) {
    auto window = make_window(*manager_);
    const auto pages = install_pages(*window);
    window->show();
    window->activateWindow();
    // Shortcuts fire only in the active window, and activation takes a moment.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->show_page(3);
    const int before = pages[3]->refreshes;
    QTest::keyClick(window.get(), Qt::Key_F5);
    EXPECT_EQ(pages[3]->refreshes, before + 1);
    // Ctrl+J belongs to page 1 while page 3 is shown: the action has to run without bringing its
    // page to the front.
    QTest::keyClick(window.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(pages[1]->triggered, 1);
    EXPECT_EQ(window->current_page_index(), 3);
}

TEST_F(MainWindowTest, HeadlessClosesAtOnceWhateverTheSpellingOfOffscreen) {
    // Case and surrounding blanks must not matter. No handler is armed, because with these words
    // close() has to finish without a question; a box would leave it waiting.
    for (const QByteArray& word :
         {QByteArray("offscreen"), QByteArray(" OffScreen "), QByteArray("OFFSCREEN\t")}) {
        // Declared before the window, so the word is in place while the window is built and until
        // after it is destroyed.
        ScopedPlatformWord platform(word);
        auto window = make_window(*manager_);
        window->show();
        EXPECT_TRUE(window->close()) << word.constData();
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(MainWindowTest, WithAScreenClosingAsksAndOnlyAceptarCloses) {
    ScopedPlatformWord platform("xcb");  // only what the window reads; Qt keeps its platform
    auto window = make_window(*manager_);
    window->show();

    struct Answer {
        QString button;
        bool closes;
    };
    // All three answers go to the same window, so the one that closes it must come last. The empty
    // text stands for dismissing the box without a button.
    for (const Answer& answer : {Answer{QStringLiteral("Cancelar"), false}, Answer{QString(), false},
                                 Answer{QStringLiteral("Aceptar"), true}}) {
        QString title;
        QString text;
        QString informative;
        QString default_button;
        // Runs while close() is held up by the box. The texts are copied out here because the box
        // is gone by the time close() returns.
        testing::when_modal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            default_button = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (answer.button.isEmpty()) {
                box->reject();  // Escape or the frame's close button
                return;
            }
            // Buttons are matched by their visible text, so the wording the user sees is checked
            // along with the effect.
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer.button) {
                    button->click();
                }
            }
        });
        // close() returns false when the window refuses the close event, and the window then has
        // to stay visible as well.
        EXPECT_EQ(window->close(), answer.closes) << answer.button.toStdString();
        EXPECT_EQ(window->isVisible(), !answer.closes);
        EXPECT_EQ(title, QStringLiteral("Cerrar aplicación"));
        EXPECT_EQ(text, QStringLiteral("¿Deseas cerrar Almacenario?"));
        EXPECT_EQ(informative,
                  QStringLiteral("Aceptar cerrará la aplicación. Cancelar volverá a Almacenario."));
        // Return presses the default button, so a hasty key press keeps the application open.
        EXPECT_EQ(default_button, QStringLiteral("Cancelar"));
    }
}

TEST_F(MainWindowTest, RoleNamesFollowTheLanguageAndTheUserNameStaysAsTyped) {
    // A display name that happens to be a role's name is the user's data all the same.
    const AuthSession system = services_->auth->system_session(SystemSessionPurpose::SmokeTest);
    // Stays 0 unless the loop meets the role; the other roles pass the former value on unchanged.
    Id manager_role = 0;
    for (const Role& role : services_->auth->list_roles(system)) {
        manager_role = role.name == QStringLiteral("Gestor") ? role.id : manager_role;
    }
    // The account is displayed as "Consulta" but has the role Gestor. If the window translated
    // every text that matches a role name, the name label would change along with the role label.
    services_->auth->create_user(system, {.username = QStringLiteral("consulta"),
                                          .display_name = QStringLiteral("Consulta"),
                                          .password = QStringLiteral("consulta-1"),
                                          .role_ids = {manager_role}});
    const AuthSession session =
        services_->auth->authenticate(QStringLiteral("consulta"), QStringLiteral("consulta-1"));
    // Remembers whether a translation manager was there already, so that the end of the test
    // deletes only one that it created itself.
    const bool made_here = current_translation_manager() == nullptr;
    TranslationManager* translations = install_translation_manager(*QCoreApplication::instance());
    {
        // Lives in an inner block so that the window is gone before the language is reset and the
        // manager is deleted.
        auto window = make_window(session);
        window->show();
        // Two languages in a row: the first change starts from the Spanish texts, the second from
        // German ones, so "Gestor" has to become "Verwalter" and then "Kierownik".
        for (const auto& [code, roles] : {std::pair{QStringLiteral("de"), QStringLiteral("Verwalter")},
                                          std::pair{QStringLiteral("pl"), QStringLiteral("Kierownik")}}) {
            window->change_language(code);
            // Lets events posted by the language change reach the labels before they are read.
            QCoreApplication::processEvents();
            EXPECT_EQ(window->session_label()->text(), roles) << code.toStdString();
            EXPECT_EQ(window->user_name_label()->text(), QStringLiteral("Consulta ·")) << code.toStdString();
            // The expected text is translated with the path already filled in, so the translation
            // has to cope with a changing part inside the sentence.
            EXPECT_EQ(window->database_label()->text(),
                      translate_text(
                          QStringLiteral("Base de datos: %1")
                              .arg(QDir::toNativeSeparators(database_->folder() + "/data/almacenario.db")),
                          code));
            // The check above would also pass if translate_text gave the Spanish text back
            // unchanged. Comparing the first six characters makes sure that something was
            // translated.
            EXPECT_NE(window->database_label()->text().left(6), QStringLiteral("Base d"));
            // The sidebar keeps its width whatever the language.
            EXPECT_EQ(window->findChild<QFrame*>(QStringLiteral("Sidebar"))->width(), 230);
        }
    }
    testing::reset_interface_language();
    if (made_here) {
        delete translations;
    }
    // An invalid QVariant removes a dynamic property, so later tests find the application without
    // a language set.
    QCoreApplication::instance()->setProperty(LANGUAGE_PROPERTY, QVariant());
}

TEST_F(MainWindowTest, ThemeAndLanguageMenusCheckWhatWasApplied) {
    auto window = make_window(*manager_);
    // Nothing has been saved for this test yet, so these are the defaults.
    EXPECT_TRUE(window->theme_action(THEME_DARK)->isChecked());
    EXPECT_TRUE(window->language_action(QStringLiteral("es"))->isChecked());

    // Blanks and capitals are evened out: " CLARO " selects the light theme, and the settings
    // below hold THEME_LIGHT instead of the text passed in.
    window->change_theme(QStringLiteral(" CLARO "));
    EXPECT_TRUE(window->theme_action(THEME_LIGHT)->isChecked());
    EXPECT_FALSE(window->theme_action(THEME_DARK)->isChecked());
    EXPECT_EQ(open_settings()->value(setting_key(Setting::UiTheme)).toString(), THEME_LIGHT);
    window->change_theme(QStringLiteral("azul"));  // unknown names fall back to the dark theme
    EXPECT_TRUE(window->theme_action(THEME_DARK)->isChecked());

    // Region and case are dropped, so "EN_us" ends up as "en" in the menu and in the settings.
    window->change_language(QStringLiteral("EN_us"));
    EXPECT_TRUE(window->language_action(QStringLiteral("en"))->isChecked());
    EXPECT_FALSE(window->language_action(QStringLiteral("es"))->isChecked());
    EXPECT_EQ(open_settings()->value(setting_key(Setting::UiLanguage)).toString(), QStringLiteral("en"));
    QStringList names;
    // Each language is listed under its own name, whatever the interface language is; at this
    // point that is English.
    for (const InterfaceLanguage& language : interface_languages()) {
        names.append(window->language_action(language.code)->text());
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Español"), QStringLiteral("English"), QStringLiteral("Français"),
                           QStringLiteral("Português"), QStringLiteral("Deutsch"), QStringLiteral("Italiano"),
                           QStringLiteral("Polski")}));

    // A new window starts with the saved choices checked.
    EXPECT_TRUE(make_window(*manager_)->language_action(QStringLiteral("en"))->isChecked());
    // Both are set on the application and would outlive the window, so the next test would start
    // with this theme and language.
    testing::test_application().setStyleSheet(QString());
    testing::reset_interface_language();
}

TEST_F(MainWindowTest, ToolsMenuOpensItsWindowsAndSavedSettingsTakeEffectAtOnce) {
    auto window = make_window(*manager_);
    // Separators become "-", so one comparison covers names, order and grouping.
    QStringList entries;
    for (QAction* action : window->tools_button()->menu()->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Configuración"), QStringLiteral("Centro de etiquetas"),
                                    QStringLiteral("Reposición de stock"),
                                    QStringLiteral("Centro de informes"), QStringLiteral("-"),
                                    QStringLiteral("Diagnóstico"), QStringLiteral("Buscar actualizaciones"),
                                    QStringLiteral("Transferir a otro PC"), QStringLiteral("-"),
                                    QStringLiteral("Ayuda"), QStringLiteral("Acerca de Almacenario")}));

    // Armed before trigger(), which returns only when the settings dialog is done. The entries are
    // chosen by their stored data and not by their text, which depends on the language.
    testing::when_modal<SettingsDialog>([](SettingsDialog* dialog) {
        dialog->language()->setCurrentIndex(dialog->language()->findData(QStringLiteral("de")));
        dialog->theme()->setCurrentIndex(dialog->theme()->findData(QStringLiteral("claro")));
        dialog->save();
    });
    // Index 0 is Configuración, as the comparison above has just established.
    window->tools_button()->menu()->actions().at(0)->trigger();
    // Read from the window that was already open: saving has to reach its menus and the running
    // language without a restart.
    EXPECT_TRUE(window->language_action(QStringLiteral("de"))->isChecked());
    EXPECT_TRUE(window->theme_action(THEME_LIGHT)->isChecked());
    EXPECT_EQ(current_language(), QStringLiteral("de"));
    testing::test_application().setStyleSheet(QString());
    testing::reset_interface_language();
}

// A maintenance service whose backups always fail.
class FailingBackups final : public almacenario::testing::MaintenanceStub {
public:
    // Throws instead of returning a path, so the controller has to catch the error and turn it
    // into Outcome::Failed.
    QString create_backup(const std::optional<QString>&, const ProgressCallback&) override {
        throw std::runtime_error("disco lleno");
    }
};

TEST_F(MainWindowTest, StatusBarSaysWhenTheLastAutomaticBackupFailed) {
    auto settings = open_settings();
    // The failure on 11 March at 13:00 is later than the last automatic backup on 10 March at
    // 12:00, so no success has come after it and the notice still applies.
    write_setting(*settings, Setting::BackupLastAuto, QStringLiteral("2025-03-10T12:00:00"));
    write_setting(*settings, Setting::BackupLastFailureAt, QStringLiteral("2025-03-11T13:00:00"));
    // Writes the values out, so that code opening the settings through another object finds them.
    settings->sync();
    auto window = make_window(*manager_);
    AutoBackupController* controller = start_auto_backups(*window, std::make_shared<FailingBackups>());
    auto* failure = window->statusBar()->findChild<QLabel*>(QStringLiteral("AutoBackupFailure"));
    // ASSERT, because all further checks read through this pointer.
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(failure->isHidden()) << "a failure of an earlier run is shown at start";
    // Built from the very moment stored above, so the notice has to name the time of that failure
    // and not the time of this start.
    EXPECT_EQ(failure->text(), auto_backup_failure_message(QDateTime(QDate(2025, 3, 11), QTime(13, 0))));

    // Hidden by hand, so that the check after the run can pass only if the new failure brings the
    // label back.
    failure->hide();
    // Moves the last backup years into the past to make a new one due; otherwise run_if_due()
    // would have no reason to try.
    write_setting(*settings, Setting::BackupLastAuto, QStringLiteral("2020-01-01T00:00:00"));
    settings->sync();
    EXPECT_EQ(controller->run_if_due(), AutoBackupController::Outcome::Failed);
    EXPECT_FALSE(failure->isHidden());
    // The new failure happens at the moment of the run, so just the fixed beginning of the text
    // can be compared.
    EXPECT_TRUE(failure->text().startsWith(QStringLiteral("La última copia automática ha fallado")));
}

TEST_F(MainWindowTest, MakerLinksOpenTheirAddresses) {
    UrlRecorder recorder;
    // From here on https addresses go to the recorder and no browser is started.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    auto window = make_window(*manager_);
    window->support_button()->click();
    window->software_button()->click();
    // Must happen while the recorder still exists, as QDesktopServices would otherwise keep
    // calling an object that is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl(AUTHOR_SUPPORT_URL), QUrl(AUTHOR_SOFTWARE_URL)}));
    EXPECT_EQ(window->support_button()->toolTip(), QStringLiteral("Apoya el desarrollo de Almacenario"));
    EXPECT_EQ(window->software_button()->toolTip(), QStringLiteral("Descubre otros programas de Kestrova"));
}

TEST_F(MainWindowTest, PasswordChangeIsForStoredAccountsOnly) {
    auto system_window = make_window(*system_);
    // Waits for any modal widget at all and reports it as a failure. QPointer turns null if the
    // timer deletes itself, so the later delete is valid in both cases.
    QPointer<QTimer> watcher = testing::when_modal<QWidget>([](QWidget* dialog) {
        ADD_FAILURE() << "a dialog opened for the system session";
        dialog->close();
    });
    system_window->change_current_password();
    // Without this the watcher would still be waiting and would catch the dialog the manager opens
    // below, failing the test for the wrong reason.
    delete watcher;

    auto window = make_window(*manager_);
    QString title;
    // Armed for this dialog type alone. Cancel ends the modal dialog, so the click on the password
    // button can return.
    testing::when_modal<ChangePasswordDialog>([&](ChangePasswordDialog* dialog) {
        title = dialog->windowTitle();
        dialog->cancel_button()->click();
    });
    window->password_button()->click();
    EXPECT_EQ(title, QStringLiteral("Cambiar contraseña · gestora"));
}

TEST_F(MainWindowTest, UserAdministrationNeedsItsPermission) {
    auto window = make_window(*manager_);
    SeenMessage seen;
    close_next_message_box(&seen);
    // Called directly because the button is hidden for the manager: the method has to refuse by
    // itself and not rely on the button being out of reach.
    window->manage_users();
    EXPECT_EQ(seen.title, QStringLiteral("Usuarios y roles"));
    EXPECT_EQ(seen.text, QStringLiteral("No tienes permisos para administrar usuarios."));

    // The system session holds the permission, so the same window now shows the button and opens
    // the dialog.
    auto admin_window = make_window(*system_);
    QString title;
    // The title is copied before reject(), which ends the modal dialog and lets the click below
    // return.
    testing::when_modal<QDialog>([&](QDialog* dialog) {
        title = dialog->windowTitle();
        dialog->reject();
    });
    admin_window->users_button()->click();
    EXPECT_EQ(title, QStringLiteral("Usuarios y roles"));
}

}  // namespace
}  // namespace almacenario

#include "main_window_test.moc"
