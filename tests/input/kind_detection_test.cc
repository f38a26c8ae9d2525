// The kind of an input, told from its last two lines that are not blank.
#include "input/kind_detection.h"

#include <gtest/gtest.h>

#include <string>

#include "failure/run_end.h"
#include "in_process.h"
#include "support/ending.h"
#include "support/program.h"

namespace {

struct KindCase {
  const char* name;
  std::string tail;
  char kind;  // 0: refused
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

const std::string Wells = testing_support::golden("WELLS.UNG");
const std::string Roads = testing_support::golden("ROADS.UNG");

const KindCase KindCases[] = {
    {"PointFile", Wells, 'P'},
    {"LineFile", Roads, 'L'},
    {"LfLineEnds", "1 2 3\nEND\n", 'P'},
    {"LfLineFile", "7\n1 2\n3 4\nEND\nEND\n", 'L'},
    {"LastYWithOneDecimal", "1 2.5 3.5\r\nEND\r\n", 'P'},
    {"LastYASingleDigit", "1 2 5\r\nEND\r\n", 'P'},
    {"CtrlZAfterTheLastEnd", Roads + "\x1a", 'L'},
    {"BlankLinesAndBlanksAfterTheLastEnd", Wells + "\r\n   \r\n\t\n", 'P'},
    {"LowerCaseEnd", "7\n1 2\n3 4\nend\nEnd\n", 'L'},
    {"EndWithTextBehindIt", "1 2 3\nEND of the wells\n", 'P'},
    {"BlanksBeforeEnd", "7\n1 2\n3 4\n  END\n\tEND", 'L'},
    {"NoLineEndAfterTheLastEnd", "1 2 3\nEND", 'P'},
    {"EmptyPointFile", "END\r\n", 'P'},
    {"EmptyLineFile", "END\nEND\n", 'L'},
    {"CrInsideTheMarker", "1 2 3\nE\rND\r\n", 'P'},
    {"TextAfterACtrlZIsNoInput",
     "1 2 3\nEND\n\x1a"
     "JUNK\n",
     'P'},
    {"CtrlZBeforeTheEndEndsTheInput", "1 2 3\n\x1a\nEND\n", 0},
    {"LastLineIsNotEnd", "1 2 3\nEND\n4 5 6\n", 0},
    {"EndAfterNumbersOnItsLine", "1 2 3 END\n", 0},
    {"TooShortForEnd", "1 2 3\nEN\n", 0},
    {"Empty", "", 0},
    {"OnlyWhiteSpace", " \r\n\n\t\x1a", 0},
};

class Kind : public testing::TestWithParam<KindCase> {};

TEST_P(Kind, IsToldFromTheLastLinesInAnyChunking) {
  const KindCase& c = GetParam();
  TailScan whole;
  whole.feed_backwards(c.tail);
  EXPECT_EQ(whole.kind(), c.kind);
  // A byte at a time: every chunk boundary falls somewhere in the lines.
  TailScan bytewise;
  for (std::size_t i = c.tail.size();
       i > 0 && !bytewise.feed_backwards(std::string_view(c.tail).substr(i - 1, 1)); --i) {
  }
  EXPECT_EQ(bytewise.kind(), c.kind);
}

INSTANTIATE_TEST_SUITE_P(Tails, Kind, testing::ValuesIn(KindCases),
                         [](const testing::TestParamInfo<KindCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

using DetectKind = InProcess;

TEST_F(DetectKind, ReadsOnlyTheTailOfALargeFile) {
  std::string content;
  while (content.size() < 1024 * 1024) content += "12345 1000.5 2000.25\r\n";
  content += "END\r\n";
  auto input = input_of(content);
  std::size_t bytes_read = 0;
  HostFileCalls real = real_host_files();
  host_files().pread = [&](int fd, void* buffer, size_t size, off_t offset) {
    bytes_read += size;
    return real.pread(fd, buffer, size, offset);
  };
  EXPECT_EQ(detect_kind(input->descriptor(), input->byte_size(), "IN.UNG"), 'P');
  EXPECT_LE(bytes_read, 8192u);
}

TEST_F(DetectKind, AFailedReadEndsTheRunWithTheReason) {
  auto input = input_of(Wells);
  host_files().pread = [](int, void*, size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  EXPECT_EQ(testing_support::exit_status_of(
                [&] { detect_kind(input->descriptor(), input->byte_size(), "IN.UNG"); }),
            exit_status::Failure);
  EXPECT_EQ(errors(), "IN.UNG: the end of the file cannot be read: Input/output error\n");
}

}  // namespace
