// The numbers of an ungenerate file: IDs as "%d" reads them (32-bit) and
// coordinates as "%lf" reads them, decimal only. The parsers allocate nothing;
// coordinates are rounded exactly as strtod rounds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

enum class NumberStatus {
  Ok,
  NotANumber,  // nothing of the expected form stands there
  OutOfRange,  // a well-formed number beyond the range of the type
};

// A decimal digit, whatever the locale.
constexpr bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Where a parse stopped: behind the number (one out of range too), or at
// the start when no number stands there.
struct ParseResult {
  const char* stop;
  NumberStatus status;
};

// The longest number of the grammar at the start of [first, last): an
// optional sign ('+' or '-'), digits with an optional decimal point and an
// optional exponent. A value too small for a double becomes zero of its sign,
// as strtod gives it; one too large is OutOfRange.
ParseResult parse_coordinate_prefix(const char* first, const char* last, double& value);
// An optional sign and decimal digits, from -2147483648 to 2147483647.
ParseResult parse_id_prefix(const char* first, const char* last, std::int32_t& value);

// The same for a whole field: anything after the number makes it NotANumber.
NumberStatus parse_coordinate(std::string_view field, double& value);
NumberStatus parse_id(std::string_view field, std::int32_t& value);

// What a reader kept of how a coordinate was written, so that the record
// writer can take the "%f" text from it in place of formatting the value.
struct CoordinateText {
  enum class Kind : std::uint8_t {
    // Nothing: the value is formatted.
    None,
    // The text itself, which tells the value to the millionth: an optional
    // '-', one to seven whole digits with no leading zero (a lone 0 apart),
    // then optionally a point and up to six decimals; or the "%f" text of
    // the number, made of its own digits.
    Plain,
    // The number's up to fifteen significant digits, the integer `digits`
    // scaled by 10^scale.
    Decimal,
  };
  Kind kind = Kind::None;

  // Plain: the first `length` characters are the number's.
  char chars[16] = {};
  // Where those characters stand while the text they were read from does,
  // in place of `chars` (null: in `chars`); sixteen are readable there.
  const char* source = nullptr;
  std::uint8_t length = 0;
  // Where the zeros that make six decimals start in ".000000": at 0 for a
  // number with no point, 1 + decimals for one with a point, 7 for a text
  // with six decimals already.
  std::uint8_t padding = 0;

  // Decimal.
  std::int8_t scale = 0;
  std::uint64_t digits = 0;

  const char* text() const { return source != nullptr ? source : chars; }
  // The characters copied into `chars`, for a text that outlives what it
  // was read from.
  void own() {
    if (source == nullptr) return;
    std::memcpy(chars, source, sizeof chars);
    source = nullptr;
  }
  void keep_decimal(std::uint64_t decimal_digits, int decimal_scale) {
    kind = Kind::Decimal;
    digits = decimal_digits;
    scale = static_cast<std::int8_t>(decimal_scale);
  }
};
