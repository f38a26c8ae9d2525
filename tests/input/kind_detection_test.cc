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
    {"CrInsideTheMarker", "1 2 3\nE\rND\r\n", 0},  // a CR is a blank: "E ND"
    {"TextAfterACtrlZIsNoInput",
     "1 2 3\nEND\n\x1a"
     "JUNK\n",
     'P'},
    {"CtrlZBeforeTheEndEndsTheInput", "1 2 3\n\x1a\nEND\n", 0},
    // The first Ctrl-Z ends the input, wherever the last lines behind it
    // would point.
    {"PointFileBeforeACtrlZAndTwoEnds", "1 2 3\r\nEND\r\n\x1a\r\nEND\r\nEND\r\n", 'P'},
    {"LineFileBeforeACtrlZAndAPointTail", Roads + "\x1a" + Wells, 'L'},
    {"TheFirstOfSeveralCtrlZ", Wells + "\x1a" + Roads + "\x1a" + Roads + "\x1a", 'P'},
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
  // A byte at a time: every chunk boundary falls somewhere in the lines. A
  // settled kind may still meet an earlier Ctrl-Z, so everything is fed.
  TailScan bytewise;
  for (std::size_t i = c.tail.size(); i > 0; --i)
    bytewise.feed_backwards(std::string_view(c.tail).substr(i - 1, 1));
  EXPECT_EQ(bytewise.kind(), c.kind);
}

INSTANTIATE_TEST_SUITE_P(Tails, Kind, testing::ValuesIn(KindCases),
                         [](const testing::TestParamInfo<KindCase>& case_info) {
                           return std::string(case_info.param.name);
                         });

using DetectKind = InProcess;

std::string repeated(const std::string& text, std::size_t size) {
  std::string content;
  while (content.size() < size) content += text;
  return content;
}

// Large files: what the kind is, and how much of the file is read for it.
// The last MiB is looked through for a Ctrl-Z; the last lines are looked for
// no further than a MiB behind the end of the input.
struct LargeTail {
  const char* name;
  std::string content;
  char kind;
  bool beyond_limit;
  std::size_t most_read;
  friend void PrintTo(const LargeTail& c, std::ostream* os) { *os << c.name; }
};

const std::string ManyPoints = repeated("12345 1000.5 2000.25\r\n", 4 * TailLimit);

const LargeTail LargeTails[] = {
    {"PointFile", ManyPoints + "END\r\n", 'P', false, TailLimit + 3},
    {"CtrlZWithinTheLastMiB", ManyPoints + "END\r\n\x1a" + repeated("END\r\n", TailLimit / 2), 'P', false,
     TailLimit + 3},
    {"NulBytes", std::string(3 * TailLimit, '\0'), 0, true, 2 * TailLimit + 3},
    {"LastLineLongerThanTheLimit", "1 2 3\nEND\n" + std::string(TailLimit + 10, 'x'), 0, true,
     2 * TailLimit + 3},
    {"BlankLinesBeyondTheLimit", ManyPoints + "END\r\n" + repeated("  \r\n", TailLimit + 10), 0, true,
     2 * TailLimit + 3},
    {"CtrlZBytesAllThrough", std::string(5 * TailLimit, '\x1a'), 0, true, 2 * TailLimit + 3},
};

class LargeFileKind : public InProcess, public testing::WithParamInterface<LargeTail> {};

TEST_P(LargeFileKind, IsToldFromABoundedTail) {
  const LargeTail& c = GetParam();
  auto input = input_of(c.content);
  std::size_t bytes_read = 0;
  HostFileCalls real = real_host_files();
  host_files().pread = [&](int fd, void* buffer, size_t size, off_t offset) {
    bytes_read += size;
    return real.pread(fd, buffer, size, offset);
  };
  DetectedKind detected = detect_kind(input->descriptor(), input->byte_size(), "IN.UNG");
  EXPECT_EQ(detected.kind, c.kind);
  EXPECT_EQ(detected.beyond_limit, c.beyond_limit);
  EXPECT_LE(bytes_read, c.most_read);
}

INSTANTIATE_TEST_SUITE_P(Files, LargeFileKind, testing::ValuesIn(LargeTails),
                         [](const testing::TestParamInfo<LargeTail>& case_info) {
                           return std::string(case_info.param.name);
                         });

// A byte-order mark belongs to no line: not even to a first line that is
// the last line, too.
TEST_F(DetectKind, PassesOverAByteOrderMark) {
  const std::string Mark = "\xEF\xBB\xBF";
  struct Case {
    std::string content;
    char kind;
  };
  for (const Case& c : {Case{Mark + Wells, 'P'}, Case{Mark + Roads, 'L'}, Case{Mark + "END\r\n", 'P'},
                        Case{Mark + "END\r\nEND\r\n", 'L'}, Case{Mark, 0},
                        Case{"\xEF\xBB"
                             "END\n",
                             0}}) {
    auto input = input_of(c.content);
    EXPECT_EQ(detect_kind(input->descriptor(), input->byte_size(), "IN.UNG").kind, c.kind) << c.content;
  }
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
  EXPECT_EQ(errors(), "kavlor: IN.UNG: the end of the file cannot be read: Input/output error\n");
}

}  // namespace
