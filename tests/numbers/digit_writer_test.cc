// The digits of integers and of the six decimals are made eight at a time
// without division, by multiplications that divide exactly only the values
// a lane can hold: every eight-digit word, every text of up to seven digits
// (up to 10^6 under the sanitizers, as the words), then the edges of every
// digit count and a random sample, must read as to_chars writes them.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "numbers/number_format.h"

namespace {

#ifdef KAVLOR_SANITIZED
constexpr std::uint64_t EveryValueBelow = 1'000'000;
#else
constexpr std::uint64_t EveryValueBelow = 10'000'000;
#endif

std::string unsigned_text(std::uint64_t value) {
  char text[number_format::MaxIntegerLength];
  return {text, number_format::write_unsigned(text, value)};
}

std::string reference_text(std::uint64_t value) {
  char text[24];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

TEST(DigitWriter, EveryEightDigitWordHoldsItsDigits) {
#ifdef KAVLOR_SANITIZED
  constexpr std::uint32_t Below = 1'000'000;
#else
  constexpr std::uint32_t Below = 100'000'000;
#endif
  // The digits counted up one by one, the last in the highest byte.
  char digits[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
  for (std::uint32_t value = 0; value < Below; ++value) {
    std::uint64_t expected;
    std::memcpy(&expected, digits, 8);
    if constexpr (std::endian::native == std::endian::big) expected = __builtin_bswap64(expected);
    ASSERT_EQ(number_format::detail::eight_digit_word(value), expected) << value;
    for (int at = 7; at >= 0 && ++digits[at] > '9'; --at) digits[at] = '0';
  }
}

// Both words made at once are the two made one by one, in either place.
TEST(DigitWriter, TwoWordsMadeAtOnceAreTheWordsMadeOneByOne) {
  std::mt19937 random(8);
  for (int i = 0; i < 2'000'000; ++i) {
    std::uint32_t first = i < 1'000'000 ? static_cast<std::uint32_t>(i) * 99 + 1 : random() % 100'000'000;
    std::uint32_t second = 99'999'999 - first % 100'000'000;
    number_format::detail::DigitWords words =
        number_format::detail::two_digit_words(first % 100'000'000, second);
    ASSERT_EQ(words.first, number_format::detail::eight_digit_word(first % 100'000'000)) << first;
    ASSERT_EQ(words.second, number_format::detail::eight_digit_word(second)) << second;
  }
}

TEST(DigitWriter, EveryValueOfUpToSevenDigitsIsWrittenExactly) {
  for (std::uint64_t value = 0; value < EveryValueBelow; ++value)
    ASSERT_EQ(unsigned_text(value), reference_text(value));
}

TEST(DigitWriter, EdgesOfEveryDigitCountAndRandomValuesAreWrittenExactly) {
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 19; ++digits, power *= 10) {
    for (std::uint64_t offset = 0; offset < 1000; ++offset) {
      ASSERT_EQ(unsigned_text(power + offset), reference_text(power + offset));
      ASSERT_EQ(unsigned_text(power - 1 - offset), reference_text(power - 1 - offset));
    }
  }
  std::mt19937_64 random(100'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    std::uint64_t value = random() % 100'000'000;
    ASSERT_EQ(unsigned_text(value), reference_text(value));
    std::uint64_t wide = random() >> (random() % 64);
    ASSERT_EQ(unsigned_text(wide), reference_text(wide));
  }
}

// Each of the million sets of decimals, behind whole parts of each length.
TEST(DigitWriter, EveryMillionthIsWrittenAsPrintfWritesIt) {
  for (double whole : {0.0, 5.0, 4'211'077.0, -129'192.0}) {
    for (int millionths = 0; millionths < 1'000'000; ++millionths) {
      double value = whole < 0 ? whole - millionths / 1e6 : whole + millionths / 1e6;
      char text[number_format::MaxFixedLength];
      char expected[number_format::MaxFixedLength + 1];
      std::snprintf(expected, sizeof expected, "%f", value);
      ASSERT_EQ(std::string(text, number_format::write_fixed6(text, value)), expected);
    }
  }
}

}  // namespace
