/*
 * Pins down the shared rules for text, numbers and quantities: what is trimmed, what is refused
 * and the exact message the user sees. Lengths are counted in Unicode code points, so the tests
 * repeat characters whose UTF-8 or UTF-16 size differs from their count. Refusals are observed
 * through error_message, which gives the text of the expected exception, or an empty string when
 * nothing was thrown.
 */
#include "application/text_rules.h"
#include "domain/errors.h"
#include "mock_repositories.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace almacenario {
namespace {

using testing::error_message;

// The field name opens the message, so it comes with its article and a capital: "El nombre de la
// unidad" + " es obligatorio."
const QString FIELD = QStringLiteral("El nombre de la unidad");
const QString ACCENTED = QStringLiteral("é");
const QString EMOJI = QString::fromUtf8("\xF0\x9F\x94\xA7");  // one code point, two UTF-16 units

TEST(CharacterCount, CountsCodePointsNotUtf16Units) {
    EXPECT_EQ(character_count(QString()), 0);
    EXPECT_EQ(character_count(QStringLiteral("abc")), 3);
    EXPECT_EQ(character_count(ACCENTED.repeated(5)), 5);
    EXPECT_EQ(EMOJI.size(), 2);
    EXPECT_EQ(character_count(EMOJI), 1);
    // Five UTF-16 units, 2 + 1 + 2, but three characters.
    EXPECT_EQ(character_count(EMOJI + QStringLiteral("x") + EMOJI), 3);
    // A lone surrogate is still one character.
    EXPECT_EQ(character_count(QString(QChar(0xD83D)) + QStringLiteral("a")), 2);
}

struct LengthCase {
    const char* label;
    QString unit;  // repeated to build the value
};

// Failure messages name the row, not its bytes.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.label;
}

// Runs the same length test once for each kind of character.
class RequiredTextLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(RequiredTextLength, AcceptsTheLimitInCharactersAndRefusesOneMore) {
    const QString unit = GetParam().unit;
    // For the emoji this is 160 UTF-16 units and for "é" 160 bytes in UTF-8, yet both are exactly
    // 80 characters and have to pass.
    const QString at_limit = unit.repeated(80);
    // The raw value has 83 characters; it passes because the blanks at both ends are removed
    // before the length is checked.
    EXPECT_EQ(clean_required(QStringLiteral("  ") + at_limit + QStringLiteral("\t"), FIELD, 80), at_limit);
    EXPECT_EQ(error_message<ValidationError>([&] { clean_required(unit.repeated(81), FIELD, 80); }),
              QStringLiteral("El nombre de la unidad no puede superar 80 caracteres."));
}

// Accented text is longer than the limit in UTF-8 bytes, emoji longer in UTF-16 units.
INSTANTIATE_TEST_SUITE_P(Texts, RequiredTextLength,
                         ::testing::Values(LengthCase{"ascii", QStringLiteral("a")},
                                           LengthCase{"accented", ACCENTED}, LengthCase{"emoji", EMOJI}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CleanRequired, BlankOrEmptyIsMissing) {
    // Null, empty and blank text all end up empty after trimming, so they share one message.
    for (const QString& value :
         {QString(), QStringLiteral(""), QStringLiteral("   "), QStringLiteral("\t\n ")}) {
        EXPECT_EQ(error_message<ValidationError>([&] { clean_required(value, FIELD, 80); }),
                  QStringLiteral("El nombre de la unidad es obligatorio."))
            << value.toStdString();
    }
}

TEST(CleanOptional, AbsentIsEmptyTextIsTrimmedAndLimited) {
    EXPECT_EQ(clean_optional(std::nullopt, 20), QString());
    EXPECT_EQ(clean_optional(QStringLiteral("  kg "), 20), QStringLiteral("kg"));
    EXPECT_EQ(clean_optional(QStringLiteral("   "), 20), QString());
    EXPECT_EQ(clean_optional(EMOJI.repeated(20), 20), EMOJI.repeated(20));
    // This function takes no field name, so its message speaks of "El valor".
    EXPECT_EQ(error_message<ValidationError>([&] { clean_optional(QStringLiteral("x").repeated(21), 20); }),
              QStringLiteral("El valor no puede superar 20 caracteres."));
}

TEST(CleanOptionalNullable, EmptyResultBecomesAbsent) {
    // Unlike clean_optional, which returns an empty string here, this variant returns no value, so
    // absent and blank input give the same result.
    EXPECT_EQ(clean_optional_nullable(std::nullopt, 80), std::nullopt);
    EXPECT_EQ(clean_optional_nullable(QStringLiteral(""), 80), std::nullopt);
    EXPECT_EQ(clean_optional_nullable(QStringLiteral("  \t"), 80), std::nullopt);
    EXPECT_EQ(clean_optional_nullable(QStringLiteral(" E-01 "), 80), QStringLiteral("E-01"));
    EXPECT_EQ(error_message<ValidationError>(
                  [&] { clean_optional_nullable(QStringLiteral("x").repeated(81), 80); }),
              QStringLiteral("El valor no puede superar 80 caracteres."));
}

// One input with the verdict expected from each of the two range checks.
struct NumberCase {
    double value;
    bool non_negative_ok;
    bool positive_ok;
};

TEST(NumberRules, FiniteAndInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    // Negative zero equals zero, so it passes the first check and fails the second. There is no
    // tolerance around zero: 1e-12 is positive and -1e-12 is negative. Infinity is refused
    // although it is greater than zero, because the value must also be finite.
    const NumberCase cases[] = {
        {0.0, true, false},   {-0.0, true, false},    {1e-12, true, true},          {2.5, true, true},
        {-1.0, false, false}, {-1e-12, false, false}, {std::nan(""), false, false}, {inf, false, false},
        {-inf, false, false},
    };
    const QString field = QStringLiteral("La cantidad de salida");
    for (const NumberCase& row : cases) {
        const QString non_negative =
            error_message<ValidationError>([&] { validate_non_negative_number(row.value, field); });
        const QString positive =
            error_message<ValidationError>([&] { validate_positive_number(row.value, field); });
        // An empty message means that the check accepted the value.
        EXPECT_EQ(non_negative.isEmpty(), row.non_negative_ok) << row.value;
        EXPECT_EQ(positive.isEmpty(), row.positive_ok) << row.value;
        if (!row.non_negative_ok) {
            EXPECT_EQ(non_negative,
                      QStringLiteral("La cantidad de salida debe ser un número mayor o igual que cero."));
        }
        if (!row.positive_ok) {
            EXPECT_EQ(positive, QStringLiteral("La cantidad de salida debe ser un número mayor que cero."));
        }
    }
}

TEST(NumberRules, TextIsParsedAsADecimalNumber) {
    const QString field = QStringLiteral("El stock mínimo");
    EXPECT_DOUBLE_EQ(validate_non_negative_number(QStringLiteral(" 2.5 "), field), 2.5);
    EXPECT_DOUBLE_EQ(validate_non_negative_number(QStringLiteral("0"), field), 0.0);
    EXPECT_DOUBLE_EQ(validate_positive_number(QStringLiteral("1e3"), field), 1000.0);
    // Text that is no number and a number out of range get the same message. A decimal comma, a
    // trailing unit and the words "nan" and "inf" are all refused; "-3" parses but is below zero.
    for (const char* text : {"", "  ", "abc", "2,5", "2.5kg", "nan", "inf", "-3"}) {
        EXPECT_EQ(error_message<ValidationError>(
                      [&] { validate_non_negative_number(QString::fromLatin1(text), field); }),
                  QStringLiteral("El stock mínimo debe ser un número mayor o igual que cero."))
            << text;
    }
    EXPECT_EQ(error_message<ValidationError>([&] { validate_positive_number(QStringLiteral("0"), field); }),
              QStringLiteral("El stock mínimo debe ser un número mayor que cero."));
}

TEST(QuantityRules, WholeMeansWithinOneBillionth) {
    struct Row {
        double quantity;
        bool whole;
    };
    // The distance to the nearest whole number decides: 2.0000000005 is 5e-10 away and passes,
    // 2.000000002 is 2e-9 away and does not. NaN is not whole, and -3 shows that the sign does not
    // matter.
    for (const Row& row : {Row{2.0, true}, Row{0.0, true}, Row{2.0000000005, true}, Row{1.9999999995, true},
                           Row{2.000000002, false}, Row{2.5, false}, Row{-3.0, true}, Row{0.1 + 0.2, false},
                           Row{std::nan(""), false}}) {
        EXPECT_EQ(is_whole_quantity(row.quantity), row.whole) << row.quantity;
    }
}

TEST(QuantityRules, UnitWithoutDecimalsRefusesFractionsAndRecordsWholeNumbers) {
    // The second argument says whether the unit admits decimals. The name is set because the
    // refusal quotes it.
    Unit piece = testing::unit_row(1, false);
    piece.name = QStringLiteral("Pieza");
    const Unit litre = testing::unit_row(2, true);

    EXPECT_EQ(error_message<ValidationError>([&] { ensure_quantity_matches_unit(2.5, piece); }),
              QStringLiteral("La unidad 'Pieza' no admite cantidades decimales."));
    EXPECT_EQ(error_message<ValidationError>([&] { ensure_quantity_matches_unit(2.0, piece); }), QString());
    EXPECT_EQ(error_message<ValidationError>([&] { ensure_quantity_matches_unit(2.5, litre); }), QString());

    EXPECT_EQ(quantity_for_unit(2.0000000004, piece), 2.0);
    // Rounds to the nearest whole number; cutting off the fraction would record 2. The comparison
    // is exact, so a leftover of 4e-10 would fail.
    EXPECT_EQ(quantity_for_unit(2.9999999996, piece), 3.0);
    // A unit with decimals keeps the value as it came, even this close to a whole number.
    EXPECT_EQ(quantity_for_unit(2.0000000004, litre), 2.0000000004);
}

}  // namespace
}  // namespace almacenario
