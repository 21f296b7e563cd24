#include "domain/text_folding.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

TEST(CaseFolding, FoldsFullyNotJustOneToOne) {
    struct Row {
        QString left;
        QString right;
        bool equal;
    };
    const Row rows[] = {
        {QStringLiteral("Straße"), QStringLiteral("STRASSE"), true},
        {QStringLiteral("ELECTRÓNICA"), QStringLiteral("electrónica"), true},
        {QStringLiteral("ΌΣΟΣ"), QStringLiteral("όσος"), true},               // final sigma folds like sigma
        {QString::fromUtf8("\xEF\xAC\x81la"), QStringLiteral("FILA"), true},  // "ﬁ" ligature
        {QStringLiteral("Balda 1"), QStringLiteral("Balda 2"), false},
        {QStringLiteral("Electrónica"), QStringLiteral("Electronica"), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(equal_folded(row.left, row.right), row.equal)
            << row.left.toStdString() << " / " << row.right.toStdString();
    }
    EXPECT_EQ(fold_case(QStringLiteral("Straße")), QStringLiteral("strasse"));
    // Qt's own folding is only one-to-one, which is why it is not used for comparisons.
    EXPECT_NE(QStringLiteral("Straße").toCaseFolded(), QStringLiteral("STRASSE").toCaseFolded());
}

}  // namespace
}  // namespace almacenario
