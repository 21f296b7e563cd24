#include "fuzz_inputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace almacenario::testing {
namespace {

// The fuzzers' seed inputs and every input that once found a fault (fuzz/corpus/<target>/) replayed
// through the fuzzers' own checks, which abort on a broken property.
TEST(FuzzRegression, StoredInputsKeepEveryPropertyOfTheParsers) {
    const struct {
        const char* folder;
        int (*check)(const std::uint8_t*, std::size_t);
    } targets[] = {{"money", fuzz::money_input},
                   {"scan_payload", fuzz::scan_payload_input},
                   {"spreadsheet", fuzz::spreadsheet_input},
                   {"transfer_package", fuzz::transfer_package_input}};
    for (const auto& target : targets) {
        const QDir folder(QStringLiteral(ALMACENARIO_FUZZ_CORPUS "/") + QLatin1String(target.folder));
        const QStringList inputs = folder.entryList(QDir::Files);
        EXPECT_FALSE(inputs.isEmpty()) << folder.path().toStdString();
        for (const QString& name : inputs) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            SCOPED_TRACE(name.toStdString());
            target.check(reinterpret_cast<const std::uint8_t*>(input.constData()),
                         static_cast<std::size_t>(input.size()));
        }
    }
}

}  // namespace
}  // namespace almacenario::testing
