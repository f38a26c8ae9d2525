// The digits of integers and of the six decimals are made without division,
// from a scale that is exact enough only below 10^8: every value up to 10^7
// (10^6 under the sanitizers), then the edges of every digit count and a
// random sample, must read as to_chars writes them.
#include <gtest/gtest.h>

#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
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
