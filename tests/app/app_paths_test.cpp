/*
 * Checks which root folder the application picks from environment values, a marker file and the
 * packaged flag, and which paths follow from it. Each PathCase row fills a PathEnvironment by
 * hand, passes it to get_app_paths and compares whole paths as text. A separate test calls ensure
 * and looks at the folders on disk.
 */
#include "app/app_paths.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// In the optional fields nullopt means the variable is not set, which is distinct from a variable
// that is set but empty.
struct PathCase {
    const char* label;
    std::optional<QString> portable;
    std::optional<QString> portable_root;
    std::optional<QString> local_app_data;
    bool packaged;
    bool marker;
    QString expected_root;  // "@exe" stands for the executable folder
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.label;
}

class AppPathsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(AppPathsTest, RootFollowsTheRules) {
    const PathCase& c = GetParam();
    QTemporaryDir exe_folder;
    // Only the existence of the marker matters, so it stays empty. It has to be there before
    // get_app_paths runs.
    if (c.marker) {
        QFile marker(exe_folder.filePath(QStringLiteral("portable.mode")));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    PathEnvironment environment;
    environment.portable = c.portable;
    environment.portable_root = c.portable_root;
    environment.local_app_data = c.local_app_data;
    environment.current_directory = QStringLiteral("/work/cwd");
    environment.home_directory = QStringLiteral("/home/ana");
    environment.executable_directory = exe_folder.path();
    environment.packaged = c.packaged;

    // The temporary folder gets its name at run time, so the table can't spell it out. Rows
    // without the placeholder pass through unchanged.
    QString expected = c.expected_root;
    expected.replace(QStringLiteral("@exe"), exe_folder.path());
    const AppPaths paths = get_app_paths(environment);
    EXPECT_EQ(paths.root, expected) << c.label;
    EXPECT_EQ(paths.data, expected + QStringLiteral("/data"));
    EXPECT_EQ(paths.backups, expected + QStringLiteral("/backups"));
    EXPECT_EQ(paths.exports, expected + QStringLiteral("/exports"));
    EXPECT_EQ(paths.database, expected + QStringLiteral("/data/almacenario.db"));
}

// Built on the home_directory set in the test above; change both together.
const QString kLocal = QStringLiteral("/home/ana/.kestrova/almacenario");

// The value is trimmed, so " 1 " turns portable mode on, while "true" and "0" do not. In the last
// row both variable and marker ask for it, and the root comes from portable_root, not from the
// executable folder.
INSTANTIATE_TEST_SUITE_P(
    Rules, AppPathsTest,
    ::testing::Values(
        PathCase{"portable padded", QStringLiteral(" 1 "), QStringLiteral("/media/usb"), std::nullopt, false,
                 false, QStringLiteral("/media/usb/portable_data")},
        PathCase{"portable without root uses cwd", QStringLiteral("1"), std::nullopt, std::nullopt, false,
                 false, QStringLiteral("/work/cwd/portable_data")},
        PathCase{"true is not portable", QStringLiteral("true"), QStringLiteral("/media/usb"), std::nullopt,
                 false, false, kLocal},
        PathCase{"zero is not portable", QStringLiteral("0"), std::nullopt, std::nullopt, false, false,
                 kLocal},
        PathCase{"LOCALAPPDATA", std::nullopt, std::nullopt, QStringLiteral("C:/Users/ana/AppData/Local"),
                 false, false, QStringLiteral("C:/Users/ana/AppData/Local/Kestrova/Almacenario")},
        PathCase{"empty LOCALAPPDATA", std::nullopt, std::nullopt, QString(), false, false, kLocal},
        PathCase{"marker honoured when packaged", std::nullopt, std::nullopt, std::nullopt, true, true,
                 QStringLiteral("@exe/portable_data")},
        PathCase{"marker ignored from the source tree", std::nullopt, std::nullopt, std::nullopt, false, true,
                 kLocal},
        PathCase{"environment beats marker", QStringLiteral("1"), QStringLiteral("/media/usb"), std::nullopt,
                 true, true, QStringLiteral("/media/usb/portable_data")}),
    testing::LabelName());

TEST(AppPaths, EnsureCreatesTheFoldersButNotTheDatabase) {
    QTemporaryDir folder;
    // Neither "a" nor "b" exists yet, so ensure has to create missing parents too.
    const AppPaths paths = app_paths_for_root(folder.filePath(QStringLiteral("a/b")));
    paths.ensure();
    paths.ensure();  // an existing folder is no error
    for (const QString& path : {paths.root, paths.data, paths.backups, paths.exports}) {
        EXPECT_TRUE(QDir(path).exists()) << path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(paths.database));
}

}  // namespace
}  // namespace almacenario
