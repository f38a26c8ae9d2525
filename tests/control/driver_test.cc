// The driver's arguments and exit statuses, seen from outside the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program.h"

using testing_support::run_kavlor;
using testing_support::ScratchDirectory;

namespace {

constexpr const char* UsageLine = "\r\n\t   KAVLOR [InFile OutFile]\r\n";

TEST(Driver, OneArgumentPrintsUsageAndExitsWithTwo) {
  ScratchDirectory dir;
  auto result = run_kavlor({"ROADS.UNG"}, "", dir.path());
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, UsageLine);
  EXPECT_EQ(result.err, "kavlor: missing OUTFILE after 'ROADS.UNG'\n");
  EXPECT_TRUE(dir.entries().empty());
}

// --help in the usual form, LF line ends only, naming every option, the
// naming rule and the exit statuses.
TEST(Driver, HelpPrintsUsageAndSucceeds) {
  ScratchDirectory dir;
  for (const char* flag : {"-h", "--help"}) {
    auto result = run_kavlor({flag}, "", dir.path());
    EXPECT_EQ(result.exit_status, 0) << flag;
    EXPECT_EQ(result.out.rfind("Usage: kavlor [OPTIONS] [INFILE OUTFILE]\n", 0), 0u)
        << flag << ": " << result.out;
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << flag;
    for (std::size_t at = 0, end; at < result.out.size(); at = end + 1) {
      end = result.out.find('\n', at);
      EXPECT_LE(end - at, 80u) << result.out.substr(at, end - at);
    }
    for (const char* text :
         {"--span VALUE", "--unit UNIT", "--format FMT", "--ref-system NAME", "IDRISI Vector A.1",
          "-v, --verbose", "--dry-run", "--json", "-h, --help", "--version", "INFILE... DIRECTORY",
          "replaced by .VEC and .DVC", "Exit status: 0"})
      EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

TEST(Driver, VersionNamesTheProgram) {
  ScratchDirectory dir;
  auto result = run_kavlor({"--version"}, "", dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out.rfind("kavlor ", 0), 0u) << result.out;
}

TEST(Driver, OutputNameWithNothingBeforeItsExtensionFails) {
  ScratchDirectory dir;
  dir.write("IN.UNG", "1 1.25 2.25\r\nEND\r\n");
  auto result = run_kavlor({"IN.UNG", ".ung"}, "", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("\".ung\" has nothing before its extension"), std::string::npos) << result.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"IN.UNG"});
}

// Memory that runs out is a failure like any other: the message, exit
// status 1 and no file left behind. The memory a run takes is bounded, so
// the address space is limited to a MiB below the least a large file with
// a long line converts in.
TEST(Driver, RunningOutOfMemoryFailsWithAMessageAndLeavesNoFile) {
#if defined(KAVLOR_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than any such limit";
#elif defined(KAVLOR_EMULATED)
  GTEST_SKIP() << "the limit bounds the emulator's own memory, not the program's: left to native builds";
#else
  ScratchDirectory dir;
  std::string big = "1\r\n";
  char vertex[64];
  for (int i = 1; i <= 2'000'000; ++i)
    big.append(vertex, std::snprintf(vertex, sizeof vertex, "%d.25 %d.75\r\n", 3 * i, 7 * i));
  dir.write("BIG.UNG", big + "END\r\nEND\r\n");
  auto convert = [&](int mib) {
    return run_kavlor({"BIG.UNG", "out.ung"}, "1\nm\n", dir.path(),
                      "ulimit -v " + std::to_string(mib * 1024));
  };
  int enough = 0;
  for (int mib = 6; mib <= 96 && enough == 0; ++mib)
    if (convert(mib).exit_status == 0) enough = mib;
  ASSERT_GT(enough, 6) << "no limit lets the file convert, or any does";
  std::filesystem::remove(dir.path() / "out.VEC");
  std::filesystem::remove(dir.path() / "out.DVC");
  auto result = convert(enough - 1);
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_NE(result.err.find("There is not enough memory to convert BIG.UNG"), std::string::npos)
      << result.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"BIG.UNG"}));
#endif
}

// An address space too small for even the first of the run's allocations
// ends the run like any other lack of memory: nothing is allocated before
// the run begins, so the program never aborts.
TEST(Driver, AnAddressSpaceTooSmallForTheRunFailsWithTheMemoryMessage) {
#if defined(KAVLOR_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than any such limit";
#elif defined(KAVLOR_EMULATED)
  GTEST_SKIP() << "the limit bounds the emulator's own memory, not the program's: left to native builds";
#else
  ScratchDirectory dir;
  dir.write("ONE.UNG", "1 1.25 2.25\r\nEND\r\n");
  for (int kib = 4000; kib <= 12000; kib += 250) {
    auto result =
        run_kavlor({"ONE.UNG", "out.ung"}, "1\nm\n", dir.path(), "ulimit -v " + std::to_string(kib));
    SCOPED_TRACE(std::to_string(kib) + " KiB: " + result.err);
    // Below some limit the system cannot even load the program, and just
    // above it the C++ runtime finds no room for its own start (it aborts
    // before the program runs, with no memory left to report an exception).
    if (result.err.find("error while loading shared libraries") != std::string::npos) continue;
    if (result.err.find("cannot allocate TLS data structures") != std::string::npos) continue;
    if (result.err.rfind("terminate called without an active exception", 0) == 0) continue;
    if (result.exit_status == 0) {
      std::filesystem::remove(dir.path() / "out.VEC");
      std::filesystem::remove(dir.path() / "out.DVC");
      continue;
    }
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("There is not enough memory to convert ONE.UNG"), std::string::npos);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"ONE.UNG"});
  }
#endif
}

// Under a limit on the address space the worker threads and their buffers
// are made only as far as it allows, down to none: wherever the main thread
// alone converts a large file, many threads asked for convert it too, to
// the same bytes; a file of many entries and one long line, whose record
// is held, in both formats.
TEST(Driver, AnAddressSpaceLimitGetsAsManyThreadsAsFit) {
#if defined(KAVLOR_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than any such limit";
#elif defined(KAVLOR_EMULATED)
  GTEST_SKIP() << "the limit bounds the emulator's own memory, not the program's: left to native builds";
#else
  ScratchDirectory dir;
  std::string entries;
  char text[96];
  for (int i = 1; i <= 40'000; ++i)
    entries.append(text, std::snprintf(text, sizeof text, "%d\r\n%d.5 1.25\r\n%d.75 2\r\nEND\r\n", i, i, i));
  dir.write("ENTRIES.UNG", entries + "END\r\n");
  std::string line = "1\r\n";
  for (int i = 1; i <= 300'000; ++i)
    line.append(text, std::snprintf(text, sizeof text, "%d.5 %d.25\r\n", i, 3 * i));
  dir.write("LINE.UNG", line + "END\r\nEND\r\n");
  for (const char* input : {"ENTRIES.UNG", "LINE.UNG"}) {
    for (const char* format : {"vec", "vct"}) {
      SCOPED_TRACE(std::string(input) + " as " + format);
      auto convert = [&](const char* threads, int kib) {
        return run_kavlor(
                   {"--threads", threads, "--format", format, "--span", "1", "--unit", "m", input, "out.ung"},
                   "", dir.path(), "ulimit -v " + std::to_string(kib))
            .exit_status;
      };
      int enough = 0;
      for (int kib = 6000; kib <= 96000 && enough == 0; kib += 1000)
        if (convert("1", kib) == 0) enough = kib;
      ASSERT_NE(enough, 0) << "no limit lets the file convert on one thread";
      const std::string vector_file = std::string("out.") + (format[1] == 'e' ? "VEC" : "vct");
      const std::string vec = dir.read(vector_file);
      // From no worker at all to a few, each with its stack and its slot.
      for (int kib = enough; kib <= enough + 48000; kib += 2500) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        ASSERT_EQ(convert("16", kib), 0);
        EXPECT_TRUE(dir.read(vector_file) == vec);
      }
    }
  }
#endif
}

}  // namespace
