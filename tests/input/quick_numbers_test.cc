// The quick forms must give what the full parsers give, to the bit and to
// the character where the number ends, or decline; and they must take the
// forms the files are made of, or the readers lose their speed.
#include "numbers/quick_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "entries/kernels.h"
#include "numbers/number_format.h"
#include "numbers/numbers.h"
#include "numbers/random_digits.h"
#include "support/quick_coordinates.h"

namespace {

#ifdef KAVLOR_SANITIZED
constexpr int RandomCases = 200'000;
#else
constexpr int RandomCases = 2'000'000;
#endif

// `text` with what may follow a number in a file, padded so that the quick
// forms may read their room.
std::string in_buffer(const std::string& text) { return text + std::string(QuickNumberRoom, ' '); }

// Compares the quick form with the full parser on the start of `buffer`;
// true when the quick form took the number.
bool expect_quick_coordinate_agrees(const std::string& buffer) {
  const char* first = buffer.data();
  double quick = 12345;
  const char* quick_stop = parse_coordinate_quick(first, quick);
  if (quick_stop == nullptr) return false;
  double full = 54321;
  ParseResult result = parse_coordinate_prefix(first, first + buffer.size(), full);
  EXPECT_EQ(result.status, NumberStatus::Ok) << buffer;
  EXPECT_EQ(quick_stop - first, result.stop - first) << buffer;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(full))
      << buffer << ": " << quick << " instead of " << full;
  return true;
}

bool expect_quick_id_agrees(const std::string& buffer) {
  const char* first = buffer.data();
  std::int32_t quick = 12345;
  const char* quick_stop = parse_id_quick(first, quick);
  if (quick_stop == nullptr) return false;
  std::int32_t full = 54321;
  ParseResult result = parse_id_prefix(first, first + buffer.size(), full);
  EXPECT_EQ(result.status, NumberStatus::Ok) << buffer;
  EXPECT_EQ(quick_stop - first, result.stop - first) << buffer;
  EXPECT_EQ(quick, full) << buffer;
  return true;
}

using input_testing::digits;

// Digit counts on both sides of where the quick forms stop taking numbers,
// followed by anything that may follow a number or spoil it.
std::string random_text(std::mt19937_64& random) {
  static const char* const Signs[] = {"", "", "-", "+"};
  static const char* const Tails[] = {" ", "\n", ",", "\t", "e5", "E-2", "e", ".", ".5", "x", "-", "+", ""};
  std::string text = Signs[random() % 4];
  text += digits(random, static_cast<int>(random() % 10));
  if (random() % 4 != 0) text += '.' + digits(random, static_cast<int>(random() % 11));
  return text + Tails[random() % std::size(Tails)];
}

TEST(QuickNumbers, RandomTextsAreReadAsTheFullParsersReadThem) {
  std::mt19937_64 random(20261223);
  int quick_coordinates = 0;
  int quick_ids = 0;
  for (int i = 0; i < RandomCases; ++i) {
    std::string buffer = in_buffer(random_text(random));
    quick_coordinates += expect_quick_coordinate_agrees(buffer);
    quick_ids += expect_quick_id_agrees(buffer);
    if (testing::Test::HasFailure()) return;
  }
  // Both ways were taken often: the comparison above was not vacuous.
  EXPECT_GT(quick_coordinates, RandomCases / 4);
  EXPECT_GT(quick_ids, RandomCases / 8);
}

TEST(QuickNumbers, TakeTheUsualFormsAndDeclineTheRest) {
  struct Case {
    const char* text;
    bool coordinate_taken;
    bool id_taken;
  };
  // An ID is the digits in front of whatever follows them.
  const Case cases[] = {
      {"129192.344 ", true, true},
      {"-12881.226\n", true, true},
      {"4211077.2684,", true, true},
      {"9999999.99999999 ", true, true},  // seven whole digits, eight decimals
      {"+.5 ", false, false},             // a plus sign, rare, goes the full way
      {"+5 ", false, false},
      {"5. ", true, true},
      {"-0 ", true, true},
      {"-1234567\n", true, true},
      {"12345678 ", false, true},     // eight whole digits: an ID, but no quick coordinate
      {"-2147483648 ", false, true},  // the ID of ten digits, the range's ends
      {"2147483647 ", false, true},
      {"2147483648 ", false, false},  // beyond the range: the full parser says so
      {"12345678901 ", false, false},
      {"1.123456789 ", false, true},  // nine decimals
      {"1.5e3 ", false, true},        // an exponent
      {"7E2 ", false, true},
      {". ", false, false},
      {"- ", false, false},
      {"END", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    std::string buffer = in_buffer(c.text);
    EXPECT_EQ(expect_quick_coordinate_agrees(buffer), c.coordinate_taken) << '"' << c.text << '"';
    EXPECT_EQ(expect_quick_id_agrees(buffer), c.id_taken) << '"' << c.text << '"';
  }
}

// The eight-character scan stands in where there is no SSE2; both scans
// must agree with the full parser, and on the text they keep.
TEST(QuickNumbers, BothScansReadAsTheFullParserReads) {
  struct Variant {
    const char* name;
    const char* (*parse)(const char*, double&, CoordinateText*);
  };
  const Variant variants[] = {
    {"words", number_detail::parse_coordinate_quick<true, number_detail::scan_coordinate_by_words>},
#if defined(KAVLOR_VECTOR_KERNELS)
    {"vector",
     number_detail::parse_coordinate_quick<true, entry_kernels::vector_detail::scan_coordinate_by_vector>},
#endif
  };
  std::mt19937_64 random(20270101);
  for (int i = 0; i < RandomCases; ++i) {
    std::string buffer = in_buffer(random_text(random));
    const char* first = buffer.data();
    double full = 0;
    ParseResult result = parse_coordinate_prefix(first, first + buffer.size(), full);
    double dispatched = 0;
    CoordinateText expected_text;
    const char* expected_stop = parse_coordinate_quick(first, dispatched, expected_text);
    for (const Variant& variant : variants) {
      double quick = 12345;
      CoordinateText text;
      const char* stop = variant.parse(first, quick, &text);
      ASSERT_EQ(stop, expected_stop) << variant.name << ": " << buffer;
      if (stop == nullptr) continue;
      ASSERT_EQ(result.stop, stop) << variant.name << ": " << buffer;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(full))
          << variant.name << ": " << buffer;
      ASSERT_EQ(text.length, expected_text.length) << variant.name << ": " << buffer;
      ASSERT_EQ(text.padding, expected_text.padding) << variant.name << ": " << buffer;
    }
  }
}

// The forms of double-precision exports, read by the scientific quick form:
// the value of the full parser to the bit wherever it takes the number, and
// it takes nearly all of those of up to sixteen significant digits.
TEST(QuickNumbers, TheScientificFormReadsAsTheFullParserReads) {
  std::mt19937_64 random(20261224);
  int taken = 0;
  int written_from_digits = 0;
  const int cases = RandomCases / 4;
  for (int i = 0; i < cases; ++i) {
    double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 90);
    if (random() % 2 == 0) value = -value;
    char text[64];
    static const char* const Formats[] = {"%.14E", "%.15e", "%+.9E", "%.16g", "%.17g", "%.6f", "%.12E"};
    std::snprintf(text, sizeof text, Formats[random() % std::size(Formats)], value);
    std::string buffer = in_buffer(text);
    const char* first = buffer.data();
    double full = 2;
    ParseResult result = parse_coordinate_prefix(first, first + buffer.size(), full);
    struct Scan {
      const char* name;
      const char* (*scientific)(const char*, double&, CoordinateText*);
    };
    const Scan scans[] = {
      {"scalar", entry_kernels::ScalarKernels::scientific},
#if defined(KAVLOR_VECTOR_KERNELS)
      {"vector", entry_kernels::VectorKernels::scientific},
#endif
    };
    for (const Scan& scan : scans) {
      double quick = 1;
      CoordinateText kept;
      const char* stop = scan.scientific(first, quick, &kept);
      if (stop == nullptr) continue;
      ++taken;
      ASSERT_EQ(result.status, NumberStatus::Ok) << scan.name << ": " << text;
      ASSERT_EQ(stop, result.stop) << scan.name << ": " << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(full))
          << scan.name << ": " << text;
      // The text or the digits kept give the record the bytes of the value.
      char expected[400];
      std::snprintf(expected, sizeof expected, "%f", full);
      char written[32];
      const char* end = nullptr;
      if (kept.kind == CoordinateText::Kind::Plain)
        end = number_format::write_fixed6(written, kept);
      else if (kept.kind == CoordinateText::Kind::Decimal)
        end = number_format::write_fixed6_of_decimal(written, std::signbit(full), kept.digits, kept.scale);
      if (end == nullptr) continue;
      ++written_from_digits;
      ASSERT_EQ(std::string(static_cast<const char*>(written), end), expected) << scan.name << ": " << text;
    }
  }
  EXPECT_GT(taken, cases / 3);
  EXPECT_GT(written_from_digits, cases / 10);
}

// A number in E notation keeps the text "%f" writes of it where its own
// digits give it in one piece: cut at six decimals, the sixth raised where
// more than half is cut, and never where only the double can tell.
TEST(QuickNumbers, ETextsKeepTheTextPrintfWritesOfThem) {
  struct Case {
    const char* text;
    const char* kept;  // null: nothing kept
  } cases[] = {
      {"1.29192344766000E+05", "129192.344766"},
      {"1.29192344766500E+05", nullptr},  // exactly half
      {"1.29192344766501E+05", "129192.344767"},
      {"1.29192344766900E+05", "129192.344767"},
      {"1.29192344769700E+05", nullptr},
      {"-4.21107726848400E+06", "-4211077.268484"},
      {"9.99999999999999E+07", nullptr},
      {"1.23456789012345E+08", nullptr},  // a carry; 9 digits
      {"-0.00000000000000E+00", "-0.000000"},
      {"0.12345678901234E+02", nullptr},
      {"5.00000000000000E-01", nullptr},
      {"1.5E+02", nullptr},  // no digits to cut
      {"1.2345678E+00", "1.234568"},
      {"1.2345675000000E+00", nullptr},
  };
  for (const Case& c : cases) {
    std::string buffer = in_buffer(c.text);
    double value;
    CoordinateText kept;
    ASSERT_NE(entry_kernels::ScalarKernels::scientific(buffer.data(), value, &kept), nullptr) << c.text;
    const char* digits = buffer.data() + (buffer[0] == '-');
    const char* end = std::strchr(buffer.data(), 'E');
    int exponent = std::atoi(end + 1);
    CoordinateText text;
    bool taken = keep_fixed6_of_scientific(buffer.data(), digits, end, exponent, text);
    EXPECT_EQ(taken, c.kept != nullptr) << c.text;
    if (taken) {
      EXPECT_EQ(text.kind, CoordinateText::Kind::Plain) << c.text;
      EXPECT_EQ(std::string(text.chars, text.length), c.kept) << c.text;
    }
  }
}

// The readers take an X and a Y on one line together, with one division
// for both: each must come out as the full parser reads it alone, and the
// pair is declined unless both are of the quick forms.
TEST(QuickNumbers, PairsAreReadAsTheFullParserReadsEachNumber) {
  struct Kernels {
    const char* name;
    const char* (*pair)(const char*, double&, CoordinateText&, double&, CoordinateText&);
  };
  const Kernels kernel_sets[] = {
    {"scalar", entry_kernels::ScalarKernels::pair},
#if defined(KAVLOR_VECTOR_KERNELS)
    {"vector", entry_kernels::VectorKernels::pair},
#endif
  };
  std::mt19937_64 random(20261222);
  static const char* const Between[] = {" ", "   ", "\t", ",", "\r\n", ""};
  int taken = 0;
  for (int i = 0; i < RandomCases / 4; ++i) {
    std::string x_text = random_text(random);
    std::string between = Between[random() % std::size(Between)];
    std::string y_text = random_text(random);
    for (const Kernels& kernels : kernel_sets) {
      std::string buffer = in_buffer(x_text + between + y_text) + std::string(2 * QuickNumberRoom, ' ');
      const char* first = buffer.data();
      double x = 1;
      double y = 2;
      CoordinateText x_kept;
      CoordinateText y_kept;
      const char* stop = kernels.pair(first, x, x_kept, y, y_kept);
      double x_alone = 3;
      CoordinateText x_alone_kept;
      const char* x_stop = parse_coordinate_quick(first, x_alone, x_alone_kept);
      if (stop == nullptr) continue;
      ++taken;
      ASSERT_NE(x_stop, nullptr) << buffer;
      const char* y_first = entry_kernels::pass_blanks_between(x_stop);
      ASSERT_NE(y_first, nullptr) << buffer;
      double x_full = 4;
      double y_full = 5;
      const char* end = buffer.data() + buffer.size();
      ASSERT_EQ(parse_coordinate_prefix(first, end, x_full).stop, x_stop) << buffer;
      ASSERT_EQ(parse_coordinate_prefix(y_first, end, y_full).stop, stop) << buffer;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(x_full)) << buffer;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(y), std::bit_cast<std::uint64_t>(y_full)) << buffer;
      ASSERT_EQ(x_kept.kind, x_alone_kept.kind) << buffer;
      ASSERT_EQ(x_kept.length, x_alone_kept.length) << buffer;
      ASSERT_EQ(x_kept.padding, x_alone_kept.padding) << buffer;
      CoordinateText y_alone_kept;
      double y_alone = 6;
      parse_coordinate_quick(y_first, y_alone, y_alone_kept);
      ASSERT_EQ(y_kept.kind, y_alone_kept.kind) << buffer;
      ASSERT_EQ(y_kept.length, y_alone_kept.length) << buffer;
      ASSERT_EQ(y_kept.padding, y_alone_kept.padding) << buffer;
    }
  }
  EXPECT_GT(taken, RandomCases / 400);  // about one pair in thirty is of the quick forms
}

}  // namespace
