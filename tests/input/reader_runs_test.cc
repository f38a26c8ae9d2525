// Whole command-line runs over ungenerate files the readers accept in their
// many written forms, and over malformed ones: each malformed input ends the
// run with status 1, its FILE:LINE: message, and no file written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control/driver.h"
#include "host/host_files.h"
#include "support/headless.h"
#include "support/numbers_of_any_size.h"
#include "support/program.h"

using testing_support::crlf;
using testing_support::run_kavlor;
using testing_support::ScratchDirectory;

namespace {

struct Accepted {
  const char* name;
  std::string ung;
  std::string vec;
  std::string err = "";
  std::vector<std::string> options = {};
  friend void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }
};

const std::string TwoPointsVec = crlf({"1 1", "100.500000 200.250000", "2 1", "3.000000 4.000000", "0 0"});
const std::string TwoLinesVec = crlf({"7 2", " 10.000000 20.000000", " 10.500000 21.250000", "8 2",
                                      " 0.000000 0.000000", " 1.000000 -1.000000", "0 0"});

// Point entries 1 to `count`, each "ID X Y Z" on a line of its own.
std::string points_3d(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += std::to_string(n) + " 2 3 4\n";
  return text;
}

// `count` vertex lines "X Y Z".
std::string vertex_lines_3d(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "1 2 3\n";
  return text;
}

// A line entry `id` of `vertices` lines "X Y Z", and its closing END.
std::string line_3d(int id, int vertices) {
  return std::to_string(id) + "\n" + vertex_lines_3d(vertices) + "END\n";
}

// `text` `count` times over.
std::string repeated(const std::string& text, int count) {
  std::string all;
  for (int n = 0; n < count; ++n) all += text;
  return all;
}

// Lines joined by `line_end`, each ended by it.
std::string joined(const std::vector<std::string>& lines, const char* line_end) {
  std::string text;
  for (const std::string& line : lines) (text += line) += line_end;
  return text;
}

// A polygon export as UNGENERATE POLY writes it: the first polygon with its
// label point, the second without one, an island (-99999) whose label
// point lies outside every ring.
const std::vector<std::string> PolygonExport = {"         1       2.5       2.5",
                                                "0 0",
                                                "5 0",
                                                "5 5",
                                                "0 5",
                                                "0 0",
                                                "END",
                                                "         2",
                                                "6 0",
                                                "9 0",
                                                "9 3",
                                                "6 0",
                                                "END",
                                                "    -99999      40.5    -70.25",
                                                "1 1",
                                                "1 2",
                                                "2 2",
                                                "1 1",
                                                "END",
                                                "END"};
// The same with the island's last vertex moved off its first.
const std::vector<std::string> PolygonExportWithAnOpenIsland = [] {
  std::vector<std::string> lines = PolygonExport;
  lines[17] = "2 9";
  return lines;
}();
const std::string PolygonVec =
    crlf({"1 5", " 0.000000 0.000000", " 5.000000 0.000000", " 5.000000 5.000000", " 0.000000 5.000000",
          " 0.000000 0.000000", "2 4", " 6.000000 0.000000", " 9.000000 0.000000", " 9.000000 3.000000",
          " 6.000000 0.000000", "-99999 4", " 1.000000 1.000000", " 1.000000 2.000000", " 2.000000 2.000000",
          " 1.000000 1.000000", "0 0"});

const Accepted AcceptedCases[] = {
    {"LfLowerCaseEndBlankLineAndCtrlZ", "1 100.5 200.25\n2 3 4\nend\n\n\x1a", TwoPointsVec},
    {"Commas", "1,100.5,200.25\n2,3,4\nEND\n", TwoPointsVec},
    {"BlanksAfterTheLastNumberAndBeforeEnd", "1 100.5 200.25  \n2 3 4 \t\n\n   END  \n", TwoPointsVec},
    {"EntriesSpreadAndSharingLines", "1\n100.5\n200.25 2 3\n4\nEND\n", TwoPointsVec},
    {"EndLineWithTextAfterIt", "1 100.5 200.25\n2 3 4\nEND of wells 7 8 9\n", TwoPointsVec},
    {"ClosingEndWithACommentBeforeTheNextEntry",
     "7\n10 20\n10.5 21.25\nEND of road 7\n8\n0 0\n1 -1\nEnd\nEND\n", TwoLinesVec},
    {"IdLineHoldingTheFirstVertices", "7 10 20\n10.5 21.25 END\n8 0 0 1 -1\nEND\nEND\n", TwoLinesVec},
    {"IdsBeyondSixteenBits", "40000 1 2\n-2147483648 3 4\n+2147483647 5 6\nEND\n",
     crlf({"40000 1", "1.000000 2.000000", "-2147483648 1", "3.000000 4.000000", "2147483647 1",
           "5.000000 6.000000", "0 0"})},
    {"Points3D", "1,100.5,200.25,49\n2,3,4,50\nEND\n", TwoPointsVec,
     "kavlor: IN.UNG: 3D input: Z values dropped\n"},
    {"Lines3D", "7\n10,20,1\n10.5,21.25,2\nEND\n8\n0 0 3\n\n1 -1 4\nEND\nEND\n", TwoLinesVec,
     "kavlor: IN.UNG: 3D input: Z values dropped\n"},
    // Enough text behind the entries for the readers to take whole entries at
    // once where they can, and number by number where a line end intervenes.
    {"PointsWithMoreTextBuffered", "1 100.5\t200.25\n2\n3 4\nEND " + std::string(300, 'x') + "\n",
     TwoPointsVec},
    {"LinesWithMoreTextBuffered",
     "7\n10 20\n10.5\n21.25\n30,40\n50\t60 70\n80\nEND\nEND " + std::string(300, 'x') + "\n",
     crlf({"7 5", " 10.000000 20.000000", " 10.500000 21.250000", " 30.000000 40.000000",
           " 50.000000 60.000000", " 70.000000 80.000000", "0 0"})},
    {"EmptyPointFile", "END\n", crlf({"0 0"})},
    {"EmptyLineFile", "END\nEND\n", crlf({"0 0"})},
    // Behind the END that closes the file: white space, and a Ctrl-Z with
    // anything behind it.
    {"WhiteSpaceAfterTheClosingEnd", "1 100.5 200.25\r\n2 3 4\r\nEND\r\n \t\r\n\r\n\f", TwoPointsVec},
    {"CtrlZAndTextAfterTheFinalEnd",
     "7\n10 20\n10.5 21.25\nEND\n8\n0 0\n1 -1\nEND\nEND\n\x1a"
     "9\n1 2\n",
     TwoLinesVec},
    {"PointFileBeforeACtrlZAndTwoEnds", "1 100.5 200.25\r\n2 3 4\r\nEND\r\n\x1a\r\nEND\r\nEND\r\n",
     TwoPointsVec},
    {"LineFileBeforeACtrlZAndAPointTail",
     "7\n10 20\n10.5 21.25\nEND\n8\n0 0\n1 -1\nEND\nEND\n\x1a"
     "1 2 3\nEND\n",
     TwoLinesVec},
    {"ByteOrderMarkBeforeAPointFile",
     "\xEF\xBB\xBF"
     "1 100.5 200.25\r\n2 3 4\r\nEND\r\n",
     TwoPointsVec},
    {"ByteOrderMarkBeforeALineFile",
     "\xEF\xBB\xBF"
     "7\n10 20\n10.5 21.25\nEND\n8\n0 0\n1 -1\nEND\nEND\n",
     TwoLinesVec},
    {"ByteOrderMarkBeforeAnEmptyFile",
     "\xEF\xBB\xBF"
     "END\r\n",
     crlf({"0 0"})},

    // Polygons: the label point is no vertex; a ring is written as a line.
    {"PolygonExportCrLf", joined(PolygonExport, "\r\n"), PolygonVec},
    {"PolygonExportLf", joined(PolygonExport, "\n"), PolygonVec},
    {"PolygonExport3D",
     "1 2.5 2.5\n0,0,7\n5,0,7\n5,5,7\n0,0,7\nEND\n2\n6 0 1\n9 0 1\n9 3 1\n6 0 1\nEND\nEND\n",
     crlf({"1 4", " 0.000000 0.000000", " 5.000000 0.000000", " 5.000000 5.000000", " 0.000000 0.000000",
           "2 4", " 6.000000 0.000000", " 9.000000 0.000000", " 9.000000 3.000000", " 6.000000 0.000000",
           "0 0"}),
     "kavlor: IN.UNG: 3D input: Z values dropped\n"},
    // Line files that look a little like polygon files stay line files.
    {"FirstVertexOnTheIdLineOfAClosedLine", "7 0 0\n1 0\n1 1\n0 1\n0 0\nEND\nEND\n",
     crlf({"7 5", " 0.000000 0.000000", " 1.000000 0.000000", " 1.000000 1.000000", " 0.000000 1.000000",
           " 0.000000 0.000000", "0 0"}),
     "kavlor: IN.UNG: every line is a closed ring of 4 vertices or more: it may be a polygon export, which "
     "--kind polygon reads as polygons\n"},
    {"TwoLinesWithCommas", "1\n2,49\n3,50\nEND\n2\n3,50\n2,49\nEND\nEND\n",
     crlf({"1 2", " 2.000000 49.000000", " 3.000000 50.000000", "2 2", " 3.000000 50.000000",
           " 2.000000 49.000000", "0 0"})},
    {"ClosedLines3DWithoutLabelPoints",
     "1\n2,49,10\n2,50,10\n3,50,10\n3,49,10\n2,49,10\nEND\n2\n2,49,20\n2,50,20\n3,50,20\n3,49,20\n2,49,"
     "20\nEND\nEND\n",
     crlf({"1 5", " 2.000000 49.000000", " 2.000000 50.000000", " 3.000000 50.000000", " 3.000000 49.000000",
           " 2.000000 49.000000", "2 5", " 2.000000 49.000000", " 2.000000 50.000000", " 3.000000 50.000000",
           " 3.000000 49.000000", " 2.000000 49.000000", "0 0"}),
     "kavlor: IN.UNG: 3D input: Z values dropped\n"
     "kavlor: IN.UNG: every line is a closed ring of 4 vertices or more: it may be a polygon export, which "
     "--kind polygon reads as polygons\n"},
    // 2D files whose first line alone looks 3D.
    {"PointsThatBeginLike3D", "1 5 5 2\r\n6 6\r\nEND\r\n",
     crlf({"1 1", "5.000000 5.000000", "2 1", "6.000000 6.000000", "0 0"})},
    // A CR not followed by an LF is a blank, as it is before one.
    {"LoneCrsAreBlanks", "1 100.5\r200.25\r2 3\r\r4\r\nEND\r\n", TwoPointsVec},
    {"LoneCrsInALineFile", "7\r10 20\r\n10.5\r21.25\r\nEND\rEND\r\nEND\n",
     crlf({"7 2", " 10.000000 20.000000", " 10.500000 21.250000", "0 0"})},
    {"LineThatBeginsLike3D", "1\r\n5 5 6\r\n6\r\n7 7\r\nEND\r\nEND\r\n",
     crlf({"1 3", " 5.000000 5.000000", " 6.000000 6.000000", " 7.000000 7.000000", "0 0"})},

    // Rings that do not close are closed by repeating their first vertex;
    // a label point is a polygon's whether its ring closes or not.
    {"LabelPointsAndARingThatDoesNotClose",
     crlf({"1,12.5,-18.6", "34.5,-14.3", "12.8,-19.6", "12.43,-19.88", "END", "2,40.5,-70.25", "3 -1", "4 -1",
           "4 -2", "3 -1", "END", "END"}),
     crlf({"1 4", " 34.500000 -14.300000", " 12.800000 -19.600000", " 12.430000 -19.880000",
           " 34.500000 -14.300000", "2 4", " 3.000000 -1.000000", " 4.000000 -1.000000",
           " 4.000000 -2.000000", " 3.000000 -1.000000", "0 0"}),
     "kavlor: IN.UNG: 1 open ring closed (its first vertex repeated)\n"},
    {"RingWithoutALabelPointThatDoesNotClose",
     "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n2\n0 0\n5 0\n5 5\n0 5\nEND\nEND\n",
     crlf({"1 4", " 0.000000 0.000000", " 5.000000 0.000000", " 5.000000 5.000000", " 0.000000 0.000000",
           "2 5", " 0.000000 0.000000", " 5.000000 0.000000", " 5.000000 5.000000", " 0.000000 5.000000",
           " 0.000000 0.000000", "0 0"}),
     "kavlor: IN.UNG: 1 open ring closed (its first vertex repeated)\n"},
    {"OpenIsland", joined(PolygonExportWithAnOpenIsland, "\r\n"),
     PolygonVec.substr(0, PolygonVec.find("-99999")) +
         crlf({"-99999 5", " 1.000000 1.000000", " 1.000000 2.000000", " 2.000000 2.000000",
               " 2.000000 9.000000", " 1.000000 1.000000", "0 0"}),
     "kavlor: IN.UNG: 1 open ring closed (its first vertex repeated)\n"},
    {"OpenRings3D", "1 2.5 2.5\n0 0 7\n5 0 7\n5 5 7\nEND\n2 1 1\n6 0 1\n9 0 1\n9 3 1\nEND\nEND\n",
     crlf({"1 4", " 0.000000 0.000000", " 5.000000 0.000000", " 5.000000 5.000000", " 0.000000 0.000000",
           "2 4", " 6.000000 0.000000", " 9.000000 0.000000", " 9.000000 3.000000", " 6.000000 0.000000",
           "0 0"}),
     "kavlor: IN.UNG: 3D input: Z values dropped\nkavlor: IN.UNG: 2 open rings closed (their first vertex "
     "repeated)\n"},
    // An open line whose first vertex stands on its ID line, one vertex a
    // line after it, has the polygon export's layout; --kind line reads it
    // as a line.
    {"OpenLineWithItsFirstVertexOnItsIdLine", "7 0 0\n1 0\n1 1\n0 1\nEND\nEND\n",
     crlf({"7 4", " 1.000000 0.000000", " 1.000000 1.000000", " 0.000000 1.000000", " 1.000000 0.000000",
           "0 0"}),
     "kavlor: IN.UNG: 1 open ring closed (its first vertex repeated)\n"},
    {"OpenLineWithItsFirstVertexOnItsIdLineGivenAsALine",
     "7 0 0\n1 0\n1 1\n0 1\nEND\nEND\n",
     crlf({"7 4", " 0.000000 0.000000", " 1.000000 0.000000", " 1.000000 1.000000", " 0.000000 1.000000",
           "0 0"}),
     "",
     {"--kind", "line"}},

    // Points whose first lines hold one number, then two, but not a line's.
    {"PointsSpreadOverLinesInTwos", "1\n100.5 200.25\n2\n3 4\nEND\n", TwoPointsVec},

    // The kind and the dimensions given, over what the file tells.
    {"ALineAloneGivenAsPoints",
     "7\n1 2\n3 4\n5 6\n7 8\nEND\n",
     crlf({"7 1", "1.000000 2.000000", "3 1", "4.000000 5.000000", "6 1", "7.000000 8.000000", "0 0"}),
     "",
     {"--kind", "point"}},
    {"PolygonsWithoutLabelPointsGivenAsPolygons",
     "1\n0 0\n5 0\n5 5\n0 5\n0 0\nEND\n-99999\n1 1\n1 2\n2 2\nEND\nEND\n",
     crlf({"1 5", " 0.000000 0.000000", " 5.000000 0.000000", " 5.000000 5.000000", " 0.000000 5.000000",
           " 0.000000 0.000000", "-99999 4", " 1.000000 1.000000", " 1.000000 2.000000", " 2.000000 2.000000",
           " 1.000000 1.000000", "0 0"}),
     "kavlor: IN.UNG: 1 open ring closed (its first vertex repeated)\n",
     {"--kind=polygon"}},
    {"PointsBehindATailThatCannotTellGivenAsPoints",
     "1 100.5 200.25\n2 3 4\nEND\n" + std::string(1100 * 1024, '\n'),
     TwoPointsVec,
     "",
     {"--kind", "point"}},
    {"ThreeNumbersALineGivenAs2D",
     "7\n1 2 3\n4 5 6\nEND\nEND\n",
     crlf({"7 3", " 1.000000 2.000000", " 3.000000 4.000000", " 5.000000 6.000000", "0 0"}),
     "",
     {"--dimensions", "2"}},
    {"Points3DGivenAs3D",
     "1,100.5,200.25,49\n2,3,4,50\nEND\n",
     TwoPointsVec,
     "kavlor: IN.UNG: 3D input: Z values dropped\n",
     {"--dimensions=3", "--kind", "point"}},
};

class AcceptedInput : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedInput, Converts) {
  const Accepted& c = GetParam();
  ScratchDirectory dir;
  dir.write("IN.UNG", c.ung);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"IN.UNG", "OUT.UNG"});
  auto result = run_kavlor(args, "1\nm\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(dir.read("OUT.VEC"), c.vec);
}

INSTANTIATE_TEST_SUITE_P(Forms, AcceptedInput, testing::ValuesIn(AcceptedCases),
                         [](const testing::TestParamInfo<Accepted>& case_info) {
                           return std::string(case_info.param.name);
                         });

// Behind a Ctrl-Z that ends the input more than a MiB before the end of the
// file: a tail that says point file, which the kind is then told from.
const std::string PointTailBeyondTheScan = [] {
  std::string tail;
  while (tail.size() < 1200 * 1024) tail += "5 6 7\n";
  return tail + "END\n";
}();

struct Malformed {
  const char* name;
  std::string ung;
  std::string message;  // on standard error, after "IN.UNG:"
  std::vector<std::string> options = {};
  friend void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }
};

const Malformed MalformedCases[] = {
    {"NotANumber", "1 2 abc\nEND\n", "1: expected the Y coordinate of point 1, found \"abc\""},
    {"NumberWithTrailingText", "1 2 3\n2 12abc 4\nEND\n",
     "2: expected the X coordinate of point 2, found \"12abc\""},
    {"NaN", "1 nan 3\nEND\n", "1: expected the X coordinate of point 1, found \"nan\""},
    {"Infinity", "1 2 -inf\nEND\n", "1: expected the Y coordinate of point 1, found \"-inf\""},
    {"Hexadecimal", "1 0x1p3 3\nEND\n", "1: expected the X coordinate of point 1, found \"0x1p3\""},
    {"CoordinateOverflow", "1 2 3\n\n2 1e309 3\nEND\n",
     "3: expected the X coordinate of point 2, found \"1e309\", beyond the range of a double"},
    {"IdBeyond32Bits", "2147483648 1 2\nEND\n",
     "1: expected the ID of point 1 or END, found \"2147483648\", beyond the range of an ID (-2147483648 to "
     "2147483647)"},
    {"FractionalId", "1.5 1 2\nEND\n", "1: expected the ID of point 1 or END, found \"1.5\""},
    {"XWithoutY", "1 2 3\n2 5\nEND\n",
     "3: expected the Y coordinate of point 2, found \"END\" (the file looks like a line file without its "
     "final "
     "END)"},
    {"LineFileWithoutItsFinalEnd", "7\n1 2\n3 4\nEND\n8\n5 6\n7 8\nEND\n",
     "9: expected the final END, found the end of the input (the file looks like a line file without its "
     "final END)"},
    {"LongFieldIsCut", "1 2 " + std::string(100, '7') + "x\nEND\n",
     "1: expected the Y coordinate of point 1, found \"" + std::string(40, '7') + "...\""},
    {"FieldBeyondTheFieldLimit", "1 2 " + std::string(70'000, '7') + "\nEND\n",
     "1: expected the Y coordinate of point 1, found a field too long to be read (more than 65536 "
     "characters)"},
    // A field longer than the quick readers look ahead, ending the input
    // (here at a Ctrl-Z): the reader must stop at its end. What follows the
    // Ctrl-Z lies beyond the tail that tells the kind.
    {"LongFieldEndsTheInput", "1," + std::string(66, '8') + "2\x1a\n12211\nEND\n" + PointTailBeyondTheScan,
     "1: expected the Y coordinate of point 1, found the end of the input"},
    {"PointsAfterTheClosingEnd", "1 2 3\nEND\n4 5 6\nEND\n",
     "3: expected the end of the file after the closing END, found \"4\""},
    {"LinesAfterTheFinalEnd", "7\n1 2\n3 4\nEND\nEND\n8\n1 2\n3 4\nEND\nEND\n",
     "6: expected the end of the file after the final END, found \"8\""},
    {"PolygonsAfterTheFinalEnd", joined(PolygonExport, "\r\n") + joined(PolygonExport, "\r\n"),
     "21: expected the end of the file after the final END, found \"1\""},
    {"TextAfterTheEndsOfAnEmptyLineFile", "END\nEND\nroads\nEND\nEND\n",
     "3: expected the end of the file after the final END, found \"roads\""},
    {"UnprintableBytes", "1 2 \x01\xff\"\nEND\n",
     "1: expected the Y coordinate of point 1, found \"\\x01\\xFF\\x22\""},
    {"LineOfOneVertex", "7\n10 20\nEND\nEND\n",
     "3: expected the X coordinate of vertex 2 of line 1 (a line has at least two vertices), found \"END\""},
    {"TextWhereAVertexOrEndBelongs", "7\n1 2\n3 4\nEND\n8\n1 2\n3 4\nabc\nEND\nEND\n",
     "8: expected the X coordinate of vertex 3 of line 2 or END, found \"abc\""},
    {"VertexXWithoutY", "7\n1 2\n3 4\n5\nEND\nEND\n",
     "5: expected the Y coordinate of vertex 3 of line 1, found \"END\""},
    {"LineIdNotANumber", "7\n1 2\n3 4\nEND\nroad\n1 2\n3 4\nEND\nEND\n",
     "5: expected the ID of line 2 or the final END, found \"road\""},
    // Rings too short to be closed.
    {"ThreeVertexRing", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 5\n0 0\nEND\n2\n0 0\n5 5\n0 0\nEND\nEND\n",
     "11: the ring of polygon 2 has 3 vertices; a closed ring has at least 4"},
    // Files that do not fit the kind or dimensions given.
    {"LineFileGivenAsPoints",
     "7\n1 2\n3 4\n5 6\n7 8\nEND\nEND\n",
     "7: expected the end of the file after the closing END, found \"END\"",
     {"--kind", "point"}},
    {"PointFileGivenAsLines",
     "1 2 3\n2 3 4\nEND\n",
     "3: expected the Y coordinate of vertex 3 of line 1, found \"END\"",
     {"--kind", "line"}},
    {"LinesGivenAsPolygons",
     "7\n0 0\n1 1\nEND\nEND\n",
     "3: the ring of polygon 1 has 2 vertices; a closed ring has at least 4",
     {"--kind", "polygon"}},
    {"TwoDGivenAs3D",
     "1 2 3\n2 3 4\nEND\n",
     "1: expected the Z value of point 1, found the end of the line",
     {"--dimensions", "3"}},
    // A decimal comma reads as two numbers: the fault is where the count
    // goes wrong, the cause where the comma stands.
    {"DecimalCommaInAPointFile", "1 10,5 20,25\r\n2 3,5 4,5\r\nEND\r\n",
     "1: expected a number with a decimal point, found \"10,5\" (a decimal comma: a comma separates the "
     "numbers of an ungenerate file)"},
    {"DecimalCommaOnAPolygonsIdLine", "1 0,5 1,5\n0 0\n10 0\n10 5\n0 0 7\nEND\nEND\n",
     "1: expected a number with a decimal point, found \"0,5\" (a decimal comma: a comma separates the "
     "numbers "
     "of an ungenerate file)"},
    {"DecimalCommaOnALinesVertex", "1\n0 1\n-0,5 1\n10 0\nEND\nEND\n",
     "3: expected a number with a decimal point, found \"-0,5\" (a decimal comma: a comma separates the "
     "numbers of an ungenerate file)"},
    // Commas that separate numbers, as some exports write them.
    {"CommasBetweenNumbers", "1,10,20\n2,30,40\n3 4\nEND\n",
     "4: expected the Y coordinate of point 3, found \"END\" (the file looks like a line file without its "
     "final "
     "END)"},
    {"CommaAfterAFullStop", "1 0.5 1,5\n0 0\n10 0\nEND\nEND\n",
     "4: expected the Y coordinate of vertex 4 of line 1, found \"END\""},
    // Lines or polygons that lost their final END: as points they might
    // read without a fault, or fail far from the cause.
    {"OneLineWithoutItsFinalEnd", "7\n1 2\n3 4\n5 6\n7 8\nEND\n",
     "7: expected the final END, found the end of the input (the file looks like a line file without its "
     "final "
     "END)"},
    {"OnePolygonWithoutItsFinalEnd", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n\n",
     "8: expected the final END, found the end of the input (the file looks like a line file without its "
     "final "
     "END)"},
    {"LineFileWithoutItsFinalEndWhoseEndFallsOnAnId", "7\n1 2\n3 4\n5 6\n7 8\nEND\n8\n1 2\n3 4\nEND\n",
     "11: expected the final END, found the end of the input (the file looks like a line file without its "
     "final END)"},
    {"LinesWithoutTheirFinalEnd",
     "7\r\n10.5 20.25\r\n11.5 21.75\r\nEND\r\n8\r\n1.5 2.5\r\n3.5 4.5\r\nEND\r\n",
     "9: expected the final END, found the end of the input (the file looks like a line file without its "
     "final END)"},
    {"PolygonsWithoutTheirFinalEnd", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n2\n0 0\n5 0\n5 5\n0 0\nEND\n",
     "13: expected the final END, found the end of the input (the file looks like a line file without its "
     "final END)"},
    // The same beyond the look-ahead at the input's start, which the whole
    // input is read for: a line file's, and a first polygon's ring (whose
    // second ring is then too short for a polygon's).
    {"LongLineFileWithoutItsFinalEnd", "7\n" + repeated("1 2\n", 20'000) + "END\n",
     "20003: expected the final END, found the end of the input (the file looks like a line file without its "
     "final END)"},
    {"LongFirstPolygon", "1 2.5 2.5\n0 0\n" + repeated("5 5\n", 20'000) + "0 0\nEND\n2\n0 0\n5 5\nEND\nEND\n",
     "20007: the ring of polygon 2 has 2 vertices; a closed ring has at least 4"},
    {"TwoVertexRing", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n2\n0 0\n5 5\nEND\nEND\n",
     "9: the ring of polygon 2 has 2 vertices; a closed ring has at least 4"},
    {"LabelPointWithoutY", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n2 7\n0 0\n5 0\n5 5\n0 0\nEND\nEND\n",
     "7: expected the Y coordinate of the label point of polygon 2, found the end of the line"},
    {"VertexOnAPolygonsIdLine", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n2 7 8 0 0\n5 0\n5 5\n0 0\nEND\nEND\n",
     "7: expected the end of the line after the Y coordinate of the label point of polygon 2, found \"0\""},
    {"TextInAPolygon", "1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n2\n0 0\nfive 0\n5 5\n0 0\nEND\nEND\n",
     "9: expected the X coordinate of vertex 2 of polygon 2 (a polygon has at least two vertices), found "
     "\"five\""},
    // 3D by their first hundred lines, and breaking the layout after them.
    {"Point3DMissingZ", points_3d(100) + "101 3 4\nEND\n",
     "101: expected the Z value of point 101, found the end of the line"},
    {"Point3DWithAFifthNumber", points_3d(100) + "101 3 4 5 6\nEND\n",
     "101: expected the end of the line after the Z value of point 101, found \"6\""},
    {"Line3DIdWithVertexOnItsLine", line_3d(7, 99) + "8 1 2 3\n3 4 5\nEND\nEND\n",
     "102: expected the end of the line after the ID of line 2 or the final END, found \"1\""},
    {"Line3DVertexWithoutZ", "7\n" + vertex_lines_3d(100) + "3 4\nEND\nEND\n",
     "102: expected the Z value of vertex 101 of line 1, found the end of the line"},
};

// Failing runs get no answers on standard input: the run ends before any
// question, and answers it never reads would only fill the pipe.
class MalformedInput : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedInput, EndsTheRunWithWhereAndWhatAndWritesNothing) {
  const Malformed& c = GetParam();
  ScratchDirectory dir;
  dir.write("IN.UNG", c.ung);
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"IN.UNG", "OUT.UNG"});
  auto result = run_kavlor(args, "", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  std::string err = result.err;
  const std::string notice = "kavlor: IN.UNG: 3D input: Z values dropped\n";
  if (err.rfind(notice, 0) == 0) err.erase(0, notice.size());
  EXPECT_EQ(err, "IN.UNG:" + c.message + "\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"IN.UNG"});
}

INSTANTIATE_TEST_SUITE_P(Faults, MalformedInput, testing::ValuesIn(MalformedCases),
                         [](const testing::TestParamInfo<Malformed>& case_info) {
                           return std::string(case_info.param.name);
                         });

TEST(ReaderRuns, TheEndOfTheInputBeforeEndIsMalformed) {
  // The tail says point file, but a Ctrl-Z far before it ends the input.
  ScratchDirectory dir;
  dir.write("IN.UNG", "1 2 3\n\x1a" + PointTailBeyondTheScan);
  auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, "", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "IN.UNG:2: expected the ID of point 2 or END, found the end of the input\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"IN.UNG"});
}

TEST(ReaderRuns, ATailThatIsNeitherKindIsRefused) {
  for (const std::string& ung :
       {std::string(), std::string("\r\n \r\n"), std::string("1 2 3\n"), std::string("1 2 3 END\n"),
        std::string("1 2 3\nEND\n4 5 6\n"), std::string(3 * 1024 * 1024, '\0')}) {
    ScratchDirectory dir;
    dir.write("IN.UNG", ung);
    auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, "", dir.path());
    EXPECT_EQ(result.exit_status, 1) << ung.substr(0, 40);
    EXPECT_NE(result.err.find("End of File reached...exiting program"), std::string::npos) << result.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"IN.UNG"}) << ung.substr(0, 40);
  }
}

TEST(ReaderRuns, AnInputThatCannotBeOpenedIsNamedWithTheReason) {
  struct Case {
    const char* path;
    const char* reason;
  };
  for (const Case& c :
       {Case{"MISSING.UNG", "No such file or directory"}, Case{"FOLDER", "It is a directory"}}) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.path() / "FOLDER");
    auto result = run_kavlor({c.path, "OUT.UNG"}, "", dir.path());
    EXPECT_EQ(result.exit_status, 1) << c.path;
    EXPECT_NE(result.err.find(std::string(c.path) + " was not opened!"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"FOLDER"}) << c.path;
  }
}

TEST(ReaderRuns, NoLimitOnPointsVerticesLinesOrPathLength) {
  ScratchDirectory dir;
  std::string points, lines = "1\n";
  for (int i = 1; i <= 5000; ++i)
    points += std::to_string(i) + " " + std::to_string(i) + ".5 -" + std::to_string(i) + "\n";
  for (int i = 1; i <= 3000; ++i) lines += std::to_string(i) + " " + std::to_string(-i) + "\n";
  lines += "END\n";
  for (int i = 2; i <= 3000; ++i) lines += std::to_string(i) + "\n0 0\n1 1\nEND\n";
  std::string deep = "a_directory_name_long_enough_to_pass_the_old_limit_of_49/and_another";
  std::filesystem::create_directories(dir.path() / deep);
  dir.write(deep + "/POINTS.UNG", points + "END\n");
  dir.write(deep + "/LINES.UNG", lines + "END\n");

  auto result = run_kavlor({deep + "/POINTS.UNG", deep + "/POINTS.UNG"}, "1\nm\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  std::string vec = dir.read(deep + "/POINTS.VEC");
  EXPECT_NE(vec.find("5000 1\r\n5000.500000 -5000.000000\r\n0 0\r\n"), std::string::npos);

  result = run_kavlor({deep + "/LINES.UNG", deep + "/LINES.UNG"}, "1\nm\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  vec = dir.read(deep + "/LINES.VEC");
  EXPECT_EQ(vec.rfind("1 3000\r\n 1.000000 -1.000000\r\n", 0), 0u);
  EXPECT_NE(vec.find(" 3000.000000 -3000.000000\r\n2 2\r\n"), std::string::npos);
  EXPECT_NE(vec.find("3000 2\r\n 0.000000 0.000000\r\n 1.000000 1.000000\r\n0 0\r\n"), std::string::npos);
}

// A number of a large file in one of the forms files are written in: most
// of the usual forms, now and then one the readers take the long way (an
// exponent, a plus sign, leading zeros, more decimals than the record
// keeps, any size a double holds), its value as strtod reads it.
using WrittenNumber = testing_support::WrittenCoordinate;

WrittenNumber written_coordinate(std::mt19937_64& random) {
  double magnitude = static_cast<double>(random() % 100'000'000) / std::pow(10.0, random() % 9);
  char text[64];
  switch (random() % 17) {
    case 16:
      return testing_support::coordinate_of_any_size(random);
    case 0:
      std::snprintf(text, sizeof text, "%.3e", magnitude);
      break;
    case 1:
      std::snprintf(text, sizeof text, "+%.2f", magnitude);
      break;
    case 2:
      std::snprintf(text, sizeof text, "00%.4f", magnitude);
      break;
    case 3:
      std::snprintf(text, sizeof text, "%.8f", magnitude);
      break;
    default:
      std::snprintf(text, sizeof text, "%s%.*f", random() % 3 == 0 ? "-" : "", static_cast<int>(random() % 7),
                    magnitude);
  }
  return {text, std::strtod(text, nullptr)};
}

// The bounds of every coordinate, folded one by one in the order they were
// written, and the last four lines of the documentation file that show them.
struct Folded {
  double min_x = 9.22E+18, max_x = -9.22E+20, min_y = 9.22E+18, max_y = -9.22E+18;

  void fold(double x, double y) {
    if (x < min_x) min_x = x;
    if (y < min_y) min_y = y;
    if (x > max_x) max_x = x;
    if (y > max_y) max_y = y;
  }
  std::string lines() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "min X       : %E\r\nmax X       : %E\r\nmin Y       : %E\r\nmax Y       : %E\r\n", min_x,
                  max_x, min_y, max_y);
    return text;
  }
};

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Many entries, as ARC/Info writes them and now and then otherwise: runs of
// the usual forms cut by buffer refills, the runs' tables and the flushes of
// the vector file, and by entries in other forms. Every record must be what
// printf writes for the numbers strtod reads, and the bounds those of every
// coordinate, folded run by run as the entries are read.
TEST(ReaderRuns, LargeFilesAreWrittenToTheByteAcrossEveryBoundary) {
  ScratchDirectory dir;
  std::mt19937_64 random(20261222);
  auto line_end = [&random] { return random() % 5 == 0 ? std::string("\n") : std::string("\r\n"); };
  auto coordinate_line = [](const WrittenNumber& x, const WrittenNumber& y, const char* lead) {
    return lead + testing_support::fixed6(x.value) + " " + testing_support::fixed6(y.value) + "\r\n";
  };
  std::string points;
  std::string points_vec;
  Folded point_bounds;
  constexpr int PointCount = 300'000;
  for (int n = 1; n <= PointCount; ++n) {
    int id = random() % 50 == 0 ? -n : n;
    WrittenNumber x = written_coordinate(random);
    WrittenNumber y = written_coordinate(random);
    char id_text[32];
    std::snprintf(id_text, sizeof id_text, random() % 40 == 0 ? "%07d" : "%10d", id);
    const char* between = random() % 30 == 0 ? "\n" : "  ";
    points += id_text + std::string(between) + x.text + "   " + y.text + line_end();
    points_vec += std::to_string(id) + " 1\r\n" + coordinate_line(x, y, "");
    point_bounds.fold(x.value, y.value);
  }
  dir.write("MANY.UNG", points + "END\r\n");
  auto result = run_kavlor({"MANY.UNG", "MANY.UNG"}, "1\nm\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(dir.read("MANY.VEC") == points_vec + "0 0\r\n") << "the point records differ";
  EXPECT_PRED2(ends_with, dir.read("MANY.DVC"), point_bounds.lines());

  std::string lines;
  std::string lines_vec;
  Folded line_bounds;
  for (int n = 1; n <= 400; ++n) {
    std::size_t vertices = 2 + random() % (n % 50 == 0 ? 20'000 : 1'000);
    lines += std::to_string(n) + line_end();
    lines_vec += std::to_string(n) + " " + std::to_string(vertices) + "\r\n";
    for (std::size_t v = 0; v < vertices; ++v) {
      WrittenNumber x = written_coordinate(random);
      WrittenNumber y = written_coordinate(random);
      lines += std::string(random() % 4 == 0 ? "" : "      ") + x.text +
               (random() % 50 == 0 ? "\n" : "    ") + y.text + line_end();
      lines_vec += coordinate_line(x, y, " ");
      line_bounds.fold(x.value, y.value);
    }
    lines += "END" + line_end();
  }
  dir.write("LONG.UNG", lines + "END\r\n");
  result = run_kavlor({"LONG.UNG", "LONG.UNG"}, "1\nm\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_TRUE(dir.read("LONG.VEC") == lines_vec + "0 0\r\n") << "the line records differ";
  EXPECT_PRED2(ends_with, dir.read("LONG.DVC"), line_bounds.lines());
}

// The first coordinate starts the bounds, so that they enclose the data
// whatever its values; a file of none keeps the starting values.
TEST(ReaderRuns, TheBoundsEncloseTheDataExactly) {
  struct Case {
    const char* ung;
    Folded bounds;
  };
  const Case cases[] = {
      {"1 -1e21 1e19\n2 -2e21 2e19\nEND\n", {-2e21, -1e21, 1e19, 2e19}},
      {"7\n1e19 -1e19\n2e19 -3e19\nEND\nEND\n", {1e19, 2e19, -3e19, -1e19}},
      {"1 5 -7\nEND\n", {5, 5, -7, -7}},
      // A label point is no vertex, even outside its ring.
      {"1 100 -100\n0 0\n5 0\n5 5\nEND\nEND\n", {0, 5, 0, 5}},
      {"END\n", {}},
      {"END\nEND\n", {}},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write("IN.UNG", c.ung);
    auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, "1\nm\n", dir.path());
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_PRED2(ends_with, dir.read("OUT.DVC"), c.bounds.lines()) << c.ung;
  }
}

// An input that cannot be read to its end is a failed run, not a short one:
// the read fails in the middle of a file of several buffers' worth.
using ReaderRunsInProcess = testing_support::HeadlessConsole;

TEST_F(ReaderRunsInProcess, AReadErrorInTheMiddleFailsTheRunAndLeavesNoOutput) {
  std::string ung;
  for (int i = 0; ung.size() < 3 * 1024 * 1024; ++i) ung += std::to_string(i) + " 1000.5 2000.25\r\n";
  std::string in_path = dir_.write("IN.UNG", ung + "END\r\n").string();
  std::string out_path = (dir_.path() / "OUT.UNG").string();
  answer("1\nm\n");

  int reads = 0;
  host_files().read = [&](int fd, void* buffer, size_t size) -> ssize_t {
    if (fd > 2 && ++reads == 2) {
      errno = EIO;
      return -1;
    }
    return ::read(fd, buffer, size);
  };
  // Where worker threads read the input in chunks (a build with small
  // chunks), they read it at offsets: the second of their reads fails.
  const std::thread::id main_thread = std::this_thread::get_id();
  std::atomic<int> chunk_reads = 0;
  host_files().pread = [&](int fd, void* buffer, size_t size, off_t offset) -> ssize_t {
    if (std::this_thread::get_id() != main_thread && ++chunk_reads == 2) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, buffer, size, offset);
  };
  const char* argv[] = {"kavlor", in_path.c_str(), out_path.c_str(), nullptr};
  int status = run(3, argv, streams());
  host_files() = real_host_files();

  EXPECT_EQ(status, 1);
  EXPECT_NE(errors().find("the input cannot be read on from here: Input/output error"), std::string::npos)
      << errors();
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG"}));
}

}  // namespace
