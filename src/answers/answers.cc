/*
 * Turns the text of an answer into a value, or into the words that refuse it. A span is trimmed,
 * parsed by parse_coordinate and classed as a SpanProblem, which span_reason puts into words;
 * read_span joins both steps into one message. A unit is found through its one-letter key or a
 * table of names. A reference system passes by the shape of its name or through its EPSG code. No
 * state is kept here between calls.
 */
#include "answers/answers.h"

#include "numbers/numbers.h"

namespace {

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view Blanks = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  // A non-blank exists by now, so the search from the end can't fail: " 12 " gives first 1, last 2
  // and a length of 2.
  return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Folds ASCII letters only; other bytes of a name must match exactly.
int lower(int ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; }

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One comma where the full stop of a number belongs, as the locales that
// write decimals that way have it.
bool number_with_decimal_comma(std::string_view text) {
  std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return false;
  std::string with_stop(text);
  with_stop[comma] = '.';
  double ignored = 0;
  // "1,5" is tried as "1.5"; a number that is out of range even with the stop counts as no decimal
  // comma.
  return parse_coordinate(with_stop, ignored) == NumberStatus::Ok;
}

// "utm-" (in any case), a zone from 1 to 60 in one or two digits, then n or
// s (in any case): the names from which GDAL builds a UTM system.
bool is_utm_name(std::string_view name) {
  // The size test comes first because substr and back need the characters; it leaves one or two
  // for the zone, as in "utm-7n" and "utm-33s".
  if (name.size() < 6 || name.size() > 7 || !same_letters(name.substr(0, 4), "utm-")) return false;
  std::string_view zone = name.substr(4, name.size() - 5);
  int number = 0;
  for (char digit : zone) {
    if (!is_digit(digit)) return false;
    number = number * 10 + (digit - '0');
  }
  char hemisphere = static_cast<char>(lower(static_cast<unsigned char>(name.back())));
  return number >= 1 && number <= 60 && (hemisphere == 'n' || hemisphere == 's');
}

}  // namespace

SpanProblem span_problem(std::string_view answer, double& span) {
  std::string_view text = trimmed(answer);
  double value = 0;
  switch (parse_coordinate(text, value)) {
    case NumberStatus::Ok:
      // The only write to `span`: after a refusal the caller's value is unchanged.
      span = value;
      return SpanProblem::None;
    case NumberStatus::OutOfRange:
      return SpanProblem::TooLarge;
    case NumberStatus::NotANumber:
      break;
  }
  return number_with_decimal_comma(text) ? SpanProblem::DecimalComma : SpanProblem::NotANumber;
}

std::string span_reason(SpanProblem problem) {
  switch (problem) {
    case SpanProblem::None:
      return {};
    case SpanProblem::DecimalComma:
      return "is not a number: the decimal separator is a full stop";
    case SpanProblem::TooLarge:
      return "is too large";
    case SpanProblem::NotANumber:
      break;
  }
  return "is not a number";
}

std::string read_span(std::string_view answer, double& span) {
  SpanProblem problem = span_problem(answer, span);
  if (problem == SpanProblem::None) return {};
  if (problem == SpanProblem::DecimalComma) problem = SpanProblem::NotANumber;
  // Quotes the answer untrimmed, as it was given.
  return "the span \"" + std::string(answer) + "\" " + span_reason(problem);
}

const char* unit_for_key(int key) {
  switch (key) {
    case 'm':
      return "m";
    case 'f':
      return "ft";
    case 'k':
      return "km";
    case 'i':
      return "mi";
    case 'd':
      return "deg";
    case 'r':
      return "rad";
    default:
      return nullptr;
  }
}

const char* unit_named(std::string_view answer) {
  // The units as people write them out: singular and plural, British and
  // American spellings.
  struct UnitName {
    const char* name;
    const char* unit;
  };
  static constexpr UnitName Names[] = {
      {"ft", "ft"},         {"km", "km"},        {"mi", "mi"},         {"deg", "deg"},
      {"rad", "rad"},       {"meter", "m"},      {"meters", "m"},      {"metre", "m"},
      {"metres", "m"},      {"foot", "ft"},      {"feet", "ft"},       {"kilometer", "km"},
      {"kilometers", "km"}, {"kilometre", "km"}, {"kilometres", "km"}, {"mile", "mi"},
      {"miles", "mi"},      {"degree", "deg"},   {"degrees", "deg"},   {"radian", "rad"},
      {"radians", "rad"},
  };
  std::string_view name = trimmed(answer);
  // One character is looked up as a key only, so "K" gives km and "x" null; the table holds no
  // one-letter names.
  if (name.size() == 1) return unit_for_key(lower(static_cast<unsigned char>(name[0])));
  for (const UnitName& named : Names)
    if (same_letters(name, named.name)) return named.unit;
  return nullptr;
}

std::string unit_refusal(std::string_view answer) {
  return "the unit \"" + std::string(answer) +
         "\" is not one of m, ft, km, mi, deg, rad (or metres, feet, kilometres, miles, degrees, radians)";
}

std::string ref_system_of_epsg(std::string_view name) {
  if (name.size() < 6 || !same_letters(name.substr(0, 5), "epsg:")) return {};
  std::string_view code = name.substr(5);
  if (code == "4326") return "latlong";
  if (code.size() != 5 || (code.substr(0, 3) != "326" && code.substr(0, 3) != "327")) return {};
  if (!is_digit(code[3]) || !is_digit(code[4])) return {};
  int zone = (code[3] - '0') * 10 + (code[4] - '0');
  if (zone < 1 || zone > 60) return {};
  // The third digit picks the hemisphere, and a leading zero of the zone is dropped: 32607 gives
  // "utm-7n", 32733 "utm-33s".
  return "utm-" + std::to_string(zone) + (code[2] == '6' ? "n" : "s");
}

std::string ref_system_refusal(std::string_view name) {
  // An empty name has to be ruled out here, as the loop finds nothing wrong with it.
  bool plain = !name.empty();
  for (char ch : name)
    if (static_cast<unsigned char>(ch) <= ' ' || ch == '\x7f' || ch == ':') plain = false;
  // A misspelt UTM name would give GDAL a geographic system without a word.
  bool utm_like = name.size() >= 3 && same_letters(name.substr(0, 3), "utm");
  // Anything starting with "utm" must be a complete UTM name, so "utm33" is refused, as is a name
  // like "utmost".
  if (plain && (!utm_like || is_utm_name(name))) return {};
  // The colon has made "EPSG:32633" fail the test above, so known codes are let through here.
  if (!ref_system_of_epsg(name).empty()) return {};
  return "the reference system \"" + std::string(name) +
         "\" is not one of plane, latlong (EPSG:4326), utm-NNn (EPSG:326NN) or utm-NNs (EPSG:327NN), NN "
         "a zone from 1 to 60, or a name of your own without blanks or colons";
}
