// DOS text decoding in blocks: the input is every byte in front of the first
// Ctrl-Z, wherever it falls among the blocks and reads, CRs included (a CR
// is a blank to the grammar); and the position is always the byte offset of
// the next character.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "host/input_file.h"
#include "support/scratch_directory.h"

namespace {

// Input files made in a scratch directory and opened by the host's calls,
// as the input opening opens them.
class Decoding : public testing::Test {
 protected:
  std::unique_ptr<InputFile> input_of(const std::string& content) {
    std::string path = dir_.write("IN.UNG", content).string();
    int fd = host_files().open(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    FileStatus info{};
    EXPECT_EQ(host_files().fstat(fd, &info), 0) << path;
    return std::make_unique<InputFile>(fd, "IN.UNG", info);
  }

  testing_support::ScratchDirectory dir_;
};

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

TEST_F(Decoding, EveryByteIsReadUpToTheFirstCtrlZ) {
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
      ASSERT_EQ(read.text, raw.substr(0, raw.find('\x1a'))) << size << " bytes, Ctrl-Z at " << ctrl_z;
      for (auto [characters, position] : read.positions)
        ASSERT_EQ(position, static_cast<std::int64_t>(characters)) << size << " bytes";
    }
  }
}

}  // namespace
