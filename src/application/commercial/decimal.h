#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>

namespace almacenario {

// An exact decimal number: a signed integer coefficient (on GMP) times a power of ten.
//
// Arithmetic emulates a decimal context of 28 significant digits: a result that needs more digits is
// rounded half to even (in practice only quotients, and products of very long operands). Values that are
// kept or shown are rounded explicitly with `quantize`, half up. There is no negative zero: a zero
// coefficient has no sign, so "-0.00" can never be produced.
class Decimal {
public:
    static constexpr int PRECISION = 28;

    Decimal();
    Decimal(const Decimal& other);
    Decimal(Decimal&& other) noexcept;
    Decimal& operator=(const Decimal& other);
    Decimal& operator=(Decimal&& other) noexcept;
    ~Decimal();

    // `units` × 10^`exponent`, exactly.
    static Decimal from_int(std::int64_t units, int exponent = 0);
    // A decimal numeral: optional sign, digits with at most one point (digits on at least one side),
    // optional exponent (e or E, optional sign, digits). Nothing else, not even blanks. Numerals with more
    // than MAX_DIGITS digits or an exponent outside ±MAX_EXPONENT are refused, so that absurd input never
    // allocates or loops.
    static std::optional<Decimal> parse(QStringView text);
    static constexpr int MAX_DIGITS = 64;
    static constexpr int MAX_EXPONENT = 64;

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator-() const;
    // Quotient to 28 significant digits, half to even. The divisor must not be zero.
    Decimal divided_by(const Decimal& divisor) const;

    // Rounded half up (ties away from zero) to a multiple of 10^`exponent`; quantize(-2) gives cents.
    Decimal quantize(int exponent) const;

    bool is_zero() const;
    bool is_negative() const;
    std::strong_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const;

    // The integer value when the number is a whole number that fits 64 bits.
    std::optional<std::int64_t> to_int64() const;
    // Plain notation with as many decimals as the exponent says: 12.50, 100, 0.01.
    QString to_string() const;

    struct Impl;  // implementation detail (the GMP coefficient and the exponent)

private:
    explicit Decimal(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace almacenario
