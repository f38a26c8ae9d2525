// DOS text decoding in blocks: runs of CRs, CRs on every block and read
// boundary, a Ctrl-Z anywhere, must come out as the text with every CR
// dropped up to the first Ctrl-Z.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "in_process.h"
#include "input/input_file.h"

namespace {

using Decoding = InProcess;

// All that the input holds, line ends included, read in steps of odd sizes.
std::string characters_of(InputFile& input) {
  std::string text;
  for (std::size_t step = 1;; step = step % 61 + 7) {
    std::string_view next = input.ahead(step);
    if (next.empty()) return text;
    text += next;
    input.advance(next.size());
  }
}

std::string without_crs(const std::string& raw) {
  std::string text;
  for (char c : raw) {
    if (c == '\x1a') break;
    if (c != '\r') text += c;
  }
  return text;
}

TEST_F(Decoding, EveryCrIsDroppedUpToTheFirstCtrlZ) {
  std::mt19937_64 random(13);
  static const char Alphabet[] = "\r\r\r\r\n 0123456789.";
  // From less than a block to beyond a read, and a Ctrl-Z early, late or never.
  for (std::size_t size : {5, 15, 16, 17, 31, 100, 65'535, 65'536, 65'537, 300'000}) {
    for (int ctrl_z : {-1, 3, static_cast<int>(size) - 2}) {
      std::string raw;
      for (std::size_t i = 0; i < size; ++i) raw += Alphabet[random() % (sizeof Alphabet - 1)];
      if (ctrl_z >= 0 && static_cast<std::size_t>(ctrl_z) < size)
        raw[static_cast<std::size_t>(ctrl_z)] = '\x1a';
      auto input = input_of(raw);
      ASSERT_EQ(characters_of(*input), without_crs(raw)) << size << " bytes, Ctrl-Z at " << ctrl_z;
    }
  }
}

}  // namespace
