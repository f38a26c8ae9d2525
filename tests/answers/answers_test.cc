// The span and unit answers: what each form gives, and the reason that
// refuses it.
#include "answers/answers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Answers, SpanIsOneNumberAlone) {
  struct Case {
    const char* answer;
    SpanProblem problem;
    double span;
  };
  // DecimalComma is for an answer that would be a number with a full stop in place of its one
  // comma: "1,5" is, but "1,5,5" has two commas, "1,000.5" has a full stop as well and "," has no
  // digits. 1e400 is well formed yet beyond the largest double, about 1.8e308, hence TooLarge.
  const Case cases[] = {
      {"2.5e3", SpanProblem::None, 2500},
      {"  -1 \t", SpanProblem::None, -1},
      {"0", SpanProblem::None, 0},
      {"1,5", SpanProblem::DecimalComma, 0},
      {" -0,25e2 ", SpanProblem::DecimalComma, 0},
      {"1,5,5", SpanProblem::NotANumber, 0},
      {"1,000.5", SpanProblem::NotANumber, 0},
      {",", SpanProblem::NotANumber, 0},
      {"5km", SpanProblem::NotANumber, 0},
      {"12 m", SpanProblem::NotANumber, 0},
      {"", SpanProblem::NotANumber, 0},
      {"inf", SpanProblem::NotANumber, 0},
      {"1e400", SpanProblem::TooLarge, 0},
      {"-1e400", SpanProblem::TooLarge, 0},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so that a refused answer must leave 0 here and cannot pass on the
    // number read before it.
    double span = 0;
    EXPECT_EQ(span_problem(c.answer, span), c.problem) << c.answer;
    EXPECT_EQ(span, c.span) << c.answer;
  }
}

TEST(Answers, RefusalsQuoteTheAnswerAndSayWhy) {
  double span = 0;
  EXPECT_EQ(span_reason(span_problem("1,5", span)), "is not a number: the decimal separator is a full stop");
  EXPECT_EQ(span_reason(span_problem("1e400", span)), "is too large");
  EXPECT_EQ(span_reason(span_problem("abc", span)), "is not a number");
  EXPECT_EQ(read_span("1,5", span), "the span \"1,5\" is not a number");
  EXPECT_EQ(read_span("1e400", span), "the span \"1e400\" is too large");
  // An empty reason means the answer was taken; the value comes back through `span`, here 7 with
  // the blanks around it ignored.
  EXPECT_EQ(read_span(" 7 ", span), "");
  EXPECT_EQ(span, 7);
  EXPECT_EQ(unit_refusal("furlong"),
            "the unit \"furlong\" is not one of m, ft, km, mi, deg, rad (or metres, "
            "feet, kilometres, miles, degrees, radians)");
}

TEST(Answers, UnitIsAKeyOrANameInAnyCase) {
  struct Case {
    const char* answer;
    const char* unit;  // null: refused
  };
  // A single letter is a key: metres have m, so miles take i. Longer answers must match a whole
  // unit or name, so "mil" is refused although "mile" begins with it.
  const Case cases[] = {
      {"m", "m"},
      {"F", "ft"},
      {" k ", "km"},
      {"i", "mi"},
      {"D", "deg"},
      {"r", "rad"},
      {"FT", "ft"},
      {"Deg", "deg"},
      {"RAD", "rad"},
      {"x", nullptr},
      {"mil", nullptr},
      {"", nullptr},
      // Full names, singular and plural, both spellings.
      {"meter", "m"},
      {"Metres", "m"},
      {"METERS", "m"},
      {"foot", "ft"},
      {"Feet", "ft"},
      {"kilometer", "km"},
      {"kilometres", "km"},
      {"mile", "mi"},
      {"Miles", "mi"},
      {"degree", "deg"},
      {"DEGREES", "deg"},
      {"radian", "rad"},
      {" radians ", "rad"},
      {"metrs", nullptr},
      {"feets", nullptr},
  };
  for (const Case& c : cases) {
    const char* unit = unit_named(c.answer);
    if (c.unit == nullptr)
      EXPECT_EQ(unit, nullptr) << c.answer;
    else
      EXPECT_STREQ(unit, c.unit) << c.answer;
  }
}

// Names GDAL builds a system from, and words of the operator's own; a
// misspelt UTM name, which GDAL would read as geographic without a word,
// is refused.
TEST(RefSystem, AcceptsTheNamesGdalKnowsAndWordsOfTheOperatorsOwn) {
  for (const char* name : {"plane", "latlong", "utm-31n", "utm-1s", "utm-01n", "utm-60s", "UTM-31N",
                           "us83tx1", "mercator.world"})
    EXPECT_EQ(ref_system_refusal(name), "") << name;
  // Beginning with utm commits a name to the whole zone form, so "utmost" is refused though it has
  // no blank or colon. Zones 0 and 61 lie just outside the range, and "utm-031n" has a digit too
  // many.
  for (const char* name : {"utm31n", "utmost", "utm-0n", "utm-61n", "utm-99n", "utm-31", "utm-31x",
                           "utm-031n", "utm-3an", "UTM_31N", "", "my plane", "a:b", "tab\there", "line\nend"})
    EXPECT_EQ(ref_system_refusal(name),
              std::string("the reference system \"") + name +
                  "\" is not one of plane, latlong (EPSG:4326), utm-NNn (EPSG:326NN) "
                  "or utm-NNs (EPSG:327NN), NN a zone from 1 to 60, or a name of your "
                  "own without blanks or colons")
        << name;
}

// The EPSG codes of WGS 84 and its UTM zones stand for the names GDAL
// builds those systems from; other codes are refused.
TEST(RefSystem, EpsgCodesOfWgs84AndItsUtmZones) {
  struct Case {
    const char* code;
    const char* name;  // empty: not one of them
  };
  // The last two digits are the zone, after 326 for north and 327 for south: 32733 gives utm-33s,
  // and 32601 gives utm-1n without a leading zero. 32600 and 32661 would be zones 0 and 61.
  const Case cases[] = {
      {"EPSG:4326", "latlong"},  {"epsg:32631", "utm-31n"},
      {"EPSG:32601", "utm-1n"},  {"EPSG:32760", "utm-60s"},
      {"EPSG:32733", "utm-33s"}, {"EPSG:32600", ""},
      {"EPSG:32661", ""},        {"EPSG:3857", ""},
      {"EPSG:326311", ""},       {"EPSG:", ""},
      {"EPSG:4326 ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ref_system_of_epsg(c.code), c.name) << c.code;
    // The two functions must agree: a code is accepted just when it has a name, despite the colon
    // that the operator's own names may not contain.
    EXPECT_EQ(ref_system_refusal(c.code).empty(), *c.name != '\0') << c.code;
  }
}

}  // namespace
