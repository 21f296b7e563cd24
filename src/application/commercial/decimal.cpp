/*
 * Implements exact decimal arithmetic on GMP integers, so amounts never pass through binary
 * fractions. A value is a signed coefficient times a power of ten. Sums, products and quotients
 * are computed in full and then cut to the working precision by in_context, rounding halves to
 * even. Quantize, negation and comparison bypass that step, and quantize rounds halves away from
 * zero. Text enters through parse, which reports bad input as nullopt instead of throwing.
 */
#include "application/commercial/decimal.h"

#include <gmpxx.h>

#include <algorithm>
#include <string>

namespace almacenario {

// The value is coefficient times 10 to the exponent, so 19.99 is 1999 with exponent -2. The pair
// is not normalised: 15 with -1 and 150 with -2 are the same number, so never compare the fields
// directly.
struct Decimal::Impl {
    mpz_class coefficient;  // signed
    int exponent = 0;
};

namespace {

mpz_class power_of_ten(unsigned long exponent) {
    mpz_class result;
    mpz_ui_pow_ui(result.get_mpz_t(), 10, exponent);
    return result;
}

// Number of decimal digits of |value| (1 for zero).
int digit_count(const mpz_class& value) {
    if (value == 0) {
        return 1;
    }
    // mpz_sizeinbase may overstate by one for base 10.
    const std::size_t estimate = mpz_sizeinbase(value.get_mpz_t(), 10);
    mpz_class magnitude = abs(value);
    // The estimate is exact or one too high, and comparing with the smallest number of that many
    // digits tells which. For 999 an estimate of 4 is corrected to 3, because 999 is below 1000.
    if (magnitude < power_of_ten(estimate - 1)) {
        return static_cast<int>(estimate - 1);
    }
    return static_cast<int>(estimate);
}

enum class Rounding { HalfEven, HalfUp };

// |value| / 10^digits rounded by `mode`; `sticky` says that nonzero digits lie beyond `value`.
mpz_class drop_digits(const mpz_class& value, int digits, Rounding mode, bool sticky) {
    if (digits <= 0) {
        return value;
    }
    const mpz_class divisor = power_of_ten(static_cast<unsigned long>(digits));
    mpz_class magnitude = abs(value);
    mpz_class quotient;
    mpz_class remainder;
    mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), magnitude.get_mpz_t(), divisor.get_mpz_t());
    const mpz_class twice = remainder * 2;
    bool round_up = false;
    // An apparent tie with more nonzero digits behind it is really above half, so it rounds up in
    // either mode. Below half, the hidden digits can't lift the remainder to a tie, so sticky
    // doesn't matter there.
    if (twice > divisor || (twice == divisor && sticky)) {
        round_up = true;
    } else if (twice == divisor) {
        round_up = mode == Rounding::HalfUp || mpz_odd_p(quotient.get_mpz_t()) != 0;
    }
    if (round_up) {
        quotient += 1;
    }
    return value < 0 ? mpz_class(-quotient) : quotient;
}

}  // namespace

Decimal::Decimal() : impl_(std::make_unique<Impl>()) {}
Decimal::Decimal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Copies the Impl itself, so two Decimals never share a coefficient.
Decimal::Decimal(const Decimal& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Decimal::Decimal(Decimal&& other) noexcept : impl_(std::move(other.impl_)) {}
Decimal& Decimal::operator=(const Decimal& other) {
    if (this != &other) {
        impl_ = std::make_unique<Impl>(*other.impl_);
    }
    return *this;
}
Decimal& Decimal::operator=(Decimal&& other) noexcept {
    // The source gives up its Impl, so a moved-from Decimal may only be destroyed or assigned to.
    impl_ = std::move(other.impl_);
    return *this;
}
// Defaulted here, below the definition of Impl, because unique_ptr needs the complete type to
// destroy it.
Decimal::~Decimal() = default;

namespace {

// Applies the 28-digit context to a freshly computed value.
Decimal::Impl in_context(mpz_class coefficient, int exponent, bool sticky = false) {
    const int excess = digit_count(coefficient) - Decimal::PRECISION;
    if (excess > 0) {
        coefficient = drop_digits(coefficient, excess, Rounding::HalfEven, sticky);
        // Each dropped digit is made up for by raising the exponent by one, which keeps the
        // magnitude.
        exponent += excess;
        if (digit_count(coefficient) > Decimal::PRECISION) {  // 999...9 rounded up to 1000...0
            // The digit dropped here is a zero, so this second step loses nothing and can't round
            // twice.
            coefficient = drop_digits(coefficient, 1, Rounding::HalfEven, false);
            exponent += 1;
        }
    }
    return {std::move(coefficient), exponent};
}

// Both coefficients brought to the smaller exponent.
void align(const Decimal::Impl& a, const Decimal::Impl& b, mpz_class& left, mpz_class& right, int& exponent) {
    // Taking the smaller exponent keeps both factors whole, so aligning is exact. For 1.5 and 2
    // the exponent is -1 and the coefficients become 15 and 20. A wide gap between the exponents
    // makes a correspondingly long integer.
    exponent = std::min(a.exponent, b.exponent);
    left = a.coefficient * power_of_ten(static_cast<unsigned long>(a.exponent - exponent));
    right = b.coefficient * power_of_ten(static_cast<unsigned long>(b.exponent - exponent));
}

}  // namespace

Decimal Decimal::from_int(std::int64_t units, int exponent) {
    auto impl = std::make_unique<Impl>();
    // The cast below would cut off large values where long has only 32 bits, so such a platform is
    // refused at compile time.
    static_assert(sizeof(long) == sizeof(std::int64_t), "GMP's signed long must hold 64 bits");
    impl->coefficient = static_cast<long>(units);
    impl->exponent = exponent;
    return Decimal(std::move(impl));
}

// Reads an optional sign, digits with at most one point, and an optional exponent, and requires
// the whole text to be used up. "-1.50e2" collects the digits 150 with two fraction digits, so the
// exponent is 2 - 2 = 0 and the value is -150. Both ".5" and "5." are accepted; spaces and digit
// grouping are not.
std::optional<Decimal> Decimal::parse(QStringView text) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string digits;
    int fraction_digits = 0;
    bool point = false;
    int digit_total = 0;
    for (; i < size; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            // Leading zeros count towards this limit too, which bounds the size of the integer
            // built from the text.
            if (++digit_total > MAX_DIGITS) {
                return std::nullopt;
            }
            digits.push_back(static_cast<char>(c.unicode()));
            if (point) {
                ++fraction_digits;
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            // Stops at the first other character, including a second point. Unless that starts an
            // exponent, the test for the end of the text below refuses it.
            break;
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    long exponent = 0;
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < size && (text[i] == u'+' || text[i] == u'-')) {
            exponent_negative = text[i] == u'-';
            ++i;
        }
        bool exponent_has_digit = false;
        int exponent_digits = 0;  // significant ones, leading zeros not counted
        for (; i < size && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exponent_has_digit = true;
            if (exponent_digits > 0 || text[i] != u'0') {
                // Capping the significant digits keeps the running value at 9999 or less, so it
                // can't overflow however long the text is, while "1e0002" still works.
                if (++exponent_digits > 4) {
                    return std::nullopt;
                }
            }
            exponent = exponent * 10 + (text[i].unicode() - u'0');
        }
        if (!exponent_has_digit) {
            return std::nullopt;
        }
        if (exponent_negative) {
            exponent = -exponent;
        }
    }
    if (i != size) {
        return std::nullopt;
    }
    exponent -= fraction_digits;
    // The lower limit has room for MAX_DIGITS more because fraction digits have already been
    // subtracted. Bounded exponents keep later powers of ten at a manageable size.
    if (exponent > MAX_EXPONENT || exponent < -MAX_EXPONENT - MAX_DIGITS) {
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->coefficient = mpz_class(digits, 10);
    if (negative) {
        impl->coefficient = -impl->coefficient;
    }
    impl->exponent = static_cast<int>(exponent);
    return Decimal(std::move(impl));
}

Decimal Decimal::operator+(const Decimal& other) const {
    mpz_class left;
    mpz_class right;
    int exponent = 0;
    align(*impl_, *other.impl_, left, right, exponent);
    return Decimal(std::make_unique<Impl>(in_context(left + right, exponent)));
}

Decimal Decimal::operator-(const Decimal& other) const {
    // Negation is exact, so the difference is rounded just once, in the addition.
    return *this + (-other);
}

Decimal Decimal::operator-() const {
    return Decimal(std::make_unique<Impl>(Impl{-impl_->coefficient, impl_->exponent}));
}

Decimal Decimal::operator*(const Decimal& other) const {
    return Decimal(std::make_unique<Impl>(
        in_context(impl_->coefficient * other.impl_->coefficient, impl_->exponent + other.impl_->exponent)));
}

Decimal Decimal::divided_by(const Decimal& divisor) const {
    if (divisor.is_zero()) {
        throw std::domain_error("decimal division by zero");
    }
    if (is_zero()) {
        return Decimal();
    }
    // Enough quotient digits for the context plus a rounding digit; the remainder is the sticky part.
    const int shift = std::max(
        0, PRECISION + 1 + digit_count(divisor.impl_->coefficient) - digit_count(impl_->coefficient));
    const mpz_class numerator = impl_->coefficient * power_of_ten(static_cast<unsigned long>(shift));
    mpz_class quotient;
    mpz_class remainder;
    mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), numerator.get_mpz_t(),
                divisor.impl_->coefficient.get_mpz_t());
    return Decimal(std::make_unique<Impl>(
        in_context(quotient, impl_->exponent - divisor.impl_->exponent - shift, remainder != 0)));
}

// Gives the result exactly the requested exponent, adding zeros or rounding as needed. 2.345 to
// exponent -2 becomes 2.35, and -2.345 becomes -2.35. The precision limit isn't applied, so no
// digits are lost when zeros are added.
Decimal Decimal::quantize(int exponent) const {
    auto impl = std::make_unique<Impl>();
    impl->exponent = exponent;
    if (impl_->exponent >= exponent) {
        impl->coefficient =
            impl_->coefficient * power_of_ten(static_cast<unsigned long>(impl_->exponent - exponent));
    } else {
        impl->coefficient =
            drop_digits(impl_->coefficient, exponent - impl_->exponent, Rounding::HalfUp, false);
    }
    return Decimal(std::move(impl));
}

bool Decimal::is_zero() const {
    return impl_->coefficient == 0;
}

bool Decimal::is_negative() const {
    return impl_->coefficient < 0;
}

// Compares by value after aligning, without rounding, so 1.5 and 1.50 are equal.
std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
    mpz_class left;
    mpz_class right;
    int exponent = 0;
    align(*impl_, *other.impl_, left, right, exponent);
    const int order = cmp(left, right);
    return order < 0 ? std::strong_ordering::less
                     : (order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

bool Decimal::operator==(const Decimal& other) const {
    return (*this <=> other) == std::strong_ordering::equal;
}

// Returns a number only when the value is whole and fits 64 bits; it never rounds. 15.00 gives 15,
// while 15.50 gives nullopt, so quantize first where a fraction may remain.
std::optional<std::int64_t> Decimal::to_int64() const {
    mpz_class value;
    if (impl_->exponent >= 0) {
        value = impl_->coefficient * power_of_ten(static_cast<unsigned long>(impl_->exponent));
    } else {
        const mpz_class divisor = power_of_ten(static_cast<unsigned long>(-impl_->exponent));
        if (!mpz_divisible_p(impl_->coefficient.get_mpz_t(), divisor.get_mpz_t())) {
            return std::nullopt;
        }
        value = impl_->coefficient / divisor;
    }
    if (!mpz_fits_slong_p(value.get_mpz_t())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(mpz_get_si(value.get_mpz_t()));
}

// Writes plain notation, never an exponent, and keeps trailing zeros, so 1.50 stays "1.50".
QString Decimal::to_string() const {
    const bool negative = impl_->coefficient < 0;
    std::string digits = mpz_class(abs(impl_->coefficient)).get_str();
    if (impl_->exponent >= 0) {
        // Without this test, zero with a positive exponent would print as a row of zeros.
        if (digits != "0") {
            digits.append(static_cast<std::size_t>(impl_->exponent), '0');
        }
    } else {
        const auto decimals = static_cast<std::size_t>(-impl_->exponent);
        if (digits.size() <= decimals) {
            // Pads so that one digit is left before the point: 5 with exponent -3 becomes "0005"
            // and then "0.005".
            digits.insert(0, decimals - digits.size() + 1, '0');
        }
        digits.insert(digits.size() - decimals, 1, '.');
    }
    return QString::fromStdString((negative ? "-" : "") + digits);
}

}  // namespace almacenario
