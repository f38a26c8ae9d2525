// The summaries of a run: a line a file on standard error (-v) and a JSON
// object a file on standard output (--json), against fixtures; and the dry
// run, which reads and checks as a conversion does and writes nothing.
#include "control/summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/conversion_state.h"
#include "support/program.h"

using testing_support::crlf;
using testing_support::golden;
using testing_support::run_kavlor;
using testing_support::ScratchDirectory;

namespace {

// A point file, a line file, a polygon file, one without coordinates and a
// malformed one, converted into one directory.
void write_inputs(const ScratchDirectory& dir) {
  dir.write("WELLS.UNG", golden("WELLS.UNG"));
  dir.write("ROADS.UNG", golden("ROADS.UNG"));
  dir.write("RING.UNG", crlf({"1 -50 60", "0 0", "10 0", "10 5", "0 0", "END", "END"}));
  dir.write("EMPTY.UNG", crlf({"END"}));
  dir.write("BAD.UNG", crlf({"1 2", "END"}));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

const std::vector<std::string> Inputs = {"WELLS.UNG", "ROADS.UNG", "RING.UNG", "EMPTY.UNG", "BAD.UNG"};

std::vector<std::string> args(std::vector<std::string> options, const char* target) {
  std::vector<std::string> all = std::move(options);
  all.insert(all.end(), Inputs.begin(), Inputs.end());
  all.emplace_back(target);
  return all;
}

TEST(Summary, LineAndJsonOfEachFileMatchTheFixtures) {
  ScratchDirectory dir;
  write_inputs(dir);
  std::filesystem::create_directory(dir.path() / "out");
  auto result = run_kavlor(args({"-v", "--json", "--span", "1", "--unit", "m"}, "out"), "", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, golden("SUMMARY.TXT"));
  EXPECT_EQ(result.out, golden("SUMMARY.JSON"));
}

// The same reading and checking, the lines without the outputs, and not a
// file written: not even into a directory that holds the outputs already.
TEST(Summary, DryRunChecksAsAConversionAndWritesNothing) {
  ScratchDirectory dir;
  write_inputs(dir);
  std::filesystem::create_directory(dir.path() / "out");
  dir.write("out/WELLS.VEC", "old\r\n");
  auto result =
      run_kavlor(args({"--dry-run", "-v", "--json", "--span", "1", "--unit", "m"}, "out"), "", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  std::string expected_err;
  for (std::string line : lines_of(golden("SUMMARY.TXT"))) {
    std::size_t wrote = line.find(": wrote ");
    if (wrote != std::string::npos) line.erase(wrote, line.find(": ", wrote + 2) - wrote);
    expected_err += line + "\n";
  }
  EXPECT_EQ(result.err, expected_err);
  EXPECT_NE(result.out.find(
                "{\"input\":\"WELLS.UNG\",\"status\":\"checked\",\"outputs\":[],\"object_type\":\"point\""),
            std::string::npos)
      << result.out;
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"BAD.UNG", "EMPTY.UNG", "RING.UNG", "ROADS.UNG", "WELLS.UNG", "out"}));
  EXPECT_EQ(dir.read("out/WELLS.VEC"), "old\r\n");
}

// A dry run ends as the conversion would: an output that cannot be created
// fails it too, and no answer is asked.
TEST(Summary, DryRunEndsWithTheConversionsStatus) {
  ScratchDirectory dir;
  write_inputs(dir);
  struct Case {
    const char* in;
    const char* out;
    int status;
  };
  for (const Case& c : {Case{"WELLS.UNG", "OUT.UNG", 0}, Case{"BAD.UNG", "OUT.UNG", 1},
                        Case{"WELLS.UNG", "nowhere/OUT.UNG", 1}, Case{"missing.ung", "OUT.UNG", 1}}) {
    auto result = run_kavlor({"--dry-run", c.in, c.out}, "", dir.path());
    EXPECT_EQ(result.exit_status, c.status) << c.in << " " << c.out << ": " << result.err;
  }
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"BAD.UNG", "EMPTY.UNG", "RING.UNG", "ROADS.UNG", "WELLS.UNG"}));
}

TEST(Summary, JsonEscapesTheNamesItQuotes) {
  State = ConversionState{};
  State.InPath = "a\"b\\c\x01.ung";
  State.VecOutPath = "x\tVEC";
  State.DvcOutPath = "x.DVC";
  State.File_ID = 'L';
  State.FeatureCount = 3;
  State.VertexCount = 9;
  State.MinX = -0.0;
  State.MaxX = 1e21;
  State.MinY = 0.1;
  State.MaxY = 123456789.125;
  EXPECT_EQ(summary_json(SummaryKind::Converted),
            "{\"input\":\"a\\\"b\\\\c\\u0001.ung\",\"status\":\"converted\",\"outputs\":[\"x\\u0009VEC\",\"x."
            "DVC\"],"
            "\"object_type\":\"line\",\"features\":3,\"vertices\":9,"
            "\"bounds\":{\"min_x\":-0,\"max_x\":1e+21,\"min_y\":0.1,\"max_y\":123456789.125}}\n");
  EXPECT_EQ(summary_json(SummaryKind::Failed, "it \"failed\""),
            "{\"input\":\"a\\\"b\\\\c\\u0001.ung\",\"status\":\"failed\",\"outputs\":[],\"error\":\"it "
            "\\\"failed\\\"\"}\n");
}

}  // namespace
