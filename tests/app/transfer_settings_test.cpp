/*
 * Covers moving settings out of and into a QSettings store: exportable_settings turns stored text
 * into checked, typed values, and apply_imported_settings writes the accepted pairs into a store
 * and returns their keys. Both tests work on an INI file in a temporary folder, so real settings
 * are left alone. The export test reads its values back through a second QSettings object opened
 * on the same file.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace almacenario {
namespace {

class TransferSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir folder_;
    // Declared after folder_ because its path comes from it. Members are destroyed in reverse
    // order, so the store closes before the folder is removed.
    QSettings store_{folder_.filePath(QStringLiteral("almacenario.ini")), QSettings::IniFormat};
};

TEST_F(TransferSettingsTest, ExportLeavesOutTheInstallerKeysAndStoredValuesThatFailTheirCheck) {
    // The values go in as text, so the types expected below come from the export and not from the
    // store.
    store_.setValue(QStringLiteral("install/fresh_start"), QStringLiteral("1"));
    store_.setValue(QStringLiteral("install/language"), QStringLiteral("es"));
    store_.setValue(QStringLiteral("ui/language"), QStringLiteral("FR"));
    store_.setValue(QStringLiteral("general/decimals"), QStringLiteral("3"));
    store_.setValue(QStringLiteral("backup/retention"), QStringLiteral("5000"));
    store_.setValue(QStringLiteral("updates/check_on_start"), QStringLiteral("sí"));
    store_.setValue(QStringLiteral("ventana/nota"), QStringLiteral("Almacén"));
    store_.sync();
    QSettings reread(store_.fileName(), QSettings::IniFormat);

    std::map<QString, QVariant> exported;
    for (const TransferSetting& setting : exportable_settings(reread)) {
        exported[setting.key] = setting.value;
    }
    // Seven keys go in. The two under install/ and the retention of 5000 are left out, which
    // leaves four. The size is compared before the lookups, since operator[] would add a missing
    // key.
    EXPECT_EQ(exported.size(), 4u);
    EXPECT_EQ(exported[QStringLiteral("ui/language")], QVariant(QStringLiteral("fr")));
    EXPECT_EQ(exported[QStringLiteral("general/decimals")], QVariant(3));
    EXPECT_EQ(exported[QStringLiteral("updates/check_on_start")], QVariant(true));
    EXPECT_EQ(exported[QStringLiteral("ventana/nota")], QVariant(QStringLiteral("Almacén")));
}

TEST_F(TransferSettingsTest, ImportWritesOnlyKnownKeysWithValuesThatPassTheirCheck) {
    store_.setValue(QStringLiteral("install/fresh_start"), QStringLiteral("0"));
    store_.setValue(QStringLiteral("ui/theme"), QStringLiteral("claro"));
    store_.setValue(QStringLiteral("general/currency"), QStringLiteral("USD"));
    // The first six entries must be refused and the last five accepted. A fraction is refused for
    // general/decimals but accepted for general/default_vat.
    const TransferSettings imported = {
        {QStringLiteral("install/fresh_start"), QStringLiteral("1")},
        {QStringLiteral("install/language"), QStringLiteral("pl")},
        {QStringLiteral("desconocida/clave"), QStringLiteral("x")},
        {QStringLiteral("general/currency"), QStringLiteral("BTC")},
        {QStringLiteral("backup/retention"), 0},
        {QStringLiteral("general/decimals"), 2.5},
        {QStringLiteral("ui/language"), QStringLiteral("pt")},
        {QStringLiteral("backup/frequency"), QStringLiteral("WEEKLY")},
        {QStringLiteral("general/default_vat"), 10.5},
        {QStringLiteral("labels/size"), QStringLiteral("large")},
        {QStringLiteral("updates/check_on_start"), true},
    };
    // The accepted keys come back in the order of the input.
    EXPECT_EQ(apply_imported_settings(store_, imported),
              (QStringList{QStringLiteral("ui/language"), QStringLiteral("backup/frequency"),
                           QStringLiteral("general/default_vat"), QStringLiteral("labels/size"),
                           QStringLiteral("updates/check_on_start")}));
    // A refused entry leaves the earlier value in place, or no key at all where there was none.
    EXPECT_EQ(store_.value(QStringLiteral("install/fresh_start")), QVariant(QStringLiteral("0")));
    EXPECT_FALSE(store_.contains(QStringLiteral("install/language")));
    EXPECT_FALSE(store_.contains(QStringLiteral("desconocida/clave")));
    EXPECT_FALSE(store_.contains(QStringLiteral("backup/retention")));
    EXPECT_FALSE(store_.contains(QStringLiteral("general/decimals")));
    EXPECT_EQ(store_.value(QStringLiteral("general/currency")), QVariant(QStringLiteral("USD")));
    // An import merges into the store: a key it does not mention keeps its value.
    EXPECT_EQ(store_.value(QStringLiteral("ui/theme")), QVariant(QStringLiteral("claro")));
    EXPECT_EQ(store_.value(QStringLiteral("ui/language")), QVariant(QStringLiteral("pt")));
    // Values are stored in normalised form: WEEKLY becomes weekly, and the number 10.5 becomes
    // text.
    EXPECT_EQ(store_.value(QStringLiteral("backup/frequency")), QVariant(QStringLiteral("weekly")));
    EXPECT_EQ(store_.value(QStringLiteral("general/default_vat")), QVariant(QStringLiteral("10.5")));
}

}  // namespace
}  // namespace almacenario
