// DOS text decoding in blocks: runs of CRs, CRs on every block and read
// boundary, a Ctrl-Z anywhere, must come out as the text with every CR
// dropped up to the first Ctrl-Z. A CR may stay only right before an LF,
// where it reads as a blank before the line end; and the position is
// always a byte offset, CRs counted, between the last character read and
// the next.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/input_file.h"
#include "input/in_process.h"

namespace {

using Decoding = InProcess;

// All that the input holds, line ends included, read in steps of odd
// sizes; and the position before each step, by the characters read so far.
struct Read {
  std::string text;
  std::vector<std::pair<std::size_t, std::int64_t>> positions;
};

Read characters_of(InputFile& input) {
  Read read;
  for (std::size_t step = 1;; step = step % 61 + 7) {
    read.positions.emplace_back(read.text.size(), input.position());
    std::string_view next = input.ahead(step);
    if (next.empty()) return read;
    read.text += next;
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

// The byte offset of each character read (and of the end), matching them to
// the raw bytes in order: a CR read stands before an LF; every other CR was
// dropped.
std::vector<std::int64_t> offsets_of(const std::string& text, const std::string& raw) {
  std::vector<std::int64_t> offsets;
  std::size_t at = 0;
  for (char c : text) {
    while (raw[at] != c || (c == '\r' && raw[at + 1] != '\n')) ++at;
    offsets.push_back(static_cast<std::int64_t>(at++));
  }
  while (at < raw.size() && raw[at] == '\r') ++at;
  offsets.push_back(static_cast<std::int64_t>(at));
  return offsets;
}

TEST_F(Decoding, EveryCrIsDroppedUpToTheFirstCtrlZ) {
  std::mt19937_64 random(13);
  static const char Alphabet[] = "\r\r\r\r\n\n 0123456789.";
  // From less than a block to beyond a read, and a Ctrl-Z early, late or never.
  for (std::size_t size : {5, 15, 16, 17, 31, 100, 65'535, 65'536, 65'537, 300'000}) {
    for (int ctrl_z : {-1, 3, static_cast<int>(size) - 2}) {
      std::string raw;
      for (std::size_t i = 0; i < size; ++i) raw += Alphabet[random() % (sizeof Alphabet - 1)];
      if (ctrl_z >= 0 && static_cast<std::size_t>(ctrl_z) < size)
        raw[static_cast<std::size_t>(ctrl_z)] = '\x1a';
      auto input = input_of(raw);
      Read read = characters_of(*input);
      ASSERT_EQ(without_crs(read.text), without_crs(raw)) << size << " bytes, Ctrl-Z at " << ctrl_z;
      for (std::size_t i = 0; i < read.text.size(); ++i)
        if (read.text[i] == '\r') {
          ASSERT_EQ(read.text[i + 1], '\n') << "a CR left alone at " << i;
        }
      std::string before_ctrl_z = raw.substr(0, raw.find('\x1a'));
      std::vector<std::int64_t> offsets = offsets_of(read.text, before_ctrl_z);
      // Behind the last character read, and at the next one or in front of
      // the CRs dropped before it.
      for (auto [characters, position] : read.positions) {
        ASSERT_GE(position, characters == 0 ? 0 : offsets[characters - 1] + 1) << size << " bytes";
        ASSERT_LE(position, offsets[characters]) << size << " bytes, after " << characters << " characters";
      }
    }
  }
}

}  // namespace
