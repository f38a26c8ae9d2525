// The vector file's numbers must be byte-identical with printf's "%d" and
// "%f", over chosen cases and millions of random ones.
#include "numbers/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "numbers/quick_numbers.h"
#include "support/quick_coordinates.h"

namespace {

using number_format::write_fixed6;

#ifdef KAVLOR_SANITIZED
constexpr int RandomCases = 100'000;
#else
constexpr int RandomCases = 2'000'000;
#endif

constexpr std::uint64_t pow10(int exponent) {
  std::uint64_t power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

std::string fixed6(double value) {
  char text[number_format::MaxFixedLength];
  return {text, write_fixed6(text, value)};
}

std::string printf_fixed(double value) {
  char text[number_format::MaxFixedLength + 1];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

TEST(FixedFormat, ChosenValuesAreWrittenAsPrintfWritesThem) {
  struct Case {
    double value;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "0.000000"},
      {-0.0, "-0.000000"},
      {0.1234567, "0.123457"},
      {4500000, "4500000.000000"},
      {1e15, "1000000000000000.000000"},
      {1e-7, "0.000000"},
      {-1e-7, "-0.000000"},
      {0.0000005, "0.000000"},
      {0.0000015, "0.000002"},
      {-3.75, "-3.750000"},
      {1000.5, "1000.500000"},
      // Exact binary ties round to an even last digit.
      {0.0078125, "0.007812"},
      {0.0234375, "0.023438"},
      {-0.0078125, "-0.007812"},
      {12345.0078125, "12345.007812"},
      // Rounding that carries into the whole part.
      {0.9999996, "1.000000"},
      {999999.9999999, "1000000.000000"},
      {-9.9999999, "-10.000000"},
      // Around 2^53, where the fraction bits run out.
      {0x1p53, "9007199254740992.000000"},
      {0x1p53 - 1, "9007199254740991.000000"},
      {0x1p51 + 0.5, "2251799813685248.500000"},
      {0x1p53 + 2, "9007199254740994.000000"},
      // Around 2^64, where printf takes over.
      {0x1p64 - 2048, "18446744073709549568.000000"},
      {0x1p64, "18446744073709551616.000000"},
      {-0x1p64, "-18446744073709551616.000000"},
      {1e300, nullptr},
      {std::numeric_limits<double>::max(), nullptr},
      {-std::numeric_limits<double>::max(), nullptr},
      {std::numeric_limits<double>::denorm_min(), "0.000000"},
      {-std::numeric_limits<double>::min(), "-0.000000"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
  };
  // The texts are glibc's printf's; the C runtime of Windows writes a
  // NaN without its sign, and the program writes it as glibc does there too.
  for (const Case& c : cases) {
    if (c.expected != nullptr) {
      EXPECT_EQ(fixed6(c.value), c.expected) << printf_fixed(c.value);
    }
    if (c.value == c.value) {
      EXPECT_EQ(fixed6(c.value), printf_fixed(c.value)) << std::hexfloat << c.value;
    }
  }
}

// Random bit patterns over every magnitude the formatter handles itself
// (and a little beyond), subnormals included.
TEST(FixedFormat, RandomBitPatternsMatchPrintf) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::uint64_t> exponent(0, 1023 + 70);
  for (int i = 0; i < RandomCases; ++i) {
    std::uint64_t bits = (random() & 0x800F'FFFF'FFFF'FFFF) | (exponent(random) << 52);
    double value = std::bit_cast<double>(bits);
    ASSERT_EQ(fixed6(value), printf_fixed(value)) << std::hexfloat << value;
  }
}

// Values as a coverage holds them: a whole part of any size up to 10^13 and
// one to six decimals, as strtod reads them.
TEST(FixedFormat, RandomDecimalsMatchPrintf) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digits(0, 13);
  std::uniform_int_distribution<int> decimals(1, 6);
  for (int i = 0; i < RandomCases; ++i) {
    auto whole = random() % static_cast<std::uint64_t>(std::pow(10.0, digits(random)) + 1);
    int places = decimals(random);
    auto fraction = random() % static_cast<std::uint64_t>(std::pow(10.0, places));
    char text[64];
    std::snprintf(text, sizeof text, "%s%" PRIu64 ".%0*" PRIu64, (random() & 1) != 0 ? "-" : "", whole,
                  places, fraction);
    double value = std::strtod(text, nullptr);
    ASSERT_EQ(fixed6(value), printf_fixed(value)) << text;
  }
}

// A coordinate read with its text, written from that text: what printf
// writes for the value read, or nothing when the text is not taken.
struct TextWritten {
  bool taken;
  std::string text;
  std::string printf_text;
};

TextWritten written_from_text(const std::string& number) {
  std::string buffer = number + std::string(QuickNumberRoom, ' ');
  double value = 0;
  CoordinateText text;
  text.kind = CoordinateText::Kind::Plain;
  if (parse_coordinate_quick(buffer.data(), value, text) == nullptr ||
      text.kind != CoordinateText::Kind::Plain)
    return {false, {}, {}};
  char out[number_format::MaxFixedLength];
  return {true, {out, write_fixed6(out, text)}, printf_fixed(value)};
}

// Only a plain text is taken: no '+', no leading zero, a whole digit, at
// most six decimals.
TEST(TextFormat, PlainTextsAreWrittenAsPrintfWritesTheirValues) {
  const struct {
    const char* number;
    bool taken;
  } cases[] = {
      {"0", true},
      {"-0", true},
      {"-0.000", true},
      {"5.", true},
      {"7", true},
      {"0.5", true},
      {"-1234567.123456", true},
      {"9999999.999999", true},
      {"1234567", true},
      {"-0.000001", true},
      {"+5", false},
      {"05.5", false},
      {"00", false},
      {".5", false},
      {"-.5", false},
      {"1.1234567", false},
      {"1.12345678", false},
      {"12345678", false},
      {"1e5", false},
      {"-", false},
  };
  for (const auto& c : cases) {
    TextWritten written = written_from_text(c.number);
    EXPECT_EQ(written.taken, c.taken) << c.number;
    EXPECT_EQ(written.text, written.printf_text) << c.number;
  }
}

TEST(TextFormat, RandomPlainTextsMatchPrintf) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> digits(0, 7);
  std::uniform_int_distribution<int> decimals(-1, 6);  // -1: no point
  for (int i = 0; i < RandomCases; ++i) {
    int whole_digits = digits(random);
    auto whole = whole_digits == 0 ? 0 : random() % static_cast<std::uint64_t>(std::pow(10.0, whole_digits));
    int places = decimals(random);
    char text[64];
    int length = std::snprintf(text, sizeof text, "%s%" PRIu64, (random() & 1) != 0 ? "-" : "", whole);
    if (places >= 0) {
      auto fraction = places == 0 ? 0 : random() % static_cast<std::uint64_t>(std::pow(10.0, places));
      std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), ".%0*" PRIu64, places,
                    fraction);
      if (places == 0) text[length + 1] = '\0';
    }
    TextWritten written = written_from_text(text);
    ASSERT_TRUE(written.taken) << text;
    ASSERT_EQ(written.text, written.printf_text) << text;
  }
}

// The only exact ties at the sixth decimal are n + odd/128.
TEST(FixedFormat, EveryKindOfExactTieMatchesPrintf) {
  std::mt19937_64 random(3);
  for (int i = 0; i < RandomCases / 10; ++i) {
    auto whole = static_cast<double>(random() >> 20);
    double value = whole + static_cast<double>(2 * (random() % 64) + 1) / 128;
    ASSERT_EQ(fixed6(value), printf_fixed(value)) << std::hexfloat << value;
  }
}

// A decimal of up to fifteen significant digits is written from its own
// digits as printf writes the double nearest to it, or left to the double
// (null) where only the double can tell: an exact tie at the sixth decimal,
// or a magnitude of 10^8 or more.
TEST(DecimalFormat, DecimalsAreWrittenAsPrintfWritesTheirDoubles) {
  std::mt19937_64 random(20261231);
  int written = 0;
  for (int i = 0; i < RandomCases; ++i) {
    int significant = 1 + static_cast<int>(random() % 15);
    std::uint64_t digits = random() % pow10(significant);
    int scale = static_cast<int>(random() % 31) - 22;
    // One case in eight an exact tie at the sixth decimal, where there is one.
    if (i % 8 == 0 && scale < -6 && -6 - scale <= 15) {
      std::uint64_t unit = pow10(-6 - scale);
      digits = digits / unit * unit + unit / 2;
      if (digits >= 1'000'000'000'000'000) continue;
    }
    bool negative = random() % 2 == 0;
    char decimal[64];
    std::snprintf(decimal, sizeof decimal, "%s%" PRIu64 "e%d", negative ? "-" : "", digits, scale);
    double value = std::strtod(decimal, nullptr);
    char text[32];
    const char* end = number_format::write_fixed6_of_decimal(text, negative, digits, scale);
    bool tie = scale < -6 && 2 * (digits % pow10(-6 - scale)) == pow10(-6 - scale);
    if (end == nullptr) {
      ASSERT_TRUE(tie || std::fabs(value) >= 99'999'999.9999995) << decimal;
      continue;
    }
    ASSERT_FALSE(tie) << decimal;
    ASSERT_EQ(std::string(static_cast<const char*>(text), end), printf_fixed(value)) << decimal;
    ++written;
  }
  EXPECT_GT(written, RandomCases / 2);
}

TEST(IntegerFormat, MatchesPrintf) {
  for (std::int64_t value : std::initializer_list<std::int64_t>{0, 1, -1, 7, 9, 10, 99, 100, -100, 12345,
                                                                INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX}) {
    char text[number_format::MaxIntegerLength];
    char expected[32];
    std::snprintf(expected, sizeof expected, "%" PRId64, value);
    EXPECT_EQ(std::string(text, number_format::write_integer(text, value)), expected);
  }
  char text[number_format::MaxIntegerLength];
  EXPECT_EQ(std::string(text, number_format::write_unsigned(text, UINT64_MAX)), "18446744073709551615");
}

}  // namespace
