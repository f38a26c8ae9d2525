// Whole conversions from the command line, answered from a pipe, compared to
// the byte with the files they must write.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/program.h"

using testing_support::crlf;
using testing_support::run_kavlor;
using testing_support::ScratchDirectory;

namespace {

// These four are filled before any test runs and are shared read-only by the tests below, each of
// which works in a scratch directory of its own.
const std::string WellsUng = testing_support::golden("WELLS.UNG");
const std::string RoadsUng = testing_support::golden("ROADS.UNG");
const std::string WellsVec = testing_support::golden("WELLS.VEC");
const std::string RoadsVec = testing_support::golden("ROADS.VEC");

// Builds the whole expected documentation file. Numbers come in as finished text, so a test pins
// the program's exponent format as well as the value. Label padding, line order and the CR LF
// after each line all count, because the result is compared for equality.
std::string dvc(const std::string& title, const char* object, const char* span, const char* unit,
                const char* min_x, const char* max_x, const char* min_y, const char* max_y) {
  return "title       : Conversion of " + title + "\r\n" +
         crlf({"data type   : integer", "file type   : ascii"}) + "object type : " + object + "\r\n" +
         "coord. span :   " + span + "\r\n" + "coord. unit : " + unit + "\r\n" + "min X       : " + min_x +
         "\r\n" + "max X       : " + max_x + "\r\n" + "min Y       : " + min_y + "\r\n" +
         "max Y       : " + max_y + "\r\n";
}

// The DOS path C:\DATA\NAME as a directory tree in the scratch directory.
void put_in_dos_directory(const ScratchDirectory& dir, const std::string& name, const std::string& content) {
  // On a POSIX system "C:" is an ordinary directory name. The tests pass C:\DATA\NAME to the
  // program and look for the outputs under C:/DATA, so they also check how the drive and
  // backslashes are turned into a host path.
  std::filesystem::create_directories(dir.path() / "C:" / "DATA");
  dir.write("C:/DATA/" + name, content);
}

// The examples' inputs are the documented 38 and 43 bytes (a CR lost from
// tests/data would show here), and the program writes the documented 60 and
// 76 bytes of vector file for them.
TEST(Golden, ExampleFileSizesAreAsDocumented) {
  EXPECT_EQ(WellsUng.size(), 38u);
  EXPECT_EQ(RoadsUng.size(), 43u);
  struct Case {
    const std::string& ung;
    std::uintmax_t vec_size;
  };
  for (const Case& c : {Case{WellsUng, 60}, Case{RoadsUng, 76}}) {
    ScratchDirectory dir;
    dir.write("IN.UNG", c.ung);
    // The piped text answers the two questions in order: first the span, then the unit letter.
    auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, "1\nm\n", dir.path());
    // This has to stop the test on failure, since file_size throws when OUT.VEC does not exist.
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "OUT.VEC"), c.vec_size);
  }
}

TEST(Golden, PointFileConvertsToRecordsAndDocumentation) {
  ScratchDirectory dir;
  put_in_dos_directory(dir, "WELLS.UNG", WellsUng);
  // Input and output are the same argument here: the results differ from the input only in
  // extension, so WELLS.UNG is not a target. The unit is answered with a capital letter, where
  // most tests use a small one.
  auto result = run_kavlor({"C:\\DATA\\WELLS.UNG", "C:\\DATA\\WELLS.UNG"}, "1\nM\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("C:/DATA/WELLS.VEC"), WellsVec);
  EXPECT_EQ(dir.read("C:/DATA/WELLS.DVC"), testing_support::golden("WELLS.DVC"));
}

TEST(Golden, LineFileConvertsToRecordsAndDocumentation) {
  ScratchDirectory dir;
  put_in_dos_directory(dir, "ROADS.UNG", RoadsUng);
  // The span is typed in exponent form, and ROADS.DVC holds the text expected for it.
  auto result = run_kavlor({"C:\\DATA\\ROADS.UNG", "C:\\DATA\\ROADS.UNG"}, "2.5e3\nf\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("C:/DATA/ROADS.VEC"), RoadsVec);
  EXPECT_EQ(dir.read("C:/DATA/ROADS.DVC"), testing_support::golden("ROADS.DVC"));
}

// Bounds of whole files, and the span as the operator typed it.
struct BoundsCase {
  // Also becomes the last part of the test's name, so it must be unique among the cases and made
  // of letters, digits or underscores.
  const char* name;
  std::string ung;
  const char* answers;
  const char* object;
  const char* span;
  const char* unit;
  const char* bounds[4];  // min X, max X, min Y, max Y
  // GoogleTest finds this by argument lookup and prints the case's name in place of a dump of its
  // bytes.
  friend void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }
};

class GoldenBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(GoldenBounds, DocumentationFileShowsThem) {
  const BoundsCase& c = GetParam();
  ScratchDirectory dir;
  dir.write("IN.UNG", c.ung);
  auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, c.answers, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("OUT.DVC"),
            dvc("IN.UNG", c.object, c.span, c.unit, c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3]));
}

// Worked example, TwoLines: x runs over 0, 10, -2 and 4, giving -2 to 10, and y over 0, 5, 3 and
// 8, giving 0 to 8. With no records the starting values come out untouched, and they are not
// symmetric: max X starts at -9.22E+20 but max Y at -9.22E+18. In Polygons the rings alone give 0
// to 10 and 0 to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoldenBounds,
    testing::Values(BoundsCase{"SinglePoint",
                               crlf({"1 5 -7", "END"}),
                               "1\nk\n",
                               "point",
                               "1.000000E+00",
                               "km",
                               {"5.000000E+00", "5.000000E+00", "-7.000000E+00", "-7.000000E+00"}},
                    BoundsCase{"TwoLines",
                               crlf({"1", "0 0", "10 5", "END", "2", "-2 3", "4 8", "END", "END"}),
                               "0\ni\n",
                               "line",
                               "0.000000E+00",
                               "mi",
                               {"-2.000000E+00", "1.000000E+01", "0.000000E+00", "8.000000E+00"}},
                    BoundsCase{"EmptyCoverageKeepsStartingBounds",
                               crlf({"END"}),
                               "-1\nd\n",
                               "point",
                               "-1.000000E+00",
                               "deg",
                               {"9.220000E+18", "-9.220000E+20", "9.220000E+18", "-9.220000E+18"}},
                    BoundsCase{"HugeSpan",
                               WellsUng,
                               "1e100\nr\n",
                               "point",
                               "1.000000E+100",
                               "rad",
                               {"-3.750000E+00", "1.000500E+03", "1.250000E-01", "2.000250E+03"}},
                    // The label points lie outside the rings: they widen no bound.
                    BoundsCase{"Polygons",
                               crlf({"1 -50 60", "0 0", "10 0", "10 5", "0 0", "END", "-99999 70 -80", "2 1",
                                     "3 1", "3 2", "2 1", "END", "END"}),
                               "1\nm\n",
                               "polygon",
                               "1.000000E+00",
                               "m",
                               {"0.000000E+00", "1.000000E+01", "0.000000E+00", "5.000000E+00"}}),
    [](const testing::TestParamInfo<BoundsCase>& case_info) { return std::string(case_info.param.name); });

TEST(Golden, CoverageWithoutRecordsWritesTheTerminatorAlone) {
  ScratchDirectory dir;
  dir.write("IN.UNG", crlf({"END"}));
  auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, "1\nm\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("OUT.VEC"), "0 0\r\n");
}

TEST(Golden, ExistingOutputFilesAreReplacedNotAppendedTo) {
  ScratchDirectory dir;
  dir.write("IN.UNG", WellsUng);
  dir.write("OUT.VEC", "old vector file\r\n");
  dir.write("OUT.DVC", "old documentation file\r\n");
  auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, "1\nm\n", dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.read("OUT.VEC"), WellsVec);
  // rfind with position 0 matches only at the very start, so old text left in front of the title
  // would fail here.
  EXPECT_EQ(dir.read("OUT.DVC").rfind("title       : Conversion of IN.UNG\r\n", 0), 0u);
}

// The last four characters of the output argument give way to the
// extensions, whatever they are; the input path is kept as typed.
TEST(Golden, OutputArgumentHasItsExtensionReplaced) {
  struct Case {
    const char* argument;
    const char* vec;
    const char* dvc;
  };
  // The cases pin the rule at the last dot: a.b.c gives a.b.VEC, and roads.ungen loses all six
  // characters of its ending. A name without a dot, such as ROADS or ROAD, loses nothing and has
  // the extension added.
  for (const Case& c :
       {Case{"out/roads.ung", "out/roads.VEC", "out/roads.DVC"}, Case{"ROADS", "ROADS.VEC", "ROADS.DVC"},
        Case{"ROAD", "ROAD.VEC", "ROAD.DVC"}, Case{"ROADS.TXT", "ROADS.VEC", "ROADS.DVC"},
        Case{"roads.ungen", "roads.VEC", "roads.DVC"}, Case{"a.b.c", "a.b.VEC", "a.b.DVC"}}) {
    ScratchDirectory dir;
    // Made for every case, though only the first writes into it.
    std::filesystem::create_directory(dir.path() / "out");
    dir.write("roads.ung", RoadsUng);
    auto result = run_kavlor({"roads.ung", c.argument}, "1\nm\n", dir.path());
    ASSERT_EQ(result.exit_status, 0) << c.argument << ": " << result.err;
    EXPECT_EQ(dir.read(c.vec), RoadsVec) << c.argument;
    EXPECT_EQ(dir.read(c.dvc).rfind("title       : Conversion of roads.ung\r\n", 0), 0u) << c.argument;
  }
}

TEST(Golden, SampleFilesConvert) {
  for (const char* sample : {"WELLS", "ROADS"}) {
    ScratchDirectory dir;
    std::filesystem::copy_file(
        std::filesystem::path(KAVLOR_SOURCE_DIR) / "samples" / (std::string(sample) + ".UNG"),
        dir.path() / "IN.UNG");
    auto result = run_kavlor({"IN.UNG", "OUT.UNG"}, "1\nm\n", dir.path());
    // Does not stop the test, so the directory listing is still compared and the other sample
    // still runs after a failure.
    EXPECT_EQ(result.exit_status, 0) << sample << ": " << result.err;
    // The listing must match exactly, so a leftover temporary file fails the test just as a
    // missing output does.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC"})) << sample;
  }
}

}  // namespace
