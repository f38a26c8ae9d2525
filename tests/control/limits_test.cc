// Runs started in a hostile setting, seen from outside the process: a limit
// on the size of files, standard descriptors closed at start. Each ends as
// the same run ends anywhere else, and leaves no stray bytes in any file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program.h"

namespace {

using testing_support::run_kavlor;
using testing_support::ScratchDirectory;

const std::string WellsUng = testing_support::golden("WELLS.UNG");
const std::string OldVec = "earlier vector file\r\n";
const std::string OldDvc = "earlier documentation file\r\n";

// A file-size limit is a write error like a full disk: the message, exit
// status 1, no output, the earlier files as they were.
TEST(Limits, FileSizeLimitIsAWriteError) {
  ScratchDirectory dir;
  dir.write("BIG.UNG", testing_support::generated_point_file(20'000));
  dir.write("OUT.VEC", OldVec);
  dir.write("OUT.DVC", OldDvc);
  std::vector<std::string> before = dir.entries();
  // In blocks of 512 or 1024 bytes, as the shell counts them: far below the
  // vector file's 600 kB.
  auto result = run_kavlor({"BIG.UNG", "OUT.UNG"}, "1\nm\n", dir.path(), "ulimit -f 64");
  EXPECT_EQ(result.exit_status, 1) << result.err;
  EXPECT_NE(result.err.find("OUT.VEC could not be written: File too large"), std::string::npos) << result.err;
  EXPECT_EQ(dir.entries(), before);
  EXPECT_EQ(dir.read("OUT.VEC"), OldVec);
  EXPECT_EQ(dir.read("OUT.DVC"), OldDvc);
}

// Descriptors 0, 1 or 2 closed at start would be taken by the files the run
// opens; the notice of a 3D input would then land in the vector file, or the
// answers be read from the input.
TEST(Limits, ClosedStandardDescriptorsAreNotTakenByFiles) {
  const std::string Wells3d = testing_support::crlf({"1 1000.5 2000.25 7.5", "2 -3.75 0.125 8", "END"});
  struct Case {
    const char* name;
    const char* closing;
    int status;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      // The answers come from standard input as usual.
      {"output and errors", "exec >&- 2>&-", 0, {"P3.DVC", "P3.UNG", "P3.VEC"}},
      // Standard input reads as empty: the span is never answered.
      {"all three", "exec <&- >&- 2>&-", 1, {"P3.UNG"}},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write("P3.UNG", Wells3d);
    auto result = run_kavlor({"P3.UNG", "P3.UNG"}, "1\nm\n", dir.path(), c.closing);
    EXPECT_EQ(result.exit_status, c.status) << c.name;
    EXPECT_EQ(dir.entries(), c.entries) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(dir.read("P3.VEC"), testing_support::golden("WELLS.VEC")) << c.name;
    }
  }
}

}  // namespace
