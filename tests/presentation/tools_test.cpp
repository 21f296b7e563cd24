/*
 * Exercises settings, automatic backups, diagnostics and the support ZIP against a temporary data
 * folder and an isolated settings store. A test seeds the store, runs a dialog, controller or free
 * function, then reads the result back through a newly opened store, the folder on disk or the
 * unpacked archive. A fake maintenance service takes the place of the database copy: it logs the
 * requested destinations and fails on demand, so timing and error handling can be tested without a
 * database. The ZIP checks need the unzip and zipinfo programs on the path.
 */
#include "presentation/tools/about_dialog.h"
#include "presentation/tools/auto_backup_controller.h"
#include "presentation/tools/diagnostics.h"
#include "presentation/tools/diagnostics_dialog.h"
#include "presentation/tools/settings_dialog.h"
#include "shell_test_support.h"

#include "app/build_services.h"
#include "app/logging.h"
#include "app/settings.h"
#include "application/auth/auth_settings.h"
#include "application/maintenance/maintenance_api.h"
#include "infrastructure/files/zip_archive_writer.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/theme/theme.h"
#include "support/maintenance_stub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// The explicit length keeps the terminating NUL as the 16th byte. Built from the literal alone,
// the array would end after the 15 visible characters and would not be a full SQLite header.
const QByteArray SQLITE_HEADER("SQLite format 3\0", 16);

// A failed open ends this helper and marks the test as failed, but the calling test carries on
// with its next line. Without a valid time the file keeps the moment it was written.
void write_file(const QString& path, const QByteArray& content, const QDateTime& modified = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.flush();  // written data would otherwise move the time set below
    if (modified.isValid()) {
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
}

// Writes a file that looks like a database copy, or fails with the given text.
class FakeMaintenance final : public almacenario::testing::MaintenanceStub {
public:
    // The destination is logged and progress reported before the failure check, so a refused
    // attempt still counts in the list and leaves no file. The destination is dereferenced past
    // that check, so a successful call must name one.
    QString create_backup(const std::optional<QString>& destination,
                          const ProgressCallback& progress) override {
        destinations << destination.value_or(QString());
        report_progress(progress, {QStringLiteral("Copiando"), 1, 2});
        if (!failure.isEmpty()) {
            throw std::runtime_error(failure.toStdString());
        }
        // The header followed by 100 filler bytes gives a 116-byte file, which passes for a
        // database by its first bytes but cannot be opened as one.
        write_file(*destination, SQLITE_HEADER + QByteArray(100, 'x'));
        return *destination;
    }

    // One entry per call in call order, failed calls included; a call without a destination adds
    // an empty string.
    QStringList destinations;
    // While empty, copies succeed. A test may set or clear it between calls to make the same
    // service fail and recover.
    QString failure;
};

// Member order matters: the isolation object is built before the settings are opened, and is
// destroyed after them, so the store is open only while isolation is in place.
class ToolsTest : public ::testing::Test {
protected:
    // The application object is requested first because widgets need one. The paths all hang from
    // the temporary root, so backups and logs written by a test vanish with it.
    void SetUp() override {
        testing::test_application();
        paths_ = app_paths_for_root(root_.path());
        paths_.ensure();
    }
    // Used for seeding values. Checks mostly open a second store instead, to see what was written
    // rather than what this object holds.
    QSettings& store() { return *settings_; }

    testing::IsolatedSettings isolated_;
    std::unique_ptr<QSettings> settings_ = open_settings();
    QTemporaryDir root_;
    AppPaths paths_;
};

// ---- settings ----

TEST_F(ToolsTest, SettingsDialogShowsInvalidStoredValuesAsTheirDefaultAndSavesEveryRow) {
    // Four of the five values are invalid and must fall back: "xx" to es, "hourly" to daily, "500"
    // to 10 and "abc" to 21. The retention case shows that an excessive number returns to the
    // default rather than being clamped to a maximum. The valid "qr" must survive, which proves
    // the fallback works per row.
    store().setValue(QStringLiteral("ui/language"), QStringLiteral("xx"));
    store().setValue(QStringLiteral("backup/frequency"), QStringLiteral("hourly"));
    store().setValue(QStringLiteral("backup/retention"), QStringLiteral("500"));
    store().setValue(QStringLiteral("general/default_vat"), QStringLiteral("abc"));
    store().setValue(QStringLiteral("labels/mode"), QStringLiteral("qr"));
    store().sync();

    SettingsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configuración"));
    EXPECT_GE(dialog.minimumWidth(), 560);
    EXPECT_EQ(dialog.language()->currentData(), QStringLiteral("es"));
    // The controller reads the same normalised value: both treat an unknown frequency as daily.
    EXPECT_EQ(dialog.backup_frequency()->currentData(), QStringLiteral("daily"));
    EXPECT_EQ(read_setting(store(), Setting::BackupFrequency), QStringLiteral("daily"));
    EXPECT_EQ(dialog.backup_retention()->value(), 10);
    EXPECT_DOUBLE_EQ(dialog.default_vat()->value(), 21.0);
    EXPECT_EQ(dialog.label_mode()->currentData(), QStringLiteral("qr"));
    // An index past the end would give a null icon as well, so this also requires at least five
    // languages in the list.
    EXPECT_FALSE(dialog.language()->itemIcon(4).isNull()) << "each language shows its flag";

    // Entries are looked up by their stored code, not by the visible text, so the test does not
    // depend on wording or order. A code missing from a list gives index -1 and clears the
    // selection, which the comparison after saving would catch.
    dialog.language()->setCurrentIndex(dialog.language()->findData(QStringLiteral("de")));
    dialog.theme()->setCurrentIndex(dialog.theme()->findData(QStringLiteral("claro")));
    dialog.currency()->setCurrentIndex(dialog.currency()->findData(QStringLiteral("GBP")));
    dialog.decimals()->setValue(3);
    dialog.default_vat()->setValue(10.5);
    dialog.backup_frequency()->setCurrentIndex(dialog.backup_frequency()->findData(QStringLiteral("off")));
    dialog.backup_retention()->setValue(4);
    dialog.label_size()->setCurrentIndex(dialog.label_size()->findData(QStringLiteral("large")));
    dialog.label_mode()->setCurrentIndex(dialog.label_mode()->findData(QStringLiteral("barcode")));
    dialog.check_updates()->setChecked(true);
    // The click runs the save handler synchronously, so the result and the stored values can be
    // checked right away.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    auto reread = open_settings();
    // The expected types are part of the check: VAT is stored as text with two decimals, so 10.5
    // becomes "10.50", while decimals and retention read back as integers and the update check as
    // a boolean.
    const std::pair<Setting, QVariant> expected[] = {
        {Setting::UiLanguage, QStringLiteral("de")},
        {Setting::UiTheme, QStringLiteral("claro")},
        {Setting::GeneralCurrency, QStringLiteral("GBP")},
        {Setting::GeneralDecimals, 3},
        {Setting::GeneralDefaultVat, QStringLiteral("10.50")},
        {Setting::BackupFrequency, QStringLiteral("off")},
        {Setting::BackupRetention, 4},
        {Setting::LabelsSize, QStringLiteral("large")},
        {Setting::LabelsMode, QStringLiteral("barcode")},
        {Setting::UpdatesCheckOnStart, true},
    };
    for (const auto& [setting, value] : expected) {
        EXPECT_EQ(read_setting(*reread, setting), value) << qPrintable(setting_key(setting));
    }
    // A second dialog closes the circle: what was saved must also load into the widgets.
    SettingsDialog again;
    EXPECT_EQ(again.currency()->currentData(), QStringLiteral("GBP"));
    EXPECT_TRUE(again.check_updates()->isChecked());
}

// Looks for the key itself rather than its value, because reading an absent setting yields a
// default and could hide the difference between nothing written and a default written.
TEST_F(ToolsTest, CancellingTheSettingsDialogWritesNothing) {
    SettingsDialog dialog;
    dialog.decimals()->setValue(4);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(open_settings()->contains(QStringLiteral("general/decimals")));
}

// ---- automatic backups ----

TEST(AutoBackupDue, FollowsTheFrequencyAndTheLastTime) {
    // A fixed moment keeps the boundary cases exact; the function under test receives it as an
    // argument.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-10T12:00:00"), Qt::ISODate);
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODate); };
    constexpr qint64 day = 86400;
    // The limits are inclusive: a daily copy is not due after 86340 seconds but is at 86400, and a
    // weekly one waits for the full seven days. "off" wins over everything, even an empty last
    // time. An empty, unreadable or future last time counts as due, since otherwise a bad value
    // could block backups indefinitely.
    struct Case {
        const char* frequency;
        QString last;
        bool due;
    } cases[] = {
        {"off", QString(), false},
        {"off", ago(30 * day), false},
        {"daily", QString(), true},
        {"daily", ago(day - 60), false},
        {"daily", ago(day), true},
        {"weekly", ago(6 * day), false},
        {"weekly", ago(7 * day), true},
        {"daily", QStringLiteral("ayer por la tarde"), true},
        {"daily", now.addDays(3).toString(Qt::ISODate), true},  // a clock put back
        {"weekly", now.addSecs(60).toString(Qt::ISODate), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(auto_backup_due(QString::fromLatin1(c.frequency), c.last, now), c.due)
            << c.frequency << " last " << qPrintable(c.last);
    }
}

// A file must have both the automatic name with its timestamp and a SQLite header before retention
// may touch it. The decoys each miss at least one of these, and being the oldest they would be the
// first to go if age alone decided.
TEST(AutoBackupRetention, DeletesOnlyTheOldestCopiesTheProgramMade) {
    QTemporaryDir folder;
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    // Name and modification time are given the same day, so the expected order holds whichever of
    // the two is used for sorting.
    for (int day = 0; day < 5; ++day) {
        write_file(folder.filePath(auto_backup_file_name(base.addDays(day))), SQLITE_HEADER + "data",
                   base.addDays(day));
    }
    // A manual backup, a file with the automatic name that is no database, and a database with another
    // name, all older than every automatic copy.
    write_file(folder.filePath(QStringLiteral("almacenario_backup.db")), SQLITE_HEADER, base.addDays(-5));
    write_file(folder.filePath(QStringLiteral("auto_20200101_000000.db")), "my own notes", base.addDays(-5));
    write_file(folder.filePath(QStringLiteral("auto_copia.db")), SQLITE_HEADER, base.addDays(-5));

    // With a limit of 3, the copies of days 4, 3 and 2 stay. The returned list runs from newer to
    // older, so day 1 comes before day 0.
    const QStringList deleted = trim_automatic_backups(folder.path(), 3);
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_EQ(QFileInfo(deleted[0]).fileName(), auto_backup_file_name(base.addDays(1)));
    EXPECT_EQ(QFileInfo(deleted[1]).fileName(), auto_backup_file_name(base));
    const QStringList left = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    // Eight files were written, five automatic and three decoys; two deletions leave six.
    EXPECT_EQ(left.size(), 6);
    for (const char* kept : {"almacenario_backup.db", "auto_20200101_000000.db", "auto_copia.db"}) {
        EXPECT_TRUE(left.contains(QString::fromLatin1(kept))) << kept;
    }
    // Year first and zero-padded fields make the alphabetical order of these names the
    // chronological one.
    EXPECT_EQ(
        auto_backup_file_name(QDateTime::fromString(QStringLiteral("2025-01-31T08:45:00"), Qt::ISODate)),
        QStringLiteral("auto_20250131_084500.db"));
}

// Walks one controller through first copy, waiting, failure, retry, trimming and switching off.
// The steps build on each other: each one relies on the last time left by the steps before it.
TEST_F(ToolsTest, ControllerMakesADueBackupOnceAndRecordsFailuresWithoutMovingTheLastTime) {
    auto maintenance = std::make_shared<FakeMaintenance>();
    QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-10T12:00:00"), Qt::ISODate);
    QObject owner;
    // The clock lambda captures the variable by reference, so assigning to it moves the
    // controller's time without waiting.
    AutoBackupController controller(paths_, maintenance, &owner, [&] { return now; });
    QStringList failures;
    QObject::connect(&controller, &AutoBackupController::backup_failed,
                     [&](const QDateTime&, const QString& error) { failures << error; });
    write_setting(store(), Setting::BackupRetention, 2);
    store().sync();

    using Outcome = AutoBackupController::Outcome;
    // No last time is stored yet, so the first check is due at once. The file name and the
    // recorded time both come from the injected clock, and an hour later the daily limit is not
    // reached.
    EXPECT_EQ(controller.run_if_due(), Outcome::Made);
    EXPECT_EQ(maintenance->destinations.value(0), QDir(paths_.backups).filePath("auto_20250310_120000.db"));
    EXPECT_EQ(read_setting(*open_settings(), Setting::BackupLastAuto), QStringLiteral("2025-03-10T12:00:00"));
    now = now.addSecs(3600);
    EXPECT_EQ(controller.run_if_due(), Outcome::NotDue);

    // The clock now stands at 13:00 on 11 March, 25 hours after the last copy, so the copy is due
    // and the fake's error reaches the result, the signal and the store.
    now = now.addDays(1);
    maintenance->failure = QStringLiteral("disco lleno");
    EXPECT_EQ(controller.run_if_due(), Outcome::Failed);
    EXPECT_EQ(failures, QStringList{QStringLiteral("disco lleno")});
    // The failure goes into its own two settings and the last successful time stays at 10 March.
    // Moving it would make the next check report that nothing is due and skip a day.
    auto reread = open_settings();
    EXPECT_EQ(read_setting(*reread, Setting::BackupLastAuto), QStringLiteral("2025-03-10T12:00:00"));
    EXPECT_EQ(read_setting(*reread, Setting::BackupLastFailure), QStringLiteral("disco lleno"));
    EXPECT_EQ(read_setting(*reread, Setting::BackupLastFailureAt), QStringLiteral("2025-03-11T13:00:00"));
    QFile log(log_file_path(paths_));
    if (log.open(QIODevice::ReadOnly)) {  // only when logging is configured for this root
        EXPECT_TRUE(log.readAll().contains("Copia automática fallida: disco lleno"));
    }

    // The next check tries again; retention keeps the two newest copies the program made.
    maintenance->failure.clear();
    EXPECT_EQ(controller.run_if_due(), Outcome::Made);
    // The retry set the last time to 13:00 on 11 March, so one day more is exactly the inclusive
    // limit. That makes three copies in total, and a retention of 2 removes the one of 10 March.
    now = now.addDays(1);
    EXPECT_EQ(controller.run_if_due(), Outcome::Made);
    EXPECT_EQ(
        QDir(paths_.backups).entryList({QStringLiteral("auto_*.db")}, QDir::Files),
        (QStringList{QStringLiteral("auto_20250311_130000.db"), QStringLiteral("auto_20250312_130000.db")}));

    // Thirty days without a copy would be overdue under daily or weekly, so the result can come
    // only from the frequency, which the controller reads again on this check.
    write_setting(store(), Setting::BackupFrequency, QStringLiteral("off"));
    store().sync();
    now = now.addDays(30);
    EXPECT_EQ(controller.run_if_due(), Outcome::NotDue);
}

// A check made while a modal window is up must put the copy off, not count it as done: once the
// window is hidden the same check makes it, and the single destination shows that the busy one
// never reached the service.
TEST_F(ToolsTest, ControllerWaitsWhileAModalWindowRuns) {
    auto maintenance = std::make_shared<FakeMaintenance>();
    QObject owner;
    AutoBackupController controller(paths_, maintenance, &owner);
    QDialog restore_in_progress;
    // Showing a modal dialog this way returns at once, unlike exec(), so the test can go on while
    // the dialog is the active modal window.
    restore_in_progress.setModal(true);
    restore_in_progress.show();
    EXPECT_EQ(controller.run_if_due(), AutoBackupController::Outcome::Busy);
    restore_in_progress.hide();
    EXPECT_EQ(controller.run_if_due(), AutoBackupController::Outcome::Made);
    EXPECT_EQ(maintenance->destinations.size(), 1);
}

// ---- diagnostics ----

QStringList diag_folders() {
    // The system temporary folder is shared with other programs and runs, so callers compare this
    // list before and after instead of expecting it to be empty.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("almacenario_diag_*")}, QDir::Dirs);
}

TEST_F(ToolsTest, TestBackupRunsWhenAskedAndLeavesNoFolderBehindEvenWhenItFails) {
    testing::TempDatabase database;
    const AppPaths paths = app_paths_for_root(database.folder());
    // The lowest permitted iteration count keeps password hashing from slowing the test.
    ApplicationServices services = build_services(
        database.shared(), paths, AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
    const QStringList before = diag_folders();
    EXPECT_EQ(test_backup_line(*services.maintenance), QStringLiteral("Backup SQLite de prueba: OK"));
    EXPECT_EQ(diag_folders(), before);

    FakeMaintenance refused;
    refused.failure = QStringLiteral("No tienes permisos para realizar esta acción.");
    // The exception text is appended to the line rather than thrown on, so the rest of a report
    // can still be shown.
    EXPECT_EQ(test_backup_line(refused),
              QStringLiteral("Backup SQLite de prueba: ERROR No tienes permisos para realizar esta acción."));
    ASSERT_EQ(refused.destinations.size(), 1);
    EXPECT_EQ(QFileInfo(refused.destinations[0]).fileName(), QStringLiteral("probe.db"));
    // The fake threw before writing, so the folder had been created for the probe and must be
    // removed on the error path too.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(refused.destinations[0]).path()));

    auto counted = std::make_shared<FakeMaintenance>();
    DiagnosticsDialog dialog(paths, counted);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Diagnóstico"));
    EXPECT_TRUE(counted->destinations.isEmpty()) << "opening the window copies nothing";
    // Index 9 is the report line reserved for the trial copy. It holds the not-run text until the
    // refresh button asks for a copy.
    EXPECT_EQ(dialog.report().split('\n').value(9), TEST_BACKUP_NOT_RUN);
    dialog.refresh_button()->click();
    EXPECT_EQ(counted->destinations.size(), 1);
    EXPECT_EQ(dialog.report().split('\n').value(9), QStringLiteral("Backup SQLite de prueba: OK"));
}

TEST_F(ToolsTest, ReportListsTheInstallationAndTheLastAutomaticBackups) {
    write_setting(store(), Setting::BackupLastAuto, QStringLiteral("2025-03-10T12:00:00"));
    write_setting(store(), Setting::BackupLastFailureAt, QStringLiteral("2025-03-11T13:00:00"));
    write_setting(store(), Setting::BackupLastFailure, QStringLiteral("disco lleno"));
    const QStringList lines = diagnostic_report(paths_, store(), TEST_BACKUP_NOT_RUN).split('\n');
    // Nine installation lines, then the trial copy at index 9, the last automatic copy at 10 and
    // its last failure at 11. The later checks use these positions, so a line added to the report
    // shifts them.
    ASSERT_EQ(lines.size(), 12);
    const char* starts[] = {
        "Almacenario: ",   "Sistema: ",       "Arquitectura: ",  "Ejecutable congelado: False",
        "Modo portable: ", "Ruta de datos: ", "Base de datos: ", "Base existente: False",
        "Espacio libre: "};
    for (int index = 0; index < 9; ++index) {
        EXPECT_TRUE(lines[index].startsWith(QString::fromUtf8(starts[index]))) << qPrintable(lines[index]);
    }
    EXPECT_EQ(lines[5], QStringLiteral("Ruta de datos: ") + QDir::toNativeSeparators(paths_.root));
    EXPECT_TRUE(lines[8].endsWith(QStringLiteral(" MB"))) << qPrintable(lines[8]);
    bool whole = false;
    // Split at spaces, the third piece of "Espacio libre: N MB" is the number. Parsing it as an
    // integer rejects decimals and digit grouping.
    lines[8].section(' ', 2, 2).toLongLong(&whole);
    EXPECT_TRUE(whole) << qPrintable(lines[8]);
    // Stored times are ISO text; the report shows them day first.
    EXPECT_EQ(lines[10], QStringLiteral("Última copia automática: 10/03/2025 12:00:00"));
    EXPECT_EQ(lines[11],
              QStringLiteral("Último fallo de copia automática: 11/03/2025 13:00:00 · disco lleno"));
}

// Reads a ZIP back with Info-ZIP's unzip.
QByteArray unzipped(const QString& archive, const QString& entry) {
    // The -p option sends the bare entry content to standard output, so bytes can be compared
    // exactly. If the program is not installed the output is empty and the comparison in the test
    // fails.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

QStringList zip_entries(const QString& archive) {
    QProcess zipinfo;
    // The -1 option prints one name per line in archive order, which lets tests check the order of
    // entries too.
    zipinfo.start(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive});
    zipinfo.waitForFinished();
    return QString::fromUtf8(zipinfo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST_F(ToolsTest, SupportZipHoldsReportSettingsAndLogsButNoSecretsNorDatabase) {
    // The three keys mix upper and lower case and sit in different groups, so the filter has to
    // find words such as token, password and secret anywhere in a key, whatever the case.
    store().setValue(QStringLiteral("auth/API_Token"), QStringLiteral("t0k3n"));
    store().setValue(QStringLiteral("mail/Password"), QStringLiteral("hunter2"));
    store().setValue(QStringLiteral("cloud/secretKey"), QStringLiteral("s"));
    write_setting(store(), Setting::GeneralCurrency, QStringLiteral("GBP"));
    store().setValue(QStringLiteral("labels/título"), QStringLiteral("Almacén"));
    store().sync();
    auto maintenance = std::make_shared<FakeMaintenance>();
    DiagnosticsDialog dialog(paths_, maintenance, nullptr, std::make_shared<ZipArchiveWriter>());
    QTemporaryDir out;

    // Without a logs folder: only the two text entries.
    const QString first = dialog.write_support_zip(out.filePath(QStringLiteral("soporte")));
    EXPECT_EQ(first, out.filePath(QStringLiteral("soporte.zip")));
    EXPECT_EQ(zip_entries(first),
              (QStringList{QStringLiteral("diagnostico.txt"), QStringLiteral("configuracion.json")}));

    // The current log and its rotated ".1" belong in the archive. The other two are decoys: one
    // begins with the log's name but is a database, the other is an unrelated text file.
    QDir(paths_.root).mkpath(QStringLiteral("logs"));
    write_file(log_file_path(paths_), "2025-03-10 INFO inicio\n");
    write_file(log_file_path(paths_) + QStringLiteral(".1"), "2025-03-09 INFO antes\n");
    write_file(QDir(log_folder(paths_)).filePath(QStringLiteral("almacenario.log.db")), SQLITE_HEADER);
    write_file(QDir(log_folder(paths_)).filePath(QStringLiteral("notas.txt")), "no");

    // Replaces the file chooser, which would otherwise block the test, and checks what the user
    // would be offered. The answer ends in upper-case ".ZIP", which must be accepted as it is,
    // with no second extension.
    dialog.set_save_file_prompt(
        [&](QWidget*, const QString& title, const QString& start, const QString& filter) {
            EXPECT_EQ(title, QStringLiteral("Guardar diagnóstico"));
            EXPECT_EQ(start, QDir(paths_.exports).filePath(QStringLiteral("Almacenario_Diagnostico.zip")));
            EXPECT_EQ(filter, QStringLiteral("ZIP (*.zip)"));
            return out.filePath(QStringLiteral("soporte.ZIP"));
        });
    // Set up beforehand because the message box runs its own event loop inside the next call,
    // which would not return until something closes it.
    testing::when_modal<QMessageBox>([](QMessageBox* box) { box->accept(); });
    EXPECT_TRUE(dialog.generate_support_zip());
    const QString archive = out.filePath(QStringLiteral("soporte.ZIP"));
    EXPECT_EQ(
        zip_entries(archive),
        (QStringList{QStringLiteral("diagnostico.txt"), QStringLiteral("configuracion.json"),
                     QStringLiteral("logs/almacenario.log"), QStringLiteral("logs/almacenario.log.1")}));
    EXPECT_EQ(QString::fromUtf8(unzipped(archive, QStringLiteral("diagnostico.txt"))), dialog.report());
    EXPECT_EQ(unzipped(archive, QStringLiteral("logs/almacenario.log.1")), "2025-03-09 INFO antes\n");

    const QByteArray json = unzipped(archive, QStringLiteral("configuracion.json"));
    const QJsonObject settings = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(settings.value(QStringLiteral("general/currency")).toString(), QStringLiteral("GBP"));
    EXPECT_EQ(settings.value(QStringLiteral("labels/título")).toString(), QStringLiteral("Almacén"));
    for (const char* secret : {"auth/API_Token", "mail/Password", "cloud/secretKey"}) {
        EXPECT_FALSE(settings.contains(QString::fromLatin1(secret))) << secret;
    }
    EXPECT_TRUE(json.contains("Almac\xc3\xa9n")) << "non-ASCII kept as UTF-8";
    EXPECT_TRUE(json.contains("\n  \"")) << "indented by two spaces";
    // The two files are soporte.zip from the direct call and soporte.ZIP from the prompt, distinct
    // on a case-sensitive file system. Hidden files are listed so that a leftover dot file would
    // be counted.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

}  // namespace
}  // namespace almacenario

namespace almacenario {
namespace {

// With ALMACENARIO_SCREENSHOT_DIR set, saves each tools window in Spanish and German for a person to look at.
TEST_F(ToolsTest, ScreenshotsOfTheToolsWindows) {
    const QString folder = qEnvironmentVariable("ALMACENARIO_SCREENSHOT_DIR");
    // Skipping happens before the language and theme are touched, so an ordinary run leaves the
    // application's state alone.
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ALMACENARIO_SCREENSHOT_DIR not set";
    }
    TranslationManager* manager = install_translation_manager(*QCoreApplication::instance());
    apply_theme(testing::test_application(), THEME_DARK, false);
    auto maintenance = std::make_shared<FakeMaintenance>();
    for (const char* code : {"es", "de"}) {
        // The language is set before the windows are built, so their texts are created in it.
        manager->set_language(QString::fromLatin1(code), false);
        SettingsDialog settings;
        DiagnosticsDialog diagnostics(paths_, maintenance);
        diagnostics.refresh_with_test_backup();
        AboutDialog about;
        HelpDialog help;
        const std::pair<const char*, QDialog*> windows[] = {
            {"settings", &settings}, {"diagnostics", &diagnostics}, {"about", &about}, {"help", &help}};
        for (const auto& [name, dialog] : windows) {
            dialog->show();
            // Lets pending layout and paint events run before the picture is taken.
            QCoreApplication::processEvents();
            dialog->grab().save(QDir(folder).filePath(
                QStringLiteral("%1_%2.png").arg(QString::fromLatin1(name), QString::fromLatin1(code))));
            dialog->hide();
        }
    }
    // Language and style sheet belong to the whole application, so they are put back for tests
    // that run later in the same process.
    manager->set_language(QStringLiteral("es"), false);
    testing::test_application().setStyleSheet(QString());
}

}  // namespace
}  // namespace almacenario
