// The number grammar of the span prompt, as a table of typed texts.
#include "console/number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace console {
namespace {

struct Case {
  const char* text;
  bool ok;
  std::size_t length;
  double value;
};

TEST(ScanDecimal, ReadsTheDecimalGrammarAndStopsWhereItEnds) {
  const Case cases[] = {
      {"1", true, 1, 1},
      {"12 m", true, 2, 12},
      {"-1", true, 2, -1},
      {"+2.5", true, 4, 2.5},
      {"2.5e3", true, 5, 2500},
      {"2.5E+3x", true, 6, 2500},
      {"1e-2", true, 4, 0.01},
      {"1.", true, 2, 1},
      {".5", true, 2, 0.5},
      {"-.5", true, 3, -0.5},
      {"0", true, 1, 0},
      {"007", true, 3, 7},
      {"1e", true, 1, 1},  // an exponent marker without digits is left over
      {"1e+", true, 1, 1},
      {"3,5", true, 1, 3},
      {"1e100", true, 5, 1e100},
      {"1e-400", true, 6, 0},  // too small: rounds to zero, as strtod does
      {"1.7976931348623157e308", true, 22, DBL_MAX},
  };
  for (const Case& c : cases) {
    NumberScan scan = scan_decimal(c.text);
    EXPECT_TRUE(scan.ok) << c.text;
    EXPECT_EQ(scan.length, c.length) << c.text;
    EXPECT_EQ(scan.value, c.value) << c.text;
  }
}

TEST(ScanDecimal, RefusesWhatIsNotADecimalNumber) {
  for (const char* text : {"", "m", ".", "-", "+.", "e5", " 1", "inf", "-inf", "nan", "infinity", "0x10",
                           "-0X1p3", "1e999", "-1e400"}) {
    EXPECT_FALSE(scan_decimal(text).ok) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace console
