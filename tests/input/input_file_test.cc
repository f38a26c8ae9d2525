// The input as the readers see it: DOS text decoding, spans that end at line
// ends across buffer refills, and reads that fail.
#include "host/input_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "failure/run_end.h"
#include "in_process.h"
#include "support/ending.h"

namespace {

using InputFileTest = InProcess;

// The spans of the whole input, one after another.
std::vector<std::string> spans_of(InputFile& input) {
  std::vector<std::string> spans;
  for (bool last = false; !last;) {
    std::string_view span = input.next_span(last);
    spans.emplace_back(span);
    input.pass(span.size(), static_cast<std::uint64_t>(std::count(span.begin(), span.end(), '\n')));
  }
  return spans;
}

TEST_F(InputFileTest, EndsAtTheFirstCtrlZ) {
  auto input = input_of(
      "1\r\n2.5\r\r,3\t\v\f-4\r\n\r\n1\r2 E\rND\r\n\x1a"
      "5 6\n");
  EXPECT_EQ(spans_of(*input), std::vector<std::string>{"1\r\n2.5\r\r,3\t\v\f-4\r\n\r\n1\r2 E\rND\r\n"});
  EXPECT_EQ(input->position(), 29);  // the byte offset of the Ctrl-Z, CRs counted
  EXPECT_EQ(input->line(), 5U);
}

TEST_F(InputFileTest, SpansEndAtLineEndsAcrossBufferRefills) {
  // Lines straddle every refill boundary somewhere in 3 MiB.
  std::string content;
  std::uint64_t lines = 0;
  for (int i = 0; content.size() < 3 * 1024 * 1024; ++i) {
    content += std::to_string(i * 7919) + "." + std::to_string(i % 1000);
    content += i % 3 == 0 ? "\r\n" : " \r ";
    lines += i % 3 == 0;
  }
  content += "1 2";
  auto input = input_of(content);
  std::vector<std::string> spans = spans_of(*input);
  std::string joined;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i + 1 < spans.size()) {
      ASSERT_TRUE(spans[i].ends_with('\n')) << i;
    }
    joined += spans[i];
  }
  EXPECT_EQ(joined, content);
  EXPECT_EQ(input->line(), lines + 1);
  // Back at the start, the input reads the same again.
  input->resume_at(0, 1);
  EXPECT_EQ(spans_of(*input), spans);
}

TEST_F(InputFileTest, AFailedReadEndsTheRunWithTheReason) {
  std::string content(3 * 1024 * 1024, ' ');
  content += "5\n";
  auto input = input_of("\n\n" + content);
  int reads = 0;
  HostFileCalls real = real_host_files();
  host_files().read = [&](int fd, void* buffer, size_t size) -> ssize_t {
    // The first span (the two line ends) takes four reads.
    if (++reads == 5) {
      errno = EIO;
      return -1;
    }
    return real.read(fd, buffer, size);
  };
  EXPECT_EQ(testing_support::exit_status_of([&] { spans_of(*input); }), 1)
      << "-1: the read error went unnoticed";
  EXPECT_EQ(errors(), "IN.UNG:3: the input cannot be read on from here: Input/output error\n");
}

}  // namespace
