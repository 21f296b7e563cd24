/*
 * Exercises the transfer window from its menu entry to a full export and import between two
 * separate installations. Each installation owns a temporary database with its services, while
 * preferences live in a settings store that the isolation helper redirects. An export writes a
 * package into the fixture's folder, and an import into another installation replaces its data and
 * merges the accepted preferences. Scripted prompts answer the window's questions and record its
 * messages, so no native dialog opens. The settings store in force is the one current at that
 * moment, so a second isolation must be set up before the target's preferences are written.
 */
#include "presentation/tools/transfer_dialog.h"
#include "shell_test_support.h"
#include "support/crafted_zip.h"

#include "app/build_services.h"
#include "app/settings.h"
#include "application/auth/auth_records.h"
#include "application/auth/auth_settings.h"
#include "application/auth/password_hasher.h"
#include "application/inventory/inventory_api.h"
#include "application/maintenance/transfer_api.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/main_window.h"
#include "presentation/theme/theme.h"
#include "presentation/tools/tools_menu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QPushButton>

namespace almacenario {
namespace {

// What the window asked and said, with the answers the test gives.
struct ScriptedPrompts {
    // Returned for both the save and the open question, so one script serves an export or an
    // import.
    QString file_answer{};
    bool confirm_answer = true;
    QStringList asked{};
    QStringList said{};

    // The callbacks capture this object's address, so the script must outlive the dialog and must
    // not be moved. The tests declare it before the dialog, which makes it the later of the two to
    // be destroyed.
    TransferPrompts prompts() {
        TransferPrompts p;
        const auto choose = [this](QWidget*, const QString& title, const QString& start,
                                   const QString& filter) {
            // Only the last path component of the start location is logged, which keeps the random
            // temporary folder out of the expected texts.
            asked << title + QStringLiteral(" | ") + QFileInfo(start).fileName() + QStringLiteral(" | ") +
                         filter;
            return file_answer;
        };
        p.save_file = choose;
        p.open_file = choose;
        p.confirm = [this](QWidget*, const QString& title, const QString& text) {
            asked << title + QStringLiteral(" | ") + text;
            return confirm_answer;
        };
        p.inform = [this](QWidget*, const QString& title, const QString& text) {
            // Information and warnings share one list and differ by prefix, so a test can also
            // check the order in which they appeared.
            said << QStringLiteral("info: ") + title + QStringLiteral(" | ") + text;
        };
        p.warn = [this](QWidget*, const QString& title, const QString& text) {
            said << QStringLiteral("warn: ") + title + QStringLiteral(" | ") + text;
        };
        return p;
    }
};

struct Installation {
    // The lowest iteration count the hasher accepts by name keeps creating and authenticating
    // accounts quick.
    Installation()
        : paths(app_paths_for_root(database.folder())),
          services(build_services(database.shared(), paths,
                                  AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS})),
          system(services.auth->system_session(SystemSessionPurpose::SmokeTest)) {}

    // Looks the role up by name, creates a user holding it and returns the session of a real
    // login. If no role matches, id 0 is passed on to create_user. The username is fixed, so a
    // second call on the same installation would try to create the same account again.
    AuthSession user_with_role(const QString& role_name) {
        Id role_id = 0;
        for (const Role& role : services.auth->list_roles(system)) {
            if (role.name == role_name) {
                role_id = role.id;
            }
        }
        services.auth->create_user(system, {.username = QStringLiteral("lectora"),
                                            .display_name = QStringLiteral("Lectora"),
                                            .password = QStringLiteral("clave-segura-1"),
                                            .role_ids = {role_id}});
        return services.auth->authenticate(QStringLiteral("lectora"), QStringLiteral("clave-segura-1"));
    }

    // Declaration order matters here: the paths come from the database folder, the services need
    // both, and the system session comes from the services. Members are initialised in this order
    // whatever the constructor's list says, and destroyed in reverse.
    testing::TempDatabase database;
    AppPaths paths;
    ApplicationServices services;
    AuthSession system;
};

class TransferDialogTest : public ::testing::Test {
protected:
    // Widgets need a running application object, so it is obtained before any test body creates
    // one.
    void SetUp() override { testing::test_application(); }

    testing::IsolatedSettings settings_;
    QTemporaryDir files_;
};

TEST_F(TransferDialogTest, TheToolsMenuOffersItAndItsButtonsShowAMissingRight) {
    Installation installation;
    const AuthSession reader = installation.user_with_role(QStringLiteral("Consulta"));
    MainWindow window(installation.paths, authorize_services(installation.services, reader), reader,
                      installation.services.auth);
    QMenu menu;
    add_tools_actions(&menu, window);
    QStringList texts;
    // Separators become "-" so that the grouping of the menu can be checked by position in one
    // list.
    for (QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    const qsizetype diagnostics = texts.indexOf(QStringLiteral("Diagnóstico"));
    // indexOf gives -1 for a missing text, and that value must not be used as the start of the
    // search below.
    ASSERT_GE(diagnostics, 0);
    EXPECT_TRUE(texts.indexOf(QStringLiteral("Transferir a otro PC")) > diagnostics);
    // The first separator after the diagnostics entry must directly follow the transfer entry, so
    // both belong to one group and the transfer closes it. With diagnostics at 4 and the transfer
    // at 5, the separator has to be at 6.
    EXPECT_EQ(texts.indexOf(QStringLiteral("-"), diagnostics),
              texts.indexOf(QStringLiteral("Transferir a otro PC")) + 1);

    ScriptedPrompts script{.file_answer = files_.filePath(QStringLiteral("paquete.kvalm"))};
    TransferDialog refused(authorize_services(installation.services, reader), installation.paths, nullptr,
                           script.prompts());
    const QString tip =
        QStringLiteral("Tu usuario no tiene permiso para esta acción (falta «maintenance.backup»).");
    for (QPushButton* button : {refused.export_button(), refused.import_button()}) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), tip);
    }
    // A call that still reaches the proxy is refused there and writes nothing.
    testing::when_modal<QMessageBox>([](QMessageBox* box) { box->accept(); });
    // Calling the method directly goes round the disabled button, so this checks the permission in
    // the service layer and not just in the widget.
    EXPECT_FALSE(refused.export_package());
    EXPECT_FALSE(QFile::exists(script.file_answer));

    TransferDialog allowed(authorize_services(installation.services, installation.system), installation.paths,
                           nullptr, script.prompts());
    EXPECT_TRUE(allowed.export_button()->isEnabled());
    EXPECT_TRUE(allowed.import_button()->isEnabled());
    EXPECT_EQ(allowed.windowTitle(), QStringLiteral("Transferir Almacenario a otro PC"));
    EXPECT_GE(allowed.minimumSizeHint().width(), 600);
    // Wrapped text needs more height as the width shrinks, so the minimum height must cover what
    // the layout asks for at the narrowest width.
    EXPECT_GE(allowed.minimumHeight(),
              allowed.layout()->totalHeightForWidth(allowed.minimumSizeHint().width()));
}

TEST_F(TransferDialogTest, ExportThenImportCarriesTheDataAndThePreferencesButNotTheInstallerKeys) {
    Installation source;
    const Material bolt = source.services.inventory->create_material(
        {.sku = QStringLiteral("TOR-9"), .name = QStringLiteral("Tornillo"), .unit_id = 1});
    {
        // The store is synced and released in its own scope before the dialog reads the
        // preferences. The installer key is "1" here and "0" on the target, so a value carried
        // over by mistake would show.
        auto store = open_settings();
        write_setting(*store, Setting::UiLanguage, QStringLiteral("it"));
        write_setting(*store, Setting::LabelsMode, QStringLiteral("qr"));
        store->setValue(QStringLiteral("install/fresh_start"), QStringLiteral("1"));
        store->sync();
    }
    ScriptedPrompts exporting{.file_answer = files_.filePath(QStringLiteral("Traslado"))};
    TransferDialog from(authorize_services(source.services, source.system), source.paths, nullptr,
                        exporting.prompts());
    ASSERT_TRUE(from.export_package());
    EXPECT_EQ(exporting.asked,
              QStringList{QStringLiteral("Exportar Almacenario completo | Almacenario_Completo.kvalm | "
                                         "Paquete Almacenario (*.kvalm)")});
    EXPECT_EQ(exporting.said,
              QStringList{QStringLiteral("info: Transferir Almacenario a otro PC | Paquete completo "
                                         "generado correctamente.")});
    // The name answered had no extension, so the dialog must have added the package suffix itself.
    const QString package = files_.filePath(QStringLiteral("Traslado.kvalm"));
    ASSERT_TRUE(QFile::exists(package));

    // The other computer: its own settings, its installer's request kept.
    testing::IsolatedSettings other_computer;
    {
        auto store = open_settings();
        store->setValue(QStringLiteral("install/fresh_start"), QStringLiteral("0"));
        // The source never sets a theme, so this value shows whether an import merges preferences
        // or wipes the ones already present.
        write_setting(*store, Setting::UiTheme, QStringLiteral("claro"));
        store->sync();
    }
    Installation target;
    // Accepts the file but refuses the confirmation. The article must still be missing afterwards,
    // which also proves that the later import is what brings it.
    ScriptedPrompts declining{.file_answer = package, .confirm_answer = false};
    TransferDialog to(authorize_services(target.services, target.system), target.paths, nullptr,
                      declining.prompts());
    EXPECT_FALSE(to.import_package());
    EXPECT_THROW(target.services.inventory->get_material(bolt.id), NotFoundError);

    ScriptedPrompts importing{.file_answer = package};
    // A new dialog is needed because the previous one keeps the declining script's callbacks.
    TransferDialog accepting(authorize_services(target.services, target.system), target.paths, nullptr,
                             importing.prompts());
    ASSERT_TRUE(accepting.import_package());
    EXPECT_TRUE(accepting.imported());
    EXPECT_EQ(accepting.result(), QDialog::Accepted);
    // The file question comes first and the confirmation second. The file question starts in the
    // target's exports folder, hence the folder name in the middle.
    EXPECT_EQ(importing.asked,
              (QStringList{
                  QStringLiteral("Importar Almacenario completo | %1 | Paquete Almacenario (*.kvalm)")
                      .arg(QFileInfo(target.paths.exports).fileName()),
                  QStringLiteral("Importar Almacenario completo | Se sustituirán los datos actuales después "
                                 "de crear una copia de seguridad. ¿Continuar?")}));
    EXPECT_EQ(importing.said,
              QStringList{QStringLiteral("info: Transferir Almacenario a otro PC | Importación "
                                         "completada. Almacenario se cerrará para cargar los datos "
                                         "restaurados.")});
    // The same services object is queried after its data was replaced, and the article is found
    // under the id it had in the source.
    EXPECT_EQ(target.services.inventory->get_material(bolt.id).sku, QStringLiteral("TOR-9"));
    // Language and label mode come from the package, whereas the theme and the installer key keep
    // the target's own values.
    auto store = open_settings();
    EXPECT_EQ(store->value(QStringLiteral("ui/language")).toString(), QStringLiteral("it"));
    EXPECT_EQ(store->value(QStringLiteral("labels/mode")).toString(), QStringLiteral("qr"));
    EXPECT_EQ(store->value(QStringLiteral("ui/theme")).toString(), QStringLiteral("claro"));
    EXPECT_EQ(store->value(QStringLiteral("install/fresh_start")).toString(), QStringLiteral("0"));
}

TEST_F(TransferDialogTest, AnImportWhoseSettingsCannotBeWrittenStillEndsTheSessionAndSaysSo) {
    Installation source;
    const QString package = files_.filePath(QStringLiteral("Traslado.kvalm"));
    // Exported through the service, without a window, with one preference in it so that the import
    // has something to write.
    source.services.transfer->export_package(package,
                                             {{QStringLiteral("ui/language"), QStringLiteral("en")}});

    testing::IsolatedSettings other_computer;
    // The store's file cannot be written: a folder has its name.
    QDir(other_computer.folder()).mkpath(QStringLiteral("Kestrova/Almacenario.conf"));
    Installation target;
    ScriptedPrompts importing{.file_answer = package};
    TransferDialog dialog(authorize_services(target.services, target.system), target.paths, nullptr,
                          importing.prompts());
    // The import still counts as done, because the data has been replaced even though the
    // preferences could not be saved.
    ASSERT_TRUE(dialog.import_package());
    EXPECT_TRUE(dialog.imported());
    // Stops the test here on a wrong count, since both entries are indexed next. The warning must
    // come before the closing message.
    ASSERT_EQ(importing.said.size(), 2);
    EXPECT_EQ(importing.said[0],
              QStringLiteral("warn: Transferir Almacenario a otro PC | Los datos se han "
                             "importado, pero no se ha podido guardar la configuración del "
                             "paquete."));
    EXPECT_TRUE(
        importing.said[1].startsWith(QStringLiteral("info: Transferir Almacenario a otro PC | Importación")));
}

TEST_F(TransferDialogTest, APackageCannotSetTheInstallerKeysNorUnknownKeysNorBadValues) {
    Installation source;
    const QString package = files_.filePath(QStringLiteral("Manipulado.kvalm"));
    // The manifest and database are those of a usable package, so the import goes through and only
    // the settings are under test. They mix two installer keys, an unknown key, a currency and a
    // retention value that are not accepted, and one valid language.
    ASSERT_TRUE(testing::craft_zip(
        package, {{QStringLiteral("manifest.json"),
                   testing::manifest_of(QStringLiteral("kestrova-almacenario-transfer"))},
                  {QStringLiteral("data/almacenario.db"), {}, 0, source.database.path()},
                  {QStringLiteral("settings.json"),
                   QByteArray("{\"install/fresh_start\": \"1\", \"install/language\": \"pl\", "
                              "\"desconocida/clave\": \"x\", \"general/currency\": \"BTC\", "
                              "\"backup/retention\": 5000, \"ui/language\": \"pl\"}")}}));
    {
        auto store = open_settings();
        store->setValue(QStringLiteral("install/fresh_start"), QStringLiteral("0"));
        // A currency is stored beforehand, so a refused value must leave it as it was, not reset
        // it to a default.
        write_setting(*store, Setting::GeneralCurrency, QStringLiteral("GBP"));
        store->sync();
    }
    Installation target;
    ScriptedPrompts importing{.file_answer = package};
    TransferDialog dialog(authorize_services(target.services, target.system), target.paths, nullptr,
                          importing.prompts());
    ASSERT_TRUE(dialog.import_package());
    auto store = open_settings();
    // Comparing the complete key list also catches additions that single lookups would miss. The
    // currency and installer key were there before, so the language is the only key the package
    // adds. Sorting frees the comparison from the store's own order.
    QStringList keys = store->allKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("general/currency"), QStringLiteral("install/fresh_start"),
                                 QStringLiteral("ui/language")}));
    EXPECT_EQ(store->value(QStringLiteral("install/fresh_start")).toString(), QStringLiteral("0"));
    EXPECT_EQ(store->value(QStringLiteral("general/currency")).toString(), QStringLiteral("GBP"));
    EXPECT_EQ(store->value(QStringLiteral("ui/language")).toString(), QStringLiteral("pl"));
}

TEST_F(TransferDialogTest, Screenshots) {
    const QString folder = qEnvironmentVariable("ALMACENARIO_SCREENSHOT_DIR");
    // Skipped unless a target folder is given, as this test writes pictures and checks nothing.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ALMACENARIO_SCREENSHOT_DIR not set";
    }
    Installation installation;
    TranslationManager* manager = install_translation_manager(*QCoreApplication::instance());
    apply_theme(testing::test_application(), THEME_DARK, false);
    for (const char* code : {"es", "de", "pl"}) {
        manager->set_language(QString::fromLatin1(code), false);
        // Built anew for each language, after the switch, so that its texts and minimum size
        // belong to that language.
        TransferDialog dialog(authorize_services(installation.services, installation.system),
                              installation.paths);
        dialog.show();
        dialog.resize(dialog.minimumSizeHint());
        // Lets the pending resize, layout and paint events run before the window is captured.
        QCoreApplication::processEvents();
        dialog.grab().save(
            QDir(folder).filePath(QStringLiteral("transfer_%1.png").arg(QString::fromLatin1(code))));
    }
    // The application object is shared with the tests that follow, so language and style sheet are
    // put back.
    manager->set_language(QStringLiteral("es"), false);
    testing::test_application().setStyleSheet(QString());
}

}  // namespace
}  // namespace almacenario
