// Coordinates of every size a double holds, in every written form, through
// whole runs: the records must be what printf writes of what strtod reads,
// and the binary records those values, however long their texts, whether
// the entries stand in a few bytes, in one long line or in many MiB read
// by worker threads.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/numbers_of_any_size.h"
#include "support/program.h"

using testing_support::coordinate_of_any_size;
using testing_support::fixed6;
using testing_support::run_kavlor;
using testing_support::ScratchDirectory;
using testing_support::WrittenCoordinate;

namespace {

// An input with the records and the values it must convert to.
struct Converted {
  std::string ung;
  std::string vec;
  std::vector<double> values;  // X and Y of every point or vertex, in order
};

void add_pair(Converted& file, std::mt19937_64& random, const char* lead) {
  WrittenCoordinate x = coordinate_of_any_size(random);
  WrittenCoordinate y = coordinate_of_any_size(random);
  file.ung +=
      lead + x.text + (random() % 2 == 0 ? " " : "   ") + y.text + (random() % 3 == 0 ? "\n" : "\r\n");
  file.vec += fixed6(x.value) + " " + fixed6(y.value) + "\r\n";
  file.values.push_back(x.value);
  file.values.push_back(y.value);
}

Converted points(int count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  Converted file;
  for (int id = 1; id <= count; ++id) {
    file.ung += std::to_string(id) + "  ";
    file.vec += std::to_string(id) + " 1\r\n";
    add_pair(file, random, "");
  }
  file.ung += "END\n";
  file.vec += "0 0\r\n";
  return file;
}

// Lines of the given vertex counts: their counts' digits change from line
// to line, which moves a record behind a first line of another length.
Converted lines(const std::vector<int>& counts, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  Converted file;
  int id = 0;
  for (int count : counts) {
    file.ung += std::to_string(++id) + "\n";
    file.vec += std::to_string(id) + " " + std::to_string(count) + "\r\n";
    for (int v = 0; v < count; ++v) {
      file.vec += " ";
      add_pair(file, random, v % 2 == 0 ? "" : "  ");
    }
    file.ung += "END\n";
  }
  file.ung += "END\n";
  file.vec += "0 0\r\n";
  return file;
}

// The 1e308 line that once overran the room of its records' text.
Converted line_of_largest(int vertices) {
  Converted file{"1\n", "1 " + std::to_string(vertices) + "\r\n", {}};
  for (int v = 0; v < vertices; ++v) {
    file.ung += "1e308 -1e308\n";
    file.vec += " " + fixed6(1e308) + " " + fixed6(-1e308) + "\r\n";
    file.values.insert(file.values.end(), {1e308, -1e308});
  }
  file.ung += "END\nEND\n";
  file.vec += "0 0\r\n";
  return file;
}

double value_at(const std::string& bytes, std::size_t at) {
  std::uint64_t bits = 0;
  for (std::size_t n = 0; n < 8; ++n)
    bits |= std::uint64_t{static_cast<unsigned char>(bytes.at(at + n))} << (8 * n);
  return std::bit_cast<double>(bits);
}

// The coordinates of a binary vector file of points or of lines: behind its
// header, a point's ID, X and Y; a line's ID, box and count, then its vertices.
std::vector<double> binary_values(const std::string& vct) {
  constexpr std::size_t Header = 261;
  std::vector<double> values;
  bool lines = vct.at(0) == 2;
  for (std::size_t at = Header; at < vct.size();) {
    std::size_t pairs = 1;
    if (lines) {
      pairs = static_cast<unsigned char>(vct.at(at + 40)) | static_cast<unsigned char>(vct.at(at + 41)) << 8 |
              static_cast<unsigned char>(vct.at(at + 42)) << 16 |
              static_cast<std::size_t>(static_cast<unsigned char>(vct.at(at + 43))) << 24;
      at += 44;
    } else {
      at += 8;
    }
    for (std::size_t n = 0; n < 2 * pairs; ++n, at += 8) values.push_back(value_at(vct, at));
  }
  return values;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n)
    if (std::bit_cast<std::uint64_t>(a[n]) != std::bit_cast<std::uint64_t>(b[n])) return false;
  return true;
}

struct Case {
  const char* name;
  Converted file;
};

// A few bytes; many MiB, which worker threads read in chunks; one line
// longer than a line is held in memory.
std::vector<Case> cases() {
  return {
      {"one point", points(1, 1)},
      {"a few points", points(40, 2)},
      {"points over many MiB", points(24'000, 3)},
      {"a line of the largest", line_of_largest(37)},
      {"a few lines", lines({2, 3, 12, 2}, 4)},
      {"lines of counts of every length, over many MiB",
       lines({2, 12, 1234, 3, 9, 10'000, 100, 2, 4'321}, 5)},
      {"one long line", lines({40'000}, 6)},
  };
}

TEST(NumberSizes, RecordsAreWhatPrintfWritesOfWhatStrtodReads) {
  ScratchDirectory dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    dir.write("IN.UNG", c.file.ung);
    for (const char* threads : {"1", "8"}) {
      SCOPED_TRACE(std::string(threads) + " threads");
      auto result = run_kavlor({"--threads", threads, "--span", "1", "--unit", "m", "IN.UNG", "OUT.UNG"}, "",
                               dir.path());
      ASSERT_EQ(result.exit_status, 0) << result.err;
      EXPECT_TRUE(dir.read("OUT.VEC") == c.file.vec) << "the vector file differs";

      result = run_kavlor(
          {"--threads", threads, "--format", "vct", "--span", "1", "--unit", "m", "IN.UNG", "OUT.UNG"}, "",
          dir.path());
      ASSERT_EQ(result.exit_status, 0) << result.err;
      EXPECT_TRUE(same_bits(binary_values(dir.read("OUT.vct")), c.file.values)) << "the binary values differ";

      result =
          run_kavlor({"--threads", threads, "--dry-run", "--span", "1", "--unit", "m", "IN.UNG", "DRY.UNG"},
                     "", dir.path());
      EXPECT_EQ(result.exit_status, 0) << result.err;
    }
  }
}

}  // namespace
