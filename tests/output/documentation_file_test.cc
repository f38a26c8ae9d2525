// Make_DVC: the span and the unit as the operator answers them, and the ten
// lines of the documentation file.
#include "output/documentation_file.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "output/output_files.h"
#include "output_fixture.h"

namespace {

using output_testing::OutputTest;
using DocumentationFile = OutputTest;

// How many screen rows hold `text`.
int rows_showing(const std::string& text) {
  int rows = 0;
  // Screen rows count from 1, so the last one is Rows itself. A row adds one however often it
  // holds the text, and a prompt broken over two rows would not be found.
  for (int row = 1; row <= console::Screen::Rows; ++row)
    if (console::screen().row_text(row).find(text) != std::string::npos) ++rows;
  return rows;
}

// The form has six decimals, a capital E, a signed exponent of at least two digits (three for
// 1e100 and 1e-300), and keeps the sign of -0. 12345675 lies exactly halfway between 1.234567E+07
// and 1.234568E+07 and must come out as the latter.
TEST(Scientific, WritesAsPrintfPercentE) {
  struct Case {
    double value;
    const char* expected;
  };
  for (const Case& c :
       {Case{0, "0.000000E+00"}, Case{-1, "-1.000000E+00"}, Case{1e100, "1.000000E+100"},
        Case{2500, "2.500000E+03"}, Case{0.125, "1.250000E-01"}, Case{9.22e18, "9.220000E+18"},
        Case{-9.22e20, "-9.220000E+20"}, Case{12345675, "1.234568E+07"}, Case{1e-300, "1.000000E-300"},
        Case{-0.0, "-0.000000E+00"}}) {
    EXPECT_EQ(scientific(c.value), c.expected);
  }
}

// The bounds are set by hand in State, so the test needs no input file: Make_DVC takes them from
// there. The unit is answered with a capital M, which must give the same file as a small one.
// OUT.DVC is read only after Close_Out_Files.
TEST_F(DocumentationFile, PointExampleGivesTheTenLines) {
  answer("1\nM\n");
  State.InPath = "C:\\DATA\\WELLS.UNG";
  State.File_ID = 'P';
  State.MinX = -3.75;
  State.MaxX = 1000.5;
  State.MinY = 0.125;
  State.MaxY = 2000.25;
  Open_Out_File();
  Make_DVC();
  Terminator_Rite();
  Close_Out_Files();
  EXPECT_EQ(dir_.read("OUT.DVC"), testing_support::golden("WELLS.DVC"));
}

// A line end (or any control character) in the input's name would split
// the title; the file keeps its ten lines.
TEST_F(DocumentationFile, ControlCharactersInTheInputPathShowAsQuestionMarks) {
  answer("1\nm\n");
  // A hex escape takes in every hex digit that follows it, so the dot is what ends \x01; a letter
  // from A to F there would become part of the character. Five control characters stand in this
  // path, and the title below has five question marks.
  State.InPath = std::string("C:\\NEW\nLINE\rCR\tTAB\x7f\x01.UNG");
  State.File_ID = 'P';
  Open_Out_File();
  Make_DVC();
  Terminator_Rite();
  Close_Out_Files();
  std::string text = dir_.read("OUT.DVC");
  // The + 2 keeps the line end in the compared text. Were there no line end at all, npos + 2 would
  // wrap round to 1 and the comparison would fail on a single character instead of throwing.
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
            "title       : Conversion of C:\\NEW?LINE?CR?TAB??.UNG\r\n");
  std::size_t lines = 0;
  // Each search starts behind the pair just found, so every line end counts once.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 10u);
  // The first line feed of the file must be the one in the first CR LF pair. A bare line feed left
  // in the title would come earlier.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "a line end of its own in the title";
}

// The answers typed at a terminal, the span and unit they give, and how
// often each prompt shows.
struct Answers {
  const char* answers;
  const char* span;
  const char* unit;
  // Rows of the screen that show the prompt once Make_DVC has returned: the first asking and each
  // repeat after a refused answer.
  int span_prompts;
  int unit_prompts;
  // Googletest finds this by argument lookup and shows the answers, with their line ends escaped,
  // as the parameter of a failed case.
  friend void PrintTo(const Answers& c, std::ostream* os) { *os << testing::PrintToString(c.answers); }
};

class SpanAndUnit : public DocumentationFile, public testing::WithParamInterface<Answers> {};

// The prompts are counted on the screen, the answers in the file. The searched text runs from the
// object type through the unit, so these three lines must also stand together and in this order;
// File_ID 'L' with Polygons unset is what gives "line".
TEST_P(SpanAndUnit, ComeFromTheAnswers) {
  const Answers& c = GetParam();
  answer_at_terminal(c.answers);
  State.File_ID = 'L';
  Open_Out_File();
  Make_DVC();
  EXPECT_EQ(rows_showing("Enter the ground distance spanned by a co-ord distance of 1:"), c.span_prompts);
  EXPECT_EQ(rows_showing("Enter the units of this measurement ( m, ft, km, mi, deg, rad):"), c.unit_prompts);
  Terminator_Rite();
  Close_Out_Files();
  std::string text = dir_.read("OUT.DVC");
  EXPECT_NE(text.find(std::string("object type : line\r\ncoord. span :   ") + c.span +
                      "\r\ncoord. unit : " + c.unit + "\r\n"),
            std::string::npos)
      << text;
}

// A refused answer brings its prompt back: "12 m", "1,5" and "5km" are each refused as a whole
// line, so 12 is taken at the fourth prompt. Blank lines differ between the two questions: before
// the span they do not repeat the prompt (the case with -1 shows it once), but for the unit a
// blank line counts as a wrong answer, so x, blank and K make three. Zero and negative spans are
// accepted, while 1e999 overflows and is asked again.
INSTANTIATE_TEST_SUITE_P(Cases, SpanAndUnit,
                         testing::Values(Answers{"2.5e3\nf\n", "2.500000E+03", "ft", 1, 1},
                                         Answers{"1\nx\n\nK\n", "1.000000E+00", "km", 1, 3},
                                         Answers{"12 m\n1,5\n5km\n12\nd\n", "1.200000E+01", "deg", 4, 1},
                                         Answers{"\n\n-1\ni\n", "-1.000000E+00", "mi", 1, 1},
                                         Answers{"metres\n0\nr\n", "0.000000E+00", "rad", 2, 1},
                                         Answers{"1e999\n.5\nm\n", "5.000000E-01", "m", 2, 1}));

// From a script each answer stands alone on its line: the span is the next
// line that is not blank and holds a number only, the unit the line after it,
// a key or a name in any case. Blanks around either are passed over.
struct ScriptedAnswers {
  const char* answers;
  const char* span;
  const char* unit;
  friend void PrintTo(const ScriptedAnswers& c, std::ostream* os) {
    *os << testing::PrintToString(c.answers);
  }
};

class ScriptedSpanAndUnit : public DocumentationFile, public testing::WithParamInterface<ScriptedAnswers> {};

// File_ID is not set, as the searched text begins only at the span line.
TEST_P(ScriptedSpanAndUnit, StandAloneOnTheirLines) {
  const ScriptedAnswers& c = GetParam();
  answer(c.answers);
  Open_Out_File();
  Make_DVC();
  Terminator_Rite();
  Close_Out_Files();
  std::string text = dir_.read("OUT.DVC");
  EXPECT_NE(text.find(std::string("coord. span :   ") + c.span + "\r\ncoord. unit : " + c.unit + "\r\n"),
            std::string::npos)
      << text;
}

// The second case passes over an empty line and one holding a single blank, then trims the tab and
// blank around -1. In the third, the carriage return before each line feed is trimmed as well. The
// last has no line end after Ft, and the end of input completes that line.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptedSpanAndUnit,
                         testing::Values(ScriptedAnswers{"2.5e3\nf\n", "2.500000E+03", "ft"},
                                         ScriptedAnswers{"\n \n\t-1 \nMI\n", "-1.000000E+00", "mi"},
                                         ScriptedAnswers{"0\r\n deg \r\n", "0.000000E+00", "deg"},
                                         ScriptedAnswers{"1e100\nRad\n", "1.000000E+100", "rad"},
                                         ScriptedAnswers{"+.5\nk\n", "5.000000E-01", "km"},
                                         ScriptedAnswers{"7\nFt", "7.000000E+00", "ft"}));

// Any other answer from a script ends the run with a message quoting it, and
// nothing is written.
struct RefusedAnswers {
  // A std::string, unlike the other tables, because two cases build their answers at run time.
  std::string answers;
  std::string message;
  // Shows the message rather than the answers, one of which is over a million characters long.
  friend void PrintTo(const RefusedAnswers& c, std::ostream* os) { *os << c.message; }
};

class RefusedSpanOrUnit : public DocumentationFile, public testing::WithParamInterface<RefusedAnswers> {};

TEST_P(RefusedSpanOrUnit, EndTheRunAndWriteNothing) {
  const RefusedAnswers& c = GetParam();
  answer(c.answers);
  Open_Out_File();
  EXPECT_EQ(testing_support::exit_status_of([] { Make_DVC(); }), 1);
  // The added line end means that the message must finish its line, with nothing after it.
  EXPECT_NE(errors().find(c.message + "\n"), std::string::npos) << errors();
  // Make_DVC ended the run before Terminator_Rite and Close_Out_Files could be called, so the test
  // drops both outputs itself. Dropped this way, they must leave no file behind, under any name.
  State.VecOutput.reset();
  State.DvcOutput.reset();
  EXPECT_TRUE(dir_.entries().empty());
}

// Hexadecimal and inf are refused although strtod would read them, and an overflowing number has a
// message of its own. "1\n\nm\n" fails because the unit must be on the very next line, whereas
// blank lines before the span are skipped. The limit of 4096 characters counts blanks too: the
// last case holds nothing but blanks after the span, and is refused for its length, not as an
// empty unit or an ended input.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSpanOrUnit,
    testing::Values(RefusedAnswers{"abc\nm\n", "the span \"abc\" is not a number"},
                    RefusedAnswers{"12 m\nd\n", "the span \"12 m\" is not a number"},
                    RefusedAnswers{"1,5\nm\n", "the span \"1,5\" is not a number"},
                    RefusedAnswers{"0x10\nm\n", "the span \"0x10\" is not a number"},
                    RefusedAnswers{"inf\nm\n", "the span \"inf\" is not a number"},
                    RefusedAnswers{"1e999\nm\n", "the span \"1e999\" is too large"},
                    RefusedAnswers{"1\nmil\n",
                                   "the unit \"mil\" is not one of m, ft, km, mi, deg, rad"
                                   " (or metres, feet, kilometres, miles, degrees, radians)"},
                    RefusedAnswers{"1\nm i\n",
                                   "the unit \"m i\" is not one of m, ft, km, mi, deg, rad"
                                   " (or metres, feet, kilometres, miles, degrees, radians)"},
                    RefusedAnswers{"1\n\nm\n",
                                   "the unit \"\" is not one of m, ft, km, mi, deg, rad"
                                   " (or metres, feet, kilometres, miles, degrees, radians)"},
                    RefusedAnswers{"", "Standard input ended where the span was expected"},
                    RefusedAnswers{"\n\n", "Standard input ended where the span was expected"},
                    RefusedAnswers{"1\n", "Standard input ended where the unit was expected"},
                    RefusedAnswers{std::string(5000, '1') + "\nm\n",
                                   "a line of standard input is longer than 4096 characters"},
                    RefusedAnswers{"1\n" + std::string(1 << 20, ' '),
                                   "a line of standard input is longer than 4096 characters"}));

// Answers given on the command line are not asked for; the other one is.
struct GivenAnswers {
  // Empty when the span is left to be asked for; a null unit means the same below.
  std::optional<double> span;
  const char* unit;
  const char* answers;
  int span_prompts;
  int unit_prompts;
  const char* written;
  friend void PrintTo(const GivenAnswers& c, std::ostream* os) { *os << testing::PrintToString(c.written); }
};

class GivenSpanOrUnit : public DocumentationFile, public testing::WithParamInterface<GivenAnswers> {};

// The input holds only the answers still to be asked for. With both given it is empty, so a stray
// read would end the run, as the refused cases above show. Prompts are shown for scripted answers
// too, which is why the one left open counts 1.
TEST_P(GivenSpanOrUnit, AreNotAsked) {
  const GivenAnswers& c = GetParam();
  answer(c.answers);
  State.Options.span = c.span;
  State.Options.unit = c.unit;
  Open_Out_File();
  Make_DVC();
  EXPECT_EQ(rows_showing("Enter the ground distance spanned"), c.span_prompts);
  EXPECT_EQ(rows_showing("Enter the units of this measurement"), c.unit_prompts);
  Terminator_Rite();
  Close_Out_Files();
  EXPECT_NE(dir_.read("OUT.DVC").find(c.written), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GivenSpanOrUnit,
    testing::Values(GivenAnswers{2.5, "ft", "", 0, 0, "coord. span :   2.500000E+00\r\ncoord. unit : ft\r\n"},
                    GivenAnswers{-1, nullptr, "k\n", 0, 1,
                                 "coord. span :   -1.000000E+00\r\ncoord. unit : km\r\n"},
                    GivenAnswers{std::nullopt, "deg", "3\n", 1, 0,
                                 "coord. span :   3.000000E+00\r\ncoord. unit : deg\r\n"}));

TEST_F(DocumentationFile, UnitPromptShowsTheKeyLettersInRedOnBlack) {
  answer("1\nm\n");
  Open_Out_File();
  Make_DVC();
  const std::string prompt = "Enter the units of this measurement ( m, ft, km, mi, deg, rad): ";
  // One letter for each character of the prompt, R for red and G for green. Red falls on the keys
  // m, f, k, i, d and r, on the blank before m, and on the comma and blank between the i of mi and
  // the d of deg. A change to the prompt's wording needs the same shift here.
  const std::string colours = "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGRRGGRGGGRGGGGRRRRGGGGRGGGGG";
  for (int row = 1; row <= console::Screen::Rows; ++row) {
    if (console::screen().row_text(row).rfind(prompt, 0) != 0) continue;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      // Columns count from 1 and the string from 0: the key m, at index 38, is in column 39.
      const console::Cell& cell = console::screen().at(static_cast<int>(i) + 1, row);
      EXPECT_EQ(cell.fg, colours[i] == 'R' ? console::Red : console::Green) << "column " << i + 1;
      EXPECT_EQ(cell.bg, console::Black) << "column " << i + 1;
    }
    return;
  }
  // Reached only when no row begins with the prompt. Without it the test would pass having
  // compared nothing.
  ADD_FAILURE() << "no unit prompt on the screen";
}

TEST_F(DocumentationFile, StandardInputEndingBeforeTheSpanFailsAndWritesNothing) {
  answer("abc\n");
  Open_Out_File();
  EXPECT_EQ(testing_support::exit_status_of([] { Make_DVC(); }), 1);
  State.VecOutput.reset();
  State.DvcOutput.reset();
  EXPECT_TRUE(dir_.entries().empty());
}

// The binary pair's documentation: the keys GDAL reads, in their order,
// and the numbers in their shortest exact form.
TEST(Shortest, ReadsBackAsTheSameDouble) {
  struct Case {
    double value;
    const char* expected;
  };
  // As few digits as still give the same double: 5e-324 is enough for the smallest one, while
  // 0.30000000000000004 needs all 17.
  for (const Case& c :
       {Case{0, "0"}, Case{-0.0, "-0"}, Case{0.1, "0.1"}, Case{2000.25, "2000.25"}, Case{1e-9, "1e-09"},
        Case{1e300, "1e+300"}, Case{-1e300, "-1e+300"}, Case{123456.78901234567, "123456.78901234567"},
        Case{-2147483648.0, "-2147483648"}, Case{4.9406564584124654e-324, "5e-324"},
        Case{0.30000000000000004, "0.30000000000000004"}}) {
    EXPECT_EQ(shortest(c.value), c.expected);
    // Checks the table itself, that the expected text does read back as the value. 0 and -0
    // compare equal here, so the sign of zero rests on the text comparison above.
    EXPECT_EQ(std::strtod(c.expected, nullptr), c.value) << c.expected;
  }
}

TEST_F(DocumentationFile, BinaryPairHasTheKeysGdalReads) {
  answer("2.5e3\nf\n");
  State.Options.format = OutputFormat::Binary;
  State.Options.ref_system = "utm-31n";
  State.InPath = "C:\\DATA\\SOILS.UNG ";
  State.File_ID = 'L';
  // With File_ID 'L' this turns the object type from line into polygon.
  State.Polygons = true;
  Open_Out_File();
  BinaryVectorFile& file = binary_vector_file();
  file.start_entry(*State.VecOutput, 1, false);
  // A closed ring whose corners give the bounds expected below: x runs from 0.1 to 1e300 and y
  // from 1e-9 to 7. State's own bounds are not set by the test.
  for (auto [x, y] : {std::pair{0.1, 1e-9}, {1e300, 1e-9}, {0.1, 7.0}, {0.1, 1e-9}}) file.add_vertex(x, y);
  file.end_entry(*State.VecOutput);
  Make_DVC();
  Terminator_Rite();
  Close_Out_Files();
  // The blank that ends the input's name would trail its line.
  EXPECT_EQ(
      dir_.read("OUT.DVC"),
      testing_support::crlf(
          {"file format : IDRISI Vector A.1", "file title  : Conversion of C:\\DATA\\SOILS.UNG",
           "id type     : integer", "file type   : binary", "object type : polygon", "ref. system : utm-31n",
           "ref. units  : ft", "unit dist.  : 2500", "min. X      : 0.1", "max. X      : 1e+300",
           "min. Y      : 1e-09", "max. Y      : 7", "pos'n error : unknown", "resolution  : unknown"}));
}

// Without a coordinate the bounds are 0, not the text format's starting
// values.
TEST_F(DocumentationFile, BinaryPairOfAnEmptyCoverageHasBoundsOfZero) {
  answer("1\nm\n");
  State.Options.format = OutputFormat::Binary;
  State.File_ID = 'P';
  Open_Out_File();
  Make_DVC();
  Terminator_Rite();
  Close_Out_Files();
  std::string text = dir_.read("OUT.DVC");
  // No ref_system is set in the options here, and "plane" is written in its place.
  EXPECT_NE(text.find("object type : point\r\nref. system : plane\r\nref. units  : m\r\nunit dist.  : 1\r\n"
                      "min. X      : 0\r\nmax. X      : 0\r\nmin. Y      : 0\r\nmax. Y      : 0\r\n"),
            std::string::npos)
      << text;
}

}  // namespace
