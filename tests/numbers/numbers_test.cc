// Coordinates must come out bit for bit as strtod gives them, IDs as 32-bit
// integers, and anything beyond the decimal grammar must be refused.
#include "numbers/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "random_digits.h"

namespace {

#ifdef KAVLOR_SANITIZED
constexpr int RandomCases = 200'000;
#else
constexpr int RandomCases = 1'500'000;
#endif

// What strtod makes of a whole field of the grammar; false on overflow.
bool strtod_value(const std::string& text, double& value) {
  // strtod leaves here the first character it did not use; the check below demands the end of the
  // text, so a text strtod reads only in part fails instead of serving as a reference.
  char* stop = nullptr;
  value = std::strtod(text.c_str(), &stop);
  EXPECT_EQ(stop, text.c_str() + text.size()) << text;
  // Only infinity counts as out of range. Underflow still gives a value, so "1e-400" is expected
  // to read as 0 with status Ok.
  return !std::isinf(value);
}

// On overflow only the status is compared. ASSERT returns from this function alone, so a caller
// that wants to stop at the first bad text has to ask HasFatalFailure itself.
void expect_as_strtod(const std::string& text) {
  double expected = 0;
  // A start value unlike the expected ones, so that an Ok without a stored result shows up.
  double parsed = 12345;
  NumberStatus status = parse_coordinate(text, parsed);
  if (!strtod_value(text, expected)) {
    EXPECT_EQ(status, NumberStatus::OutOfRange) << text;
    return;
  }
  ASSERT_EQ(status, NumberStatus::Ok) << text;
  // Compared as bits because == takes -0.0 and 0.0 for equal, and the sign of "-0" must survive.
  ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed), std::bit_cast<std::uint64_t>(expected))
      << text << ": " << parsed << " instead of " << expected;
}

using input_testing::digits;

// A decimal string of the grammar: digit counts from none to beyond 19 on
// either side of the point, exponents from none to beyond the double range.
std::string random_decimal(std::mt19937_64& random) {
  // The empty sign stands twice: half of the texts have none, a quarter each '-' and '+'.
  static const char* const Signs[] = {"", "", "-", "+"};
  std::string text = Signs[random() % 4];
  // Short mantissas half of the time, where the fast path takes them.
  int whole_digits = static_cast<int>(random() % (random() % 2 ? 8 : 24));
  int fraction_digits = static_cast<int>(random() % (random() % 2 ? 8 : 24));
  // A quarter of the texts get 0 to 3 whole digits, which makes forms without any, such as ".25",
  // more frequent.
  if (random() % 4 == 0) whole_digits = static_cast<int>(random() % 4);
  text += digits(random, whole_digits);
  // Without whole digits the point is required; with them, one text in eight may end in a bare
  // point, as "12.".
  if (fraction_digits > 0 || whole_digits == 0 || random() % 8 == 0) {
    text += '.';
    // A lone "." is no number, so at least one digit must follow.
    if (whole_digits == 0 && fraction_digits == 0) fraction_digits = 1;
    text += digits(random, fraction_digits);
  }
  switch (random() % 4) {
    case 0:
      break;
    case 1:  // where the fast path applies
      text += random() % 2 ? 'e' : 'E';
      // Gives -22 to 22; 10^22 is the largest power of ten a double holds exactly. The cast comes
      // before the subtraction, which would wrap around in unsigned arithmetic.
      text += std::to_string(static_cast<int>(random() % 45) - 22);
      break;
    case 2:  // the whole range, underflow and overflow included
      text += random() % 2 ? "e-" : random() % 2 ? "e+" : "e";
      text += std::to_string(random() % 350);
      break;
    default:  // near the limits
      text += 'e';
      // Exponents 290 to 319 or -330 to -301: together with the mantissa's digits they fall on
      // both sides of overflow and of the subnormal range.
      text += std::to_string(random() % 2 ? 290 + static_cast<int>(random() % 30)
                                          : -330 + static_cast<int>(random() % 30));
  }
  return text;
}

TEST(Coordinates, RandomDecimalsAreReadAsStrtodReadsThem) {
  std::mt19937_64 random(20261222);
  for (int i = 0; i < RandomCases; ++i) {
    expect_as_strtod(random_decimal(random));
    // Ends the run at the first mismatch, which the helper's ASSERT cannot do from inside.
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(Coordinates, MantissasAroundTwoToThe53AreReadAsStrtodReadsThem) {
  std::mt19937_64 random(53);
  const std::uint64_t two_53 = std::uint64_t{1} << 53;
  for (int i = 0; i < 20'000; ++i) {
    // From 2^53 - 64 to 2^53 + 63. Above 2^53 odd integers have no double of their own:
    // 9007199254740993 lies midway between two and rounds to the even one, 9007199254740992.
    std::uint64_t mantissa = two_53 - 64 + random() % 128;
    // From -25 to 25, a little past the exact powers of ten on either side.
    int exponent = static_cast<int>(random() % 51) - 25;
    expect_as_strtod(std::to_string(mantissa) + "e" + std::to_string(exponent));
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(Coordinates, EdgeRowsAreReadAsStrtodReadsThem) {
  for (const char* text : {"0",
                           "-0",
                           "-0.0",
                           "+0",
                           "0e999",
                           "-0e-999",
                           "1.",
                           ".5",
                           "-.5",
                           "+3",
                           "1e5",
                           "1E-7",
                           "1e+5",
                           "007.50",
                           "9007199254740992",
                           "9007199254740993",
                           "9007199254740991e22",
                           "9007199254740993e-22",
                           "1e22",
                           "1e23",
                           "1e-22",
                           "1e-23",
                           "1234567890123456789",
                           "12345678901234567890",
                           "1234567890123456789012e-3",
                           "0.000000000000000000000000000001",
                           "1.7976931348623157e308",
                           "1.7976931348623158e308",
                           "1.7976931348623159e308",
                           "1e308",
                           "1e309",
                           "-1e309",
                           "4.9406564584124654e-324",
                           "2.4703282292062328e-324",
                           "2.4703282292062327e-324",
                           "1e-400",
                           "-1e-400",
                           "2.2250738585072011e-308",
                           "2.2250738585072014e-308",
                           "1e99999999999999999999",
                           "1e-99999999999999999999",
                           "1000.5",
                           "2000.25",
                           "-3.75",
                           "0.125",
                           "0.1",
                           "0.3",
                           "123456.789012"}) {
    // No stop after a failure here, so one run reports every bad row.
    expect_as_strtod(text);
  }
}

// The expected status is fixed rather than taken from strtod, which accepts "nan", "inf" and
// "0x1p3" itself.
TEST(Coordinates, OnlyTheDecimalGrammarIsANumber) {
  for (const char* text :
       {"",      "+",         "-",     ".",    "+.",    "-.e5",  "e5",  "1e",  "1e+",  "1e-",
        "1.2.3", "12abc",     "--1",   "+-1",  "1+",    "1e5.5", "nan", "NaN", "-nan", "inf",
        "+inf",  "-Infinity", "0x1p3", "0x10", "1_000", "1 2",   "END", "1d5", "\xff"}) {
    double value = 0;
    EXPECT_EQ(parse_coordinate(text, value), NumberStatus::NotANumber) << '"' << text << '"';
  }
}

// Leading zeros do not count towards the range, however many there are. 18446744073709551617 is
// 2^64 + 1, which would pass for 1 if a 64-bit sum wrapped unnoticed.
TEST(Ids, AreThirtyTwoBitIntegersWrittenAsRead) {
  struct Case {
    const char* text;
    NumberStatus status;
    // Compared only when the status is Ok; the 0 in the refused rows is a filler.
    std::int32_t value;
  };
  for (const Case& c :
       {Case{"7", NumberStatus::Ok, 7}, Case{"+7", NumberStatus::Ok, 7}, Case{"-0", NumberStatus::Ok, 0},
        Case{"40000", NumberStatus::Ok, 40000}, Case{"0000000000040", NumberStatus::Ok, 40},
        Case{"000000000000000000000000000000042", NumberStatus::Ok, 42},
        Case{"18446744073709551617", NumberStatus::OutOfRange, 0},
        Case{"2147483647", NumberStatus::Ok, 2147483647},
        Case{"-2147483648", NumberStatus::Ok, -2147483647 - 1},
        Case{"2147483648", NumberStatus::OutOfRange, 0}, Case{"-2147483649", NumberStatus::OutOfRange, 0},
        Case{"99999999999999999999999999", NumberStatus::OutOfRange, 0},
        Case{"", NumberStatus::NotANumber, 0}, Case{"-", NumberStatus::NotANumber, 0},
        Case{"7.0", NumberStatus::NotANumber, 0}, Case{"1e3", NumberStatus::NotANumber, 0},
        Case{"0x10", NumberStatus::NotANumber, 0}, Case{"12abc", NumberStatus::NotANumber, 0},
        Case{"+-1", NumberStatus::NotANumber, 0}}) {
    std::int32_t value = 0;
    EXPECT_EQ(parse_id(c.text, value), c.status) << c.text;
    if (c.status == NumberStatus::Ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
