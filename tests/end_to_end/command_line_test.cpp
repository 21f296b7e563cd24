// Runs the program's subcommands the way a scheduled task would: no window, the password on
// standard input, the outcome in the exit status and on standard output or error.

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/auth/auth_api.h"
#include "application/auth/auth_service.h"
#include "application/auth/auth_settings.h"
#include "application/auth/password_hasher.h"
#include "application/catalog/catalog_api.h"
#include "infrastructure/database/database.h"

#include "core_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// SetUp() calls this first, so that the application object exists before the services and QProcess
// are used.
QCoreApplication& application() {
    return almacenario::testing::core_application();
}

// -1 also stands for a crash, so a crashed program can never satisfy a test that expects status 0
// or 1.
struct Outcome {
    int exit_code = -1;
    QString out;
    QString err;
};

// Prepares a data folder in this process and then runs the real executable against it, so the two
// meet only through the files, the environment and the standard streams.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        ASSERT_TRUE(folder_.isValid());
        local_ = folder_.filePath(QStringLiteral("local"));
        // Must be the folder the program derives by itself from the LOCALAPPDATA value that run()
        // sets; otherwise it would open another database and not find these accounts.
        paths_ = app_paths_for_root(local_ + QStringLiteral("/Kestrova/Almacenario"));
        paths_.ensure();
        // The accounts a script would use, prepared through the program's own services.
        auto database = initialize_database(paths_.database);
        // The database and the services are local to SetUp(), so this process lets go of them
        // before a child process opens the same file.
        ApplicationServices services = build_services(
            database, paths_, AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
        const AuthSession system = services.auth->system_session(SystemSessionPurpose::SmokeTest);
        for (const Role& role : services.auth->list_roles(system)) {
            // gestora may back up, restore, import and export, while lectora is the account the
            // tests use for refusals.
            if (role.name == QStringLiteral("Gestor") || role.name == QStringLiteral("Consulta")) {
                const QString username = role.name == QStringLiteral("Gestor") ? QStringLiteral("gestora")
                                                                               : QStringLiteral("lectora");
                services.auth->create_user(system, {.username = username,
                                                    .display_name = username,
                                                    .password = QStringLiteral("clave-segura-1"),
                                                    .role_ids = {role.id}});
            }
        }
        services.catalog->create_unit({.name = QStringLiteral("Caja")});
    }

    // Runs the program once to its end and collects its status and output. The default input is
    // the password line both accounts share.
    Outcome run(const QStringList& arguments, const QByteArray& standard_input = "clave-segura-1\n") {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child starts from a copy of this environment, so portable settings inherited from
        // the machine running the tests have to be taken out.
        environment.remove(QStringLiteral("KESTROVA_ALMACENARIO_PORTABLE"));
        environment.remove(QStringLiteral("KESTROVA_ALMACENARIO_PORTABLE_ROOT"));
        environment.insert(QStringLiteral("LOCALAPPDATA"), local_);
        environment.insert(QStringLiteral("HOME"), folder_.filePath(QStringLiteral("home")));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // no window system is needed at all
        QProcess process;
        process.setProcessEnvironment(environment);
        // ALMACENARIO_EXECUTABLE has to be a string literal defined by the build, since
        // QStringLiteral accepts nothing else.
        process.start(QStringLiteral(ALMACENARIO_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        process.write(standard_input);
        // Closing the channel signals end of input, so a program that reads further does not wait
        // until the timeout.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        // exitCode() means something only after a normal exit. The output is trimmed so that tests
        // can compare whole messages without the final line break.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(process.readAllStandardError()).trimmed()};
    }

    QString file(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
    QString local_;
    AppPaths paths_;
};

TEST_F(CommandLineTest, BackupVerifyRestoreAndExportsRunWithoutAWindow) {
    // The verify and restore steps below use this same file, so their order matters.
    const QString backup = file(QStringLiteral("nocturna.db"));
    Outcome created =
        run({QStringLiteral("backup"), backup, QStringLiteral("--user"), QStringLiteral("gestora")});
    EXPECT_EQ(created.exit_code, 0) << created.err.toStdString();
    EXPECT_EQ(created.out, QStringLiteral("Copia de seguridad creada: ") + QDir::toNativeSeparators(backup));
    EXPECT_TRUE(QFileInfo(backup).isFile());

    // Uses the --user=NAME spelling, where the backup above passes the name as a separate
    // argument. Verifying is open to lectora, although she may not create a backup.
    Outcome verified = run({QStringLiteral("verify"), backup, QStringLiteral("--user=lectora")});
    EXPECT_EQ(verified.exit_code, 0) << verified.err.toStdString();

    Outcome restored =
        run({QStringLiteral("restore"), backup, QStringLiteral("--user"), QStringLiteral("gestora")});
    EXPECT_EQ(restored.exit_code, 0) << restored.err.toStdString();
    // Restoring first saves the current database, and the message names that copy.
    EXPECT_TRUE(restored.out.contains(QStringLiteral("antes_de_restaurar_")));

    for (const QString& command : {QStringLiteral("export-xlsx"), QStringLiteral("export-csv")}) {
        // The .out ending is there to be replaced: export-xlsx.out has to arrive as
        // export-xlsx.xlsx.
        const QString target = file(command + QStringLiteral(".out"));
        Outcome exported = run({command, target, QStringLiteral("--user"), QStringLiteral("gestora")});
        EXPECT_EQ(exported.exit_code, 0) << exported.err.toStdString();
        EXPECT_TRUE(exported.out.startsWith(QStringLiteral("Exportación completada: ")));
    }
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("export-xlsx.xlsx"))).isFile());
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("export-csv.csv"))).isFile());

    QFile source(file(QStringLiteral("alta.csv")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // The literal is split after \xb3 because a hexadecimal escape takes in every following hex
    // digit, and the d of the next letters is one.
    source.write(
        "C\xc3\xb3"
        "digo;Material;Stock\nN-1;Nuevo;4\n");
    // Closing flushes the text, which the child process could otherwise find missing.
    source.close();
    Outcome dry = run({QStringLiteral("import"), source.fileName(), QStringLiteral("--dry-run"),
                       QStringLiteral("--user=gestora")});
    EXPECT_EQ(dry.exit_code, 0) << dry.err.toStdString();
    // The dry run only counts. The real import that follows still reports the article as new, so
    // nothing was stored here.
    EXPECT_EQ(dry.out, QStringLiteral("Archivo sin incidencias: 1 artículos listos para importar."));
    Outcome imported = run({QStringLiteral("import"), source.fileName(), QStringLiteral("--user=gestora")});
    // One new article with a stock of 4 counts both as one creation and as one stock adjustment.
    EXPECT_EQ(imported.exit_code, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.startsWith(QStringLiteral(
        "Importación completada. Nuevos: 1 · Actualizados: 0 · Ajustes de stock: 1 · Copia previa: ")));
    // The same file that has just been accepted, so only the user's rights can explain the
    // refusal.
    Outcome refused = run({QStringLiteral("import"), source.fileName(), QStringLiteral("--user=lectora")});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, QStringLiteral("No tienes permisos para realizar esta acción."));
}

TEST_F(CommandLineTest, RefusalsEndWithStatusOneAndASpanishMessage) {
    const QString backup = file(QStringLiteral("copia.db"));
    // Each row changes one thing in an otherwise valid call. The row with --password sends no
    // input and gets the usage text, since the password is not accepted as an argument.
    const struct {
        const char* name;
        QStringList arguments;
        QByteArray input;
        QString error;
    } cases[] = {
        {"wrong password",
         {QStringLiteral("backup"), backup, QStringLiteral("--user"), QStringLiteral("gestora")},
         "otra-clave\n",
         QStringLiteral("Usuario o contraseña incorrectos.")},
        {"no right to back up",
         {QStringLiteral("backup"), backup, QStringLiteral("--user"), QStringLiteral("lectora")},
         "clave-segura-1\n",
         QStringLiteral("No tienes permisos para realizar esta acción.")},
        {"no user",
         {QStringLiteral("backup"), backup},
         "clave-segura-1\n",
         QStringLiteral("Uso: almacenario backup DESTINO --user USUARIO")},
        {"password as an argument",
         {QStringLiteral("backup"), backup, QStringLiteral("--user"), QStringLiteral("gestora"),
          QStringLiteral("--password"), QStringLiteral("clave-segura-1")},
         "",
         QStringLiteral("Uso: almacenario backup DESTINO --user USUARIO")},
        {"missing file",
         {QStringLiteral("verify"), file(QStringLiteral("nada.db")), QStringLiteral("--user=gestora")},
         "clave-segura-1\n",
         QStringLiteral("El archivo de copia de seguridad no existe.")},
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments, c.input);
        EXPECT_EQ(outcome.exit_code, 1) << c.name;
        EXPECT_EQ(outcome.err, c.error) << c.name;
        // Errors go to standard error alone, so a script that captures standard output receives
        // nothing from a refused command.
        EXPECT_TRUE(outcome.out.isEmpty()) << c.name;
    }
    // Four of the rows name this file as their destination, and none of them may have created it.
    EXPECT_FALSE(QFileInfo::exists(backup));
}

}  // namespace
}  // namespace almacenario

namespace almacenario {
namespace {

// Reports and label sheets from a script: files a person can open, checked by programs we did not write.
TEST_F(CommandLineTest, ReportsAndLabelSheetsAreWrittenWithoutAWindow) {
    // Asked for as .txt on purpose: the report is expected under movimientos.csv.
    const QString csv = file(QStringLiteral("movimientos.txt"));
    Outcome report = run({QStringLiteral("report"), QStringLiteral("inventory"), QStringLiteral("--csv"), csv,
                          QStringLiteral("--user=lectora")});
    EXPECT_EQ(report.exit_code, 1);  // writing a report file needs the export right
    EXPECT_EQ(report.err, QStringLiteral("No tienes permisos para realizar esta acción."));

    report = run({QStringLiteral("report"), QStringLiteral("movements"), QStringLiteral("--csv"), csv,
                  QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--user=gestora")});
    EXPECT_EQ(report.exit_code, 0) << report.err.toStdString();
    EXPECT_EQ(report.out, QStringLiteral("Informe exportado: ") +
                              QDir::toNativeSeparators(file(QStringLiteral("movimientos.csv"))));
    QFile written(file(QStringLiteral("movimientos.csv")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file has to begin with the UTF-8 byte order mark, followed directly by the column
    // headings. The literal is split after \xB3 for the same reason as in the import test.
    EXPECT_TRUE(
        written.readAll().startsWith("\xEF\xBB\xBF"
                                     "Fecha;C\xC3\xB3"
                                     "digo;"));

    // The date is well formed but does not exist: February 2024 has 29 days. It must be refused
    // and not moved on to March.
    const Outcome wrong =
        run({QStringLiteral("report"), QStringLiteral("movements"), QStringLiteral("--csv"), csv,
             QStringLiteral("--from"), QStringLiteral("2024-02-30"), QStringLiteral("--user=gestora")});
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(wrong.err, QStringLiteral("La fecha inicial no es válida."));

    {
        // The inner block releases the database before the next child process opens it. The
        // location is created directly through the services, without a login.
        auto database = initialize_database(paths_.database);
        build_services(database, paths_)
            .catalog->create_location(
                {.code = QStringLiteral("EST-1"), .name = QStringLiteral("Estante Ñandú")});
    }
    const QString pdf = file(QStringLiteral("ubicaciones.pdf"));
    const Outcome labels =
        run({QStringLiteral("labels"), QStringLiteral("locations"), QStringLiteral("--pdf"), pdf,
             QStringLiteral("--codes"), QStringLiteral("EST-1"), QStringLiteral("--user=gestora")});
    EXPECT_EQ(labels.exit_code, 0) << labels.err.toStdString();
    EXPECT_EQ(labels.out, QStringLiteral("Etiquetas generadas: ") + QDir::toNativeSeparators(pdf));
    QProcess text;
    // The dash makes pdftotext write the text to standard output instead of to a file.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Where pdftotext is not installed the wait returns false and the text check is skipped; the
    // exit status and message above are still verified.
    if (text.waitForFinished(30000)) {
        EXPECT_TRUE(
            QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Estante Ñandú")));
    }
    // Everything but the subject is valid here, so the usage text is the answer to the unknown
    // word shelves.
    const Outcome usage = run({QStringLiteral("labels"), QStringLiteral("shelves"), QStringLiteral("--pdf"),
                               pdf, QStringLiteral("--user=gestora")});
    EXPECT_EQ(usage.exit_code, 1);
    EXPECT_TRUE(usage.err.startsWith(QStringLiteral("Uso: almacenario labels"))) << usage.err.toStdString();
}

}  // namespace
}  // namespace almacenario
