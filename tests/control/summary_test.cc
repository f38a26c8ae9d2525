// The summaries of a run: a line a file on standard error (-v) and a JSON
// object a file on standard output (--json), against fixtures; and the dry
// run, which reads and checks as a conversion does and writes nothing.
#include "control/summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "state/conversion_state.h"
#include "support/program.h"

using testing_support::crlf;
using testing_support::golden;
using testing_support::run_kavlor;
using testing_support::ScratchDirectory;
using testing_support::tool_on_path;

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
    if (line == "kavlor: 4 converted, 1 failed") line = "kavlor: 4 checked, 1 failed";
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
// fails it too, and no answer is asked. Without an OUTFILE it checks the
// input alone.
TEST(Summary, DryRunEndsWithTheConversionsStatus) {
  ScratchDirectory dir;
  write_inputs(dir);
  struct Case {
    const char* in;
    const char* out;  // null: none
    int status;
    const char* err_start;
  };
  for (const Case& c : {Case{"WELLS.UNG", "OUT.UNG", 0, "kavlor: WELLS.UNG: point, 2 features"},
                        Case{"BAD.UNG", "OUT.UNG", 1, "BAD.UNG:2: "},
                        Case{"WELLS.UNG", "nowhere/OUT.UNG", 1, "kavlor: nowhere/"},
                        Case{"missing.ung", "OUT.UNG", 1, "kavlor: missing.ung was not opened!"},
                        Case{"ROADS.UNG", nullptr, 0, "kavlor: ROADS.UNG: line, 1 feature, 3 vertices"},
                        Case{"BAD.UNG", nullptr, 1, "BAD.UNG:2: "}}) {
    std::vector<std::string> arguments = {"--dry-run", c.in};
    if (c.out != nullptr) arguments.emplace_back(c.out);
    auto result = run_kavlor(arguments, "", dir.path());
    EXPECT_EQ(result.exit_status, c.status) << c.in << ": " << result.err;
    EXPECT_EQ(result.err.rfind(c.err_start, 0), 0u) << c.in << ": " << result.err;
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
  // The form of a name that is not UTF-8, and of a C1 control.
  State.InPath = "\xff\xc2\x9b.ung";
  EXPECT_EQ(
      summary_json(SummaryKind::Failed, "x"),
      R"({"input":"\ufffd\u009b.ung","status":"failed","outputs":[],"error":"x","input_bytes":"ffc29b2e756e67"})"
      "\n");
}

std::string hex_of(std::string_view bytes) {
  constexpr char Hex[] = "0123456789abcdef";
  std::string hex;
  for (char ch : bytes) {
    auto byte = static_cast<unsigned char>(ch);
    hex += Hex[byte >> 4];
    hex += Hex[byte & 0xf];
  }
  return hex;
}

// What Python's json module (strict UTF-8 and strict JSON) reads from each
// line of `file`: the exact bytes of the input and the outputs, from their
// strings or, where given, from their "_bytes" keys, in hexadecimal.
std::string names_read_back(const std::filesystem::path& file) {
  const std::string script =
      "import json,sys\n"
      "for line in open(sys.argv[1], 'rb').read().decode('utf-8').splitlines():\n"
      "  o = json.loads(line)\n"
      "  names = [o['input'].encode()] + [n.encode() for n in o['outputs']]\n"
      "  if 'input_bytes' in o: names[0] = bytes.fromhex(o['input_bytes'])\n"
      "  if 'outputs_bytes' in o: names[1:] = [bytes.fromhex(n) for n in o['outputs_bytes']]\n"
      "  print(' '.join(n.hex() for n in names))\n";
  std::string command = "python3 -c \"$KAVLOR_SCRIPT\" '" + file.string() + "' 2>&1";
  setenv("KAVLOR_SCRIPT", script.c_str(), 1);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  char block[4096];
  for (std::size_t got; (got = fread(block, 1, sizeof block, pipe.get())) > 0;) text.append(block, got);
  return text;
}

// Names in Latin-1, with a raw C1 byte, with an encoded C1 control and with
// a euro sign, into a directory whose name is not UTF-8 either: every line
// is JSON that a strict parser reads, and gives back every name exactly.
TEST(Summary, JsonOfAnyNameReadsBackExactly) {
  KAVLOR_REQUIRE_TOOL(tool_on_path("python3"), "python3");
  ScratchDirectory dir;
  const std::vector<std::string> names = {"caf\xe9.ung", "a\x9b[1m.ung", "\xc2\x85.ung", "\xe2\x82\xac.ung"};
  const std::string out = "o\xff";
  std::filesystem::create_directory(dir.path() / out);
  std::vector<std::string> arguments = {"--json", "--span", "1", "--unit", "m"};
  for (const std::string& name : names) {
    dir.write(name, golden("WELLS.UNG"));
    arguments.push_back(name);
  }
  arguments.push_back(out);
  auto result = run_kavlor(arguments, "", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  dir.write("summary.json", result.out);
  std::string expected;
  for (const std::string& name : names) {
    std::string stem = name.substr(0, name.size() - 4);
    expected += hex_of(name) + " " + hex_of(out + "/" + stem + ".VEC") + " " +
                hex_of(out + "/" + stem + ".DVC") + "\n";
  }
  EXPECT_EQ(names_read_back(dir.path() / "summary.json"), expected) << result.out;
  // No control byte reaches a terminal that shows the line.
  EXPECT_EQ(result.out.find('\x9b'), std::string::npos);
  EXPECT_EQ(result.out.find("\xc2\x85"), std::string::npos);
}

}  // namespace
