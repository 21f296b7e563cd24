/*
 * Covers logging from the single record up to the report of an unhandled error. RotatingLog is
 * driven directly with a tiny limit so that rotation shows after a few writes. The
 * ApplicationLoggerTest cases go through configure_logging or the recording functions and read the
 * resulting file under a temporary root. They share one process-wide logger, so its handler is
 * removed around each of them.
 */
#include "app/logging.h"

#include "domain/errors.h"
#include "infrastructure/files/rotating_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

namespace almacenario {
namespace {

// Decodes as UTF-8, because the messages carry accented letters. A file that can't be opened reads
// as empty.
QString read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Records end in a newline, so splitting leaves an empty last piece; skipping it makes the size
// equal the number of records.
QStringList lines_of(const QString& path) {
    return read_text(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The program's logger is process-wide: every test starts and ends without a handler.
class ApplicationLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { application_logger().remove_handler(); }
    void TearDown() override { application_logger().remove_handler(); }

    QTemporaryDir folder_;
    // Initialised from folder_, which must therefore stay declared first.
    AppPaths paths_ = app_paths_for_root(folder_.path());
};

TEST(LogRecordTest, LineHasTimeStampLevelAndMessage) {
    // Single digits and 45 milliseconds show the zero padding: month 3 becomes 03 and 45 becomes
    // 045.
    const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(format_log_record(time, LogLevel::Warning, QStringLiteral("Copia automática fallida: disco")),
              QStringLiteral("2024-03-05 07:08:09,045 | WARNING | Copia automática fallida: disco\n"));
    EXPECT_EQ(log_level_name(LogLevel::Info), QStringLiteral("INFO"));
    EXPECT_EQ(log_level_name(LogLevel::Error), QStringLiteral("ERROR"));
}

TEST(RotatingLogTest, RotatesBeforeTheLimitAndKeepsFourOldFilesInOrder) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("almacenario.log"));
    {
        // 25-byte records ("ú" takes two bytes) and a 100-byte limit: the fourth record would make a file
        // reach the limit.
        RotatingLog log(path, 100, 4);
        // Three records fit in a file (75 bytes), so 24 records need eight files. The current file
        // and four old ones survive, which leaves the last 15 records, numbers 9 to 23.
        for (int i = 0; i < 24; ++i) {
            ASSERT_TRUE(
                log.write(QStringLiteral("registro número %1\n").arg(i, 7, 10, QLatin1Char('0')).toUtf8()));
        }
    }
    QStringList names = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, QStringList({QStringLiteral("almacenario.log"), QStringLiteral("almacenario.log.1"),
                                  QStringLiteral("almacenario.log.2"), QStringLiteral("almacenario.log.3"),
                                  QStringLiteral("almacenario.log.4")}));

    // Oldest to newest, the kept files hold consecutive records ending with the last one written.
    QStringList kept;
    // The highest suffix is the oldest file and the bare name is the current one, so this order
    // puts the records back in sequence.
    for (const QString& suffix : {QStringLiteral(".4"), QStringLiteral(".3"), QStringLiteral(".2"),
                                  QStringLiteral(".1"), QString()}) {
        EXPECT_EQ(QFile(path + suffix).size(), 75) << qPrintable(suffix);
        kept += lines_of(path + suffix);
    }
    ASSERT_EQ(kept.size(), 15);
    for (int i = 0; i < kept.size(); ++i) {
        // The first surviving record is 24 - 15 = 9.
        EXPECT_EQ(kept[i], QStringLiteral("registro número %1").arg(9 + i, 7, 10, QLatin1Char('0')));
    }
}

TEST(RotatingLogTest, AppendsAcrossRunsAndNeverRotatesAnEmptyFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("almacenario.log"));
    { RotatingLog(path, 100, 4).write(QByteArray(60, 'a') + '\n'); }
    {
        // Opens the file that the previous object left behind; its 61 bytes count towards the
        // limit.
        RotatingLog log(path, 100, 4);
        ASSERT_TRUE(log.write(QByteArray(30, 'b') + '\n'));   // 61 + 31 stays under the limit
        // At 301 bytes the record exceeds the limit even in an empty file, yet it is written
        // whole.
        ASSERT_TRUE(log.write(QByteArray(300, 'c') + '\n'));  // too big: rotates, then fills the new file
        // The current file is already over the limit, so this small record causes a second
        // rotation.
        ASSERT_TRUE(log.write(QByteArray(5, 'd') + '\n'));
    }
    // Two rotations have moved the first file to ".2", with the records of both runs together.
    EXPECT_EQ(read_text(path + QStringLiteral(".2")), QString(60, QLatin1Char('a')) + QStringLiteral("\n") +
                                                          QString(30, QLatin1Char('b')) +
                                                          QStringLiteral("\n"));
    EXPECT_EQ(read_text(path + QStringLiteral(".1")), QString(300, QLatin1Char('c')) + QStringLiteral("\n"));
    EXPECT_EQ(read_text(path), QStringLiteral("ddddd\n"));
}

// Guards against handlers piling up. With a second handler added by the second call, that start
// record and the warning would be written twice, giving five lines instead of three.
TEST_F(ApplicationLoggerTest, ConfiguringTwiceWritesTwoStartRecordsEachOnce) {
    configure_logging(paths_);
    Logger& logger = configure_logging(paths_);
    EXPECT_EQ(logger.name(), QStringLiteral("kestrova.almacenario"));
    log_warning(QStringLiteral("Actualización: sin conexión"));

    const QString path = QDir(paths_.root).filePath(QStringLiteral("logs/almacenario.log"));
    EXPECT_EQ(logger.file_path(), path);
    const QStringList lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3);
    // Contains the program's version, so it has to change along with it.
    const QRegularExpression start(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} \| INFO \| Almacenario 1\.2\.0 iniciado$)"));
    EXPECT_TRUE(start.match(lines[0]).hasMatch()) << qPrintable(lines[0]);
    EXPECT_TRUE(start.match(lines[1]).hasMatch()) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" | WARNING | Actualización: sin conexión")))
        << qPrintable(lines[2]);
}

TEST_F(ApplicationLoggerTest, ConfiguringFailsWhenTheLogFolderCannotBeCreated) {
    // A plain file is used as the root, so no folder can be created beneath it.
    QFile blocker(folder_.filePath(QStringLiteral("not_a_folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_THROW(configure_logging(app_paths_for_root(blocker.fileName())), std::runtime_error);
    // A failed configuration must not leave a handler behind.
    EXPECT_FALSE(application_logger().has_handler());
}

TEST_F(ApplicationLoggerTest, RecordedErrorCarriesTypeMessageAndStack) {
    // No configure_logging call comes first: given the paths, record_exception sets up the log
    // itself, which is why a start record is expected too.
    record_exception(ValidationError(QStringLiteral("La cantidad debe ser mayor que cero.")), paths_);

    const QString text = read_text(log_file_path(paths_));
    EXPECT_TRUE(text.contains(QStringLiteral(" | INFO | Almacenario 1.2.0 iniciado\n"))) << qPrintable(text);
    // Type, message and call stack must follow the heading in this order, each on its own line.
    EXPECT_TRUE(
        text.contains(QStringLiteral(" | ERROR | Excepción no controlada\n"
                                     "almacenario::ValidationError: La cantidad debe ser mayor que cero.\n"
                                     "Pila de llamadas")))
        << qPrintable(text);
}

// Recording happens while another error is being handled, so a failure to log must not raise a new
// one.
TEST_F(ApplicationLoggerTest, RecordingNeverThrows) {
    QFile blocker(folder_.filePath(QStringLiteral("not_a_folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const AppPaths unwritable = app_paths_for_root(blocker.fileName());

    // Tries in turn no paths at all, a folder that can't be created, an error that is not a
    // std::exception, and a null exception pointer.
    EXPECT_NO_THROW(record_exception(std::runtime_error("sin carpeta")));
    EXPECT_NO_THROW(record_exception(std::runtime_error("carpeta imposible"), unwritable));
    EXPECT_NO_THROW(record_exception(std::make_exception_ptr(42), unwritable));
    EXPECT_NO_THROW(record_exception(std::exception_ptr()));
    EXPECT_FALSE(application_logger().has_handler());

    // A non-standard error thrown inside the event loop is still recorded with its type.
    try {
        throw 42;
    } catch (...) {
        // Works on the exception being handled, so it must be called inside the catch block.
        record_current_exception(paths_);
    }
    // An int has no message, so the line holds only the type name.
    EXPECT_TRUE(read_text(log_file_path(paths_)).contains(QStringLiteral("Excepción no controlada\nint\n")));
}

TEST(ExceptionReportTest, NamesTheDynamicTypeOfTheError) {
    const std::exception_ptr error =
        std::make_exception_ptr(InsufficientStockError(QStringLiteral("Sin stock.")));
    // Only the beginning is compared, since the call stack that follows differs between builds.
    EXPECT_TRUE(exception_report(error).startsWith(
        QStringLiteral("almacenario::InsufficientStockError: Sin stock.")));
}

}  // namespace
}  // namespace almacenario
