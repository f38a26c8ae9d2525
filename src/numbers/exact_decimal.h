// The one exact step every reader of a coordinate ends in, and the one
// table of the powers of ten that the readers and the writers use. An
// integer mantissa of at most 2^53 is exact in a double, and so is a power
// of ten up to 10^22: their product or quotient is then one correctly
// rounded operation, the double strtod gives (Clinger's fast path).
#pragma once

#include <cstdint>

namespace number_detail {

// Every power of ten a 64-bit integer holds.
inline constexpr std::uint64_t PowersOfTen[] = {1,
                                                10,
                                                100,
                                                1'000,
                                                10'000,
                                                100'000,
                                                1'000'000,
                                                10'000'000,
                                                100'000'000,
                                                1'000'000'000,
                                                10'000'000'000,
                                                100'000'000'000,
                                                1'000'000'000'000,
                                                10'000'000'000'000,
                                                100'000'000'000'000,
                                                1'000'000'000'000'000,
                                                10'000'000'000'000'000,
                                                100'000'000'000'000'000,
                                                1'000'000'000'000'000'000,
                                                10'000'000'000'000'000'000U};

inline constexpr int MaxExactPower = 22;
inline constexpr std::uint64_t MaxExactMantissa = std::uint64_t{1} << 53;

// Every power of ten a double holds exactly.
inline constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether 10^exponent is exact in a double, either way.
template <typename Exponent>
constexpr bool is_exact_power(Exponent exponent) {
  return exponent >= -MaxExactPower && exponent <= MaxExactPower;
}

// Whether mantissa x 10^exponent is one exact step.
template <typename Exponent>
constexpr bool is_exact_step(std::uint64_t mantissa, Exponent exponent) {
  return mantissa <= MaxExactMantissa && is_exact_power(exponent);
}

// The double nearest to mantissa x 10^exponent, where the mantissa (an
// integer of at most 2^53, as a double) and the exponent make one exact
// step.
[[gnu::always_inline]] inline double exact_decimal(double mantissa, int exponent) {
  return exponent >= 0 ? mantissa * ExactPowersOfTen[exponent] : mantissa / ExactPowersOfTen[-exponent];
}

}  // namespace number_detail
