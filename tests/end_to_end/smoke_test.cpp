// Starts the real program headlessly on fresh data folders; never on the user's own.

#include "infrastructure/database/migrations.h"

#include "core_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Called by SetUp before a test runs its first process; later calls return the same object, so one
// instance serves the whole run.
QCoreApplication& application() {
    return almacenario::testing::core_application();
}

struct Outcome {
    // Stays -1 for a run that crashed or was killed, so it cannot be mistaken for the 0 and 1 the
    // tests expect.
    int exit_code = -1;
    // False when the time ran out and also when the program could not be started at all, which is
    // why tests check it before they trust the exit code.
    bool finished = false;
    QString out;
    QString err;
};

// A file that is missing or cannot be opened reads as an empty string, so a check that some text
// is present fails for it without separate error handling.
QString read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Creates the parent folders first, because QFile does not. The ASSERT only leaves this helper,
// not the calling test, though the test is still marked as failed.
void write_file(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Gives each test its own temporary folder and points the program's environment into it. A test
// calls start(), which blocks until the program has ended, and then inspects the Outcome, the
// files under root_ and the database through query(). Several starts within one test share the
// same folders, and some tests rely on that.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        // A fatal failure in SetUp keeps the test body from running, so no program is started with
        // paths that lead nowhere.
        ASSERT_TRUE(folder_.isValid());
        home_ = folder_.filePath(QStringLiteral("home"));
        local_ = folder_.filePath(QStringLiteral("local"));
        config_ = folder_.filePath(QStringLiteral("config"));
        QDir().mkpath(home_);
        QDir().mkpath(config_);
        // Neither local_ nor root_ is created here: a fresh start has to make them itself, and
        // that is part of what is tested.
        root_ = local_ + QStringLiteral("/Kestrova/Almacenario");
    }

    // Leaving out local_app_data selects local_, while passing a null QString sets the variable to
    // an empty text. With with_platform false the program finds no display to draw on.
    Outcome start(const QStringList& arguments, const std::optional<QString>& local_app_data = std::nullopt,
                  bool with_platform = true) {
        // Begins with the inherited environment so that search paths and the like keep working;
        // everything that decides where files go is then replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"KESTROVA_ALMACENARIO_PORTABLE", "KESTROVA_ALMACENARIO_PORTABLE_ROOT"}) {
            // A value set in the developer's own shell would otherwise reach the program and could
            // change the run.
            environment.remove(QString::fromLatin1(name));
        }
        environment.insert(QStringLiteral("HOME"), home_);
        environment.insert(QStringLiteral("LOCALAPPDATA"), local_app_data.value_or(local_));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.filePath(QStringLiteral("xdg-data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_.path());
        if (with_platform) {
            // Qt's offscreen plugin creates windows without a display server, so the tests also
            // run on a machine with no screen.
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // QT_QPA_PLATFORM has to go as well: an inherited "offscreen" would give the program a
            // working platform and the failure would not occur.
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
                environment.remove(QString::fromLatin1(name));
            }
        }
        // In an AddressSanitizer build, leaks reported at exit would change the exit code the
        // tests compare; other builds ignore the variable.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder_.path());
        process.start(QStringLiteral(ALMACENARIO_EXECUTABLE), arguments);
        Outcome outcome;
        // A dialog or message box nobody can answer would keep the program alive.
        outcome.finished = process.waitForFinished(120000);
        // The second wait lets the killed process end, so that its exit status and remaining
        // output are complete when read below.
        if (!outcome.finished) {
            process.kill();
            process.waitForFinished();
        }
        // QProcess defines the exit code only for a normal exit, so a crash is turned into -1.
        outcome.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // One value read from the database with the sqlite3 program.
    QString query(const QString& database, const QString& sql) {
        // A separate program reads the database, so the result does not depend on the code under
        // test, and -readonly keeps the check from altering the file. If sqlite3 fails, the empty
        // output does not match the expected value.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), database, sql});
        EXPECT_TRUE(sqlite.waitForFinished(30000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    }

    // Lies under the folder passed as XDG_CONFIG_HOME, so a test can plant settings before a start
    // and read them afterwards.
    QString settings_file() const { return config_ + QStringLiteral("/Kestrova/Almacenario.conf"); }

    // Deletes the folder and everything in it when the fixture is destroyed; the paths below all
    // lead into it.
    QTemporaryDir folder_;
    QString home_;
    QString local_;
    QString config_;
    QString root_;
};

TEST_F(ProgramTest, SmokeTestOnAFreshFolderCreatesEverythingAndVisitsEveryPage) {
    const Outcome outcome = start({QStringLiteral("--smoke-test")});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err.toStdString();
    // Splitting first demands a line that equals the text exactly; the same words inside a longer
    // line would not count.
    EXPECT_TRUE(outcome.out.split(QLatin1Char('\n')).contains(QStringLiteral("FROZEN SMOKE TEST: OK")))
        << outcome.out.toStdString();

    for (const QString& folder : {QStringLiteral("data"), QStringLiteral("backups"),
                                  QStringLiteral("exports"), QStringLiteral("logs")}) {
        EXPECT_TRUE(QFileInfo(root_ + QLatin1Char('/') + folder).isDir()) << folder.toStdString();
    }
    const QString database = root_ + QStringLiteral("/data/almacenario.db");
    ASSERT_TRUE(QFileInfo::exists(database));
    // Holds as long as migrations are numbered from 1 without gaps: with 12 of them the highest
    // version is 12. Adding the next one needs no change here.
    EXPECT_EQ(query(database, QStringLiteral("SELECT MAX(version) FROM schema_migrations")),
              QString::number(almacenario::builtin_migrations().size()));
    EXPECT_EQ(query(database, QStringLiteral("SELECT username FROM auth_users")), QStringLiteral("admin"));
    EXPECT_EQ(query(database, QStringLiteral("SELECT COUNT(*) FROM auth_roles")), QStringLiteral("4"));

    const QString log = read_file(root_ + QStringLiteral("/logs/almacenario.log"));
    // The version is a literal and has to change together with the program's; the line break shows
    // that nothing follows "iniciado".
    EXPECT_TRUE(log.contains(QStringLiteral(" | INFO | Almacenario 1.2.0 iniciado\n"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("ERROR"))) << log.toStdString();

    // A second start appends to the same log and finds everything in place.
    const Outcome again = start({QStringLiteral("--smoke-test")});
    // Uses the same folders as the first start. Two "iniciado" lines prove the log was not
    // truncated, and a single user proves the administrator was not created twice.
    EXPECT_EQ(again.exit_code, 0) << again.err.toStdString();
    EXPECT_EQ(read_file(root_ + QStringLiteral("/logs/almacenario.log")).count(QStringLiteral("iniciado")),
              2);
    EXPECT_EQ(query(database, QStringLiteral("SELECT COUNT(*) FROM auth_users")), QStringLiteral("1"));
}

TEST_F(ProgramTest, AnEmptyLocalAppDataFallsBackToTheHomeFolder) {
    // QString() fills the optional, so LOCALAPPDATA is present but empty; std::nullopt would have
    // selected local_ and never reached the fallback.
    const Outcome outcome = start({QStringLiteral("--smoke-test")}, QString());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(home_ + QStringLiteral("/.kestrova/almacenario/data/almacenario.db")));
}

TEST_F(ProgramTest, AHeadlessNormalStartAsksNothingGrantsNothingAndEndsQuietly) {
    // Even an installer's first-start request waits for a start with a screen.
    write_file(settings_file(), "[install]\nfresh_start=1\n");
    // The offscreen platform is still set, so a dialog could open; it would then use up the two
    // minutes and fail the check on finished.
    const Outcome outcome = start({});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err.toStdString();
    EXPECT_FALSE(outcome.out.contains(QStringLiteral("FROZEN SMOKE TEST")));
    EXPECT_FALSE(outcome.err.contains(QStringLiteral("No se ha podido iniciar")));

    const QString database = root_ + QStringLiteral("/data/almacenario.db");
    ASSERT_TRUE(QFileInfo::exists(database));  // folders and database come before any dialog
    EXPECT_EQ(query(database, QStringLiteral("SELECT username FROM auth_users")), QStringLiteral("admin"));
    // Nobody logged in.
    EXPECT_EQ(query(database, QStringLiteral("SELECT COUNT(*) FROM auth_audit")), QStringLiteral("0"));
    EXPECT_EQ(
        query(database, QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE last_login_at IS NOT NULL")),
        QStringLiteral("0"));
    EXPECT_TRUE(read_file(settings_file()).contains(QStringLiteral("fresh_start=1")));
}

TEST_F(ProgramTest, FirstStartOptionAsksTheNextStartForTheFirstStartDialog) {
    const Outcome german = start({QStringLiteral("--first-start=German")});
    ASSERT_TRUE(german.finished);
    EXPECT_EQ(german.exit_code, 0) << german.err.toStdString();
    QString settings = read_file(settings_file());
    EXPECT_TRUE(settings.contains(QStringLiteral("fresh_start=1"))) << settings.toStdString();
    // The option was given as "German" but is stored in lower case.
    EXPECT_TRUE(settings.contains(QStringLiteral("language=german"))) << settings.toStdString();

    // The settings still say german from the run above, so finding spanish afterwards proves that
    // an unknown name resets the language instead of leaving it alone.
    const Outcome unknown = start({QStringLiteral("--first-start=klingon")});
    EXPECT_EQ(unknown.exit_code, 0) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Idioma desconocido en --first-start: klingon")))
        << unknown.err.toStdString();
    settings = read_file(settings_file());
    EXPECT_TRUE(settings.contains(QStringLiteral("language=spanish"))) << settings.toStdString();
}

TEST_F(ProgramTest, StartUpFailuresReachStandardErrorAndEndWithStatusOne) {
    struct Case {
        const char* name;
        std::function<void(const QString& local, const QString& root)> prepare;
        bool logs;  // whether logging had started when it failed
    };
    const std::vector<Case> cases = {
        {"data folder blocked by a file",
         [](const QString& local, const QString&) {
             // A file now sits where the parent folder of root_ belongs, so root_ cannot be
             // created.
             write_file(local + QStringLiteral("/Kestrova"), "no es una carpeta");
         },
         false},
        {"database file that is not a database",
         [](const QString&, const QString& root) {
             // The content must not be empty, because SQLite accepts an empty file as a new
             // database; 4096 bytes of x lack its file header.
             write_file(root + QStringLiteral("/data/almacenario.db"), QByteArray(4096, 'x'));
         },
         false},
        {"log folder blocked by a file",
         [](const QString&, const QString& root) {
             write_file(root + QStringLiteral("/logs"), "no es una carpeta");
         },
         false},
    };
    for (const Case& failure : cases) {
        // Three obstacles and two ways to start make six runs, each expected to fail in the same
        // way.
        for (const QStringList& arguments : {QStringList{QStringLiteral("--smoke-test")}, QStringList{}}) {
            SCOPED_TRACE(std::string(failure.name) +
                         (arguments.isEmpty() ? " (normal start)" : " (smoke test)"));
            // Must come before prepare. Otherwise the file named Kestrova left by the first case
            // would also block the paths the second case needs.
            QDir(local_).removeRecursively();
            failure.prepare(local_, root_);
            const Outcome outcome = start(arguments);
            ASSERT_TRUE(outcome.finished) << "the program waited for an answer";
            EXPECT_EQ(outcome.exit_code, 1) << outcome.err.toStdString();
            EXPECT_TRUE(outcome.err.contains(QStringLiteral("No se ha podido iniciar la aplicación.")))
                << outcome.err.toStdString();
            EXPECT_FALSE(outcome.out.contains(QStringLiteral("FROZEN SMOKE TEST: OK")));
            EXPECT_EQ(QFileInfo::exists(root_ + QStringLiteral("/logs/almacenario.log")), failure.logs);
        }
    }
}

TEST_F(ProgramTest, NoDisplayToConnectToEndsWithStatusOneInsteadOfAnAbort) {
    // The nullopt is only there to reach the third parameter. An abort inside Qt would show up as
    // -1, so comparing with 1 tells an orderly end from a crash.
    const Outcome outcome = start({}, std::nullopt, false);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exit_code, 1) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("No se ha podido iniciar la aplicación.")))
        << outcome.err.toStdString();
}

}  // namespace
