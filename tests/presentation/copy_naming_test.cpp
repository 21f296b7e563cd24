#include "presentation/managers/copy_naming.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

TEST(CopyNamingTest, ProposesTheNextFreeName) {
    struct Case {
        const char* value;
        QStringList existing;
        const char* expected;
    };
    const Case cases[] = {
        {"Estantería", {}, "Estantería 2"},
        {"Estantería", {QStringLiteral("estantería 2")}, "Estantería 3"},
        {"Caja 9", {}, "Caja 10"},
        {"Caja 009", {}, "Caja 010"},
        {"A-01", {}, "A-02"},
        {"", {}, "Copia 2"},
        {"   ", {QStringLiteral(" copia 2 ")}, "Copia 3"},
        // Existing values are trimmed and compared ignoring case.
        {" Caja 09 ", {QStringLiteral("  caja 10")}, "Caja 11"},
        {"Caja 09", {QStringLiteral("Caja 10"), QStringLiteral("CAJA 11")}, "Caja 12"},
        {"Caja 99", {}, "Caja 100"},
        {"Caja 0", {}, "Caja 1"},
        {"2024", {}, "2025"},
        {"B-0099", {QStringLiteral("b-0100")}, "B-0101"},
        // Full case folding: ß matches SS.
        {"Straße", {QStringLiteral("STRASSE 2")}, "Straße 3"},
        // A run longer than any integer type keeps counting.
        {"Lote 99999999999999999999", {}, "Lote 100000000000000000000"},
        // Only ASCII digits count as a number.
        {"Caja ٣", {}, "Caja ٣ 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy_label(QString::fromUtf8(c.value), c.existing), QString::fromUtf8(c.expected))
            << c.value;
    }
}

}  // namespace
}  // namespace almacenario
