// The driver's arguments and exit statuses, seen from outside the process.
#include <gtest/gtest.h>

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
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Driver, HelpPrintsUsageAndSucceeds) {
  ScratchDirectory dir;
  for (const char* flag : {"-h", "--help"}) {
    auto result = run_kavlor({flag}, "", dir.path());
    EXPECT_EQ(result.exit_status, 0) << flag;
    EXPECT_EQ(result.out, UsageLine) << flag;
  }
}

TEST(Driver, VersionNamesTheProgram) {
  ScratchDirectory dir;
  auto result = run_kavlor({"--version"}, "", dir.path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out.rfind("kavlor ", 0), 0u) << result.out;
}

TEST(Driver, OutputNameTooShortForTheExtensionFails) {
  ScratchDirectory dir;
  dir.write("IN.UNG", "1 1.25 2.25\r\nEND\r\n");
  auto result = run_kavlor({"IN.UNG", "abc"}, "", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("too short"), std::string::npos) << result.err;
}

}  // namespace
