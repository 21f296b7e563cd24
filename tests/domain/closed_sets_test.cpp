/*
 * Checks that the enum values and the words stored for them convert both ways, and that unknown
 * words are refused.
 */
#include "domain/closed_sets.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace almacenario {
namespace {

TEST(ClosedSetsTest, EveryValueRoundTripsThroughItsStoredWord) {
    for (const auto type : {MovementType::Entry, MovementType::Exit, MovementType::Adjustment}) {
        EXPECT_EQ(movement_type_from_word(stored_word(type)), type);
    }
    for (const auto status : {StockStatus::Out, StockStatus::Low, StockStatus::Ok}) {
        EXPECT_EQ(stock_status_from_word(stored_word(status)), status);
    }
    for (const auto status : {CountStatus::Open, CountStatus::Closed, CountStatus::Cancelled}) {
        EXPECT_EQ(count_status_from_word(stored_word(status)), status);
    }
    // A round trip would still pass if two words were swapped consistently, so some are pinned
    // literally.
    EXPECT_EQ(stored_word(MovementType::Exit), QStringLiteral("salida"));
    EXPECT_EQ(stored_word(StockStatus::Low), QStringLiteral("bajo"));
    EXPECT_EQ(stored_word(CountStatus::Cancelled), QStringLiteral("cancelado"));
}

TEST(ClosedSetsTest, WordsOutsideTheSetAreRefused) {
    // The near misses show that neither case nor a trailing space is forgiven.
    for (const char* word : {"", "Entrada", "robo", "entrada "}) {
        EXPECT_FALSE(movement_type_from_word(QString::fromLatin1(word)).has_value()) << word;
        EXPECT_FALSE(stock_status_from_word(QString::fromLatin1(word)).has_value()) << word;
        EXPECT_FALSE(count_status_from_word(QString::fromLatin1(word)).has_value()) << word;
    }
    // The stored_ variants throw where the _from_word ones return an empty optional.
    EXPECT_THROW(stored_movement_type(QStringLiteral("robo")), std::runtime_error);
    EXPECT_THROW(stored_count_status(QStringLiteral("Abierto")), std::runtime_error);
}

}  // namespace
}  // namespace almacenario
