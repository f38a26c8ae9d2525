// The command line as a script or a person gives it: options, file
// arguments, standard input as the data or as the answers, at a terminal or
// not, each with its exit status, the files it leaves and its messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/driver.h"
#include "host/host_files.h"
#include "support/headless.h"
#include "support/program.h"
#include "support/terminal.h"

using testing_support::crlf;
using testing_support::run_kavlor;
using testing_support::ScratchDirectory;

namespace {

// The start of standard output when a single file argument is given without an output name. It
// begins with CR LF and a tab, unlike the help text's plain line feeds. Cases put it in out_start,
// so whatever follows the line is left unchecked.
constexpr const char* UsageLine = "\r\n\t   KAVLOR [InFile OutFile]\r\n";
// The second line of standard error after a bad option or argument, which ends the run with status
// 2. A wrong answer read from standard input ends with status 1 and lacks this line, so adding it
// to a case or dropping it changes which kind of refusal is expected.
const std::string Try = "Try 'kavlor --help' for more information.\n";

// Two point features and the closing END, the data that nearly all of the table converts. The byte
// count matters to one case: the first line is 16 characters plus CR LF, the second 13 plus CR LF,
// so `head -c 33` keeps both points and cuts off exactly the END line.
const std::string WellsUng = crlf({"1 1000.5 2000.25", "2 -3.75 0.125", "END"});
// The exact .VEC text for WellsUng. Each feature becomes an "ID count" line, here with a count of
// 1, followed by its coordinates with six decimals, so -3.75 turns into -3.750000. The pair "0 0"
// closes the file. Change it together with WellsUng.
const std::string WellsVec = crlf({"1 1", "1000.500000 2000.250000", "2 1", "-3.750000 0.125000", "0 0"});
// One line feature with ID 7 and three vertices. The first END closes the feature and the second
// closes the file. Its largest Y is 21.25, which the .DVC check expects as 2.125000E+01.
const std::string RoadsUng = crlf({"7", "10 20", "10.5 21.25", "12.125 -4", "END", "END"});

// One row of the tables below. The rows use designated initialisers, which must follow the order
// of declaration here, so moving a member breaks them. A member left out keeps its default and is
// still an expectation in places: no status means 0, and no err means that standard error must be
// empty. The files have to be named in every row, since the directory is never empty.
struct Case {
  const char* name = "";
  // The arguments without the program's name. Left empty, they start the dialogue, which then
  // takes the file names from the input.
  std::vector<std::string> args{};
  // Standard input: the text a pipe gives, or the keys typed at a terminal.
  std::string input{};
  // Chooses between a pipe and a real terminal session for the run. At a terminal standard output
  // is not captured, so out_start has no effect there, and a non-empty input is typed only after
  // the screen asks for a key.
  bool at_terminal = false;
  // A shell command run in the directory just before the program.
  std::string setup{};
  // The tables expect 0 for success, 1 for a run that could not do its work, such as an unreadable
  // input or a refused answer, and 2 for arguments refused beforehand. The same bad span therefore
  // gives 2 after --span and 1 as an answer.
  int status = 0;
  // Every entry of the directory afterwards, in subdirectories too; it
  // holds WELLS.UNG at the start.
  std::vector<std::string> files{};
  // Standard error, each message without the program's name in front.
  std::string err{};
  // Texts that OUT.DVC holds, and the start of standard output.
  std::vector<std::string> dvc{};
  // Compared as a prefix of standard output in piped runs. Left empty it matches whatever was
  // printed, so it does not prove that the program was silent.
  std::string out_start{};
  // GoogleTest finds this friend through the argument's type and prints the name in its reports.
  // Without it a failing row would be shown as a dump of the object's bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// The fixed part of the title line in the documentation file. A case appends the input argument as
// it was given and CR LF, so the path or the "-" for standard input is checked up to the end of
// the line.
const std::string Title = "title       : Conversion of ";
// More than a text to look for: as the first entry of a case's dvc list it also makes the test
// compare OUT.VEC with WellsVec. Put it first only where the whole of WellsUng is converted to
// OUT.VEC, and leave it out where the data differ, as when the first point has been read away.
const std::string Point = "object type : point\r\n";
// What is left after a conversion to OUT. The names stand in byte order, as std::sort leaves them,
// because the lists are compared element by element. A temporary or lock file left behind would
// make the comparison fail.
const std::vector<std::string> Converted = {"OUT.DVC", "OUT.VEC", "WELLS.UNG"};
// Expected from refused runs and also from successful ones that write no files, such as --help,
// --version and --dry-run. It proves that neither outputs nor leftovers appeared beside the input.
const std::vector<std::string> Untouched = {"WELLS.UNG"};

// Joins the two lines into one text, so a single search also proves that the unit follows the span
// directly. For "2.500000E+03" and "ft" it gives "coord. span :   2.500000E+03", CR LF, "coord.
// unit : ft", CR LF. The span must be given in the exponent form the program writes.
std::string span_and_unit(const char* span, const char* unit) {
  return std::string("coord. span :   ") + span + "\r\ncoord. unit : " + unit + "\r\n";
}

// A shell command that writes `text` byte for byte into `name`.
std::string written(const std::string& name, const std::string& text) {
  // The text becomes the format of the shell's printf, not an argument to it, so that printf
  // itself turns the octal escapes back into bytes.
  std::string format;
  for (char ch : text) {
    // Where plain char is signed, a byte from 0x80 up would be negative, and printing it in octal
    // would give far more than three digits.
    auto byte = static_cast<unsigned char>(ch);
    // Printable ASCII stands for itself, except for three characters: a single quote would end the
    // shell's quoting, a backslash would start an escape, and a percent sign would start a
    // conversion in printf's format.
    if (byte >= ' ' && byte < 0x7f && ch != '\'' && ch != '\\' && ch != '%') {
      format += ch;
    } else {
      // A backslash, three digits and the closing null take five of the eight bytes.
      char octal[8];
      // Three digits are written even for small values, because printf reads at most three. A line
      // feed before "0 0" becomes \012 followed by 0 0, and the next digit is not drawn into the
      // escape.
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      format += octal;
    }
  }
  // The name is not quoted, so it must hold no blanks or characters special to the shell.
  // written("R.UNG", "1\n") returns printf '1\012' >R.UNG, which can be used as a setup command.
  return "printf '" + format + "' >" + name;
}

// Lists files and directories alike as paths relative to the root, so a case that makes a
// directory must name the directory as well as what is in it, as in "out" and "out/WELLS.DVC".
std::vector<std::string> all_entries(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    names.push_back(std::filesystem::relative(entry.path(), root).string());
  // Directory iteration comes in no fixed order. Sorting by bytes puts capitals before small
  // letters, so "WELLS.UNG" stands before "out", and the lists in the cases must follow that
  // order.
  std::sort(names.begin(), names.end());
  return names;
}

// Standard error with the "kavlor: " that stands in front of a message
// taken away, so the table shows the messages themselves.
std::string messages(const std::string& err) {
  // The prefix is looked for only where a line begins. The same characters further on in a message
  // stay, and so does a line without the prefix, such as the "Try 'kavlor --help'" line. From
  // "kavlor: a\nkavlor: b\n" comes "a\nb\n".
  constexpr std::string_view Name = "kavlor: ";
  std::string text;
  std::size_t at = 0;
  while (at < err.size()) {
    // compare() limits the length to what is left of the text, so a last line shorter than the
    // prefix is simply unequal and nothing is read past the end.
    if (err.compare(at, Name.size(), Name) == 0) at += Name.size();
    std::size_t end = err.find('\n', at);
    // The line feed belongs to the piece that is copied, so a missing or doubled line end still
    // shows up in the comparison. A last line without one runs to the end of the text, which also
    // ends the loop.
    end = end == std::string::npos ? err.size() : end + 1;
    text += err.substr(at, end - at);
    at = end;
  }
  return text;
}

// Brings the two ways of running the program into one form for the common checks. The -1 stands
// for a run that gave no exit status, and no case expects it. After a terminal run the out member
// stays empty.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program inside a terminal session and collects its status and messages. What appears on
// the screen is looked at only to time the keys and is not handed back.
Outcome run_at_terminal(const Case& c, const ScratchDirectory& dir) {
  // Standard error goes to a directory of its own. In the case's directory the file would appear
  // among the entries that are compared afterwards.
  ScratchDirectory records;
  std::string err_file = (records.path() / "err").string();
  // With && the program starts only if the setup succeeded, so a broken setup does not pass for a
  // result of the program.
  std::string command = c.setup.empty() ? "" : c.setup + " && ";
  // exec puts the program in the shell's place, so the session ends with the program's own status.
  // Standard error is sent to a file, which keeps it apart from the screen and lets it be compared
  // exactly.
  command +=
      "exec " + testing_support::kavlor_command(c.args) + " 2>" + testing_support::shell_quoted(err_file);
  testing_support::TerminalSession session(testing_support::ShellCommand(command), dir.path());
  // Keys are sent only once the welcome screen is waiting for one. A case with no input skips this
  // wait, as it must when a run opens no screen at all; otherwise the text would never come.
  if (!c.input.empty()) {
    testing_support::PaneCapture screen;
    // EXPECT is needed here because the ASSERT macros return without a value and this function
    // returns an Outcome. The run goes on after a failure, and the screen is added to the report.
    EXPECT_TRUE(session.wait_for_text("Press any key to continue", screen)) << screen.dump();
    session.type(c.input);
  }
  Outcome outcome;
  // The limit keeps a program that waits for a key from hanging the whole test run. Without a
  // status the result is -1, which fails the status check in the test.
  outcome.status = session.wait_for_exit(std::chrono::seconds(20)).value_or(-1);
  // Read only after waiting for the exit, so that the program has written its last message, and
  // before records goes out of scope with the file in it.
  outcome.err = records.read("err");
  return outcome;
}

// Every table below that is instantiated on this suite goes through the same test body. The
// table's label goes in front, as in Options/CommandLineRun.EndsAsExpected/Version, so a whole
// group can be picked by a filter.
class CommandLineRun : public testing::TestWithParam<Case> {};

// Uses the row's name in place of a running number. GoogleTest requires such names to be unique
// within one table and to consist of letters, digits and underscores.
std::string CaseName(const testing::TestParamInfo<Case>& case_info) { return case_info.param.name; }

// Prepares a fresh directory, runs the program once by pipe or terminal, then checks status,
// messages, directory entries and file contents in turn. The checks are EXPECTs, so one failing
// run reports everything that differs and not just the first difference.
TEST_P(CommandLineRun, EndsAsExpected) {
  const Case& c = GetParam();
  // Checked before anything is set up, and only for terminal cases, so the piped ones do not
  // depend on tmux.
  if (c.at_terminal) KAVLOR_REQUIRE_TOOL(testing_support::tmux_available(), "tmux");
  ScratchDirectory dir;
  // Written before the setup command runs, because setups copy it, move it or redirect standard
  // input from it.
  dir.write("WELLS.UNG", WellsUng);
  Outcome outcome;
  if (c.at_terminal) {
    outcome = run_at_terminal(c, dir);
  } else {
    auto result = run_kavlor(c.args, c.input, dir.path(), c.setup);
    // The order must match the members of Outcome: status, standard output, standard error.
    outcome = {result.exit_status, result.out, result.err};
    // substr() cuts off at the end of a shorter output, so too little output fails the comparison
    // and does not throw.
    EXPECT_EQ(result.out.substr(0, c.out_start.size()), c.out_start);
  }
  // The raw standard error goes into the report, since an unexpected status is usually explained
  // by the message the program gave.
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  // The whole text is compared, not searched. An additional warning fails the case, and a case
  // without err proves that the program said nothing.
  EXPECT_EQ(messages(outcome.err), c.err);
  // Done for failing runs too, which is how the cases prove that a refusal leaves no output, lock
  // or temporary file behind.
  EXPECT_EQ(all_entries(dir.path()), c.files);
  // The documentation file is OUT.DVC for the text format and OUT.vdc for the binary one. Joining
  // the two lets dvc serve both formats, and relies on a file that does not exist being read as
  // empty text.
  std::string dvc = dir.read("OUT.DVC") + dir.read("OUT.vdc");
  // Each text is searched for on its own, so the order in the list does not matter and other lines
  // may stand between them. The file is printed when one is missing.
  for (const std::string& text : c.dvc) EXPECT_NE(dvc.find(text), std::string::npos) << text << "\n" << dvc;
  // An object type of point as the first expected text marks a conversion of WellsUng into
  // OUT.VEC, and then the vector file must match to the byte. The empty() test must come before
  // dvc[0], since many cases list no texts.
  if (c.status == 0 && !c.dvc.empty() && c.dvc[0] == Point) {
    EXPECT_EQ(dir.read("OUT.VEC"), WellsVec);
  }
}

// A setup of "exec >/dev/full" redirects the shell's own standard output, which the program
// inherits, so its writes fail for lack of space. With --json the conversion is already done by
// then: the status is 1 and yet the outputs stay. The thread counts 0 and 1025 lie just outside
// the accepted 1 to 1024. UnknownShortOption has valid answers waiting on standard input and is
// refused all the same. In OnlyTheUnitGivenTheSpanIsAsked the blank line before 0.5 is passed over
// and not taken as the span.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineRun,
    testing::Values(
        Case{.name = "SpanAndUnitGivenNothingAsked",
             .args = {"--span", "2.5e3", "--unit", "FT", "WELLS.UNG", "OUT.UNG"},
             .files = Converted,
             .dvc = {Point, span_and_unit("2.500000E+03", "ft")}},
        Case{.name = "ValuesAfterEqualsAndUnitKeys",
             .args = {"--span=-1", "--unit=k", "WELLS.UNG", "OUT.UNG"},
             .files = Converted,
             .dvc = {Point, span_and_unit("-1.000000E+00", "km")}},
        Case{.name = "UnitNameInAnyCase",
             .args = {"--unit", "Deg", "--span", " 7 ", "WELLS.UNG", "OUT.UNG"},
             .files = Converted,
             .dvc = {Point, span_and_unit("7.000000E+00", "deg")}},
        Case{.name = "OnlyTheSpanGivenTheUnitIsAsked",
             .args = {"--span", "3", "WELLS.UNG", "OUT.UNG"},
             .input = "mi\n",
             .files = Converted,
             .dvc = {Point, span_and_unit("3.000000E+00", "mi")}},
        Case{.name = "OnlyTheUnitGivenTheSpanIsAsked",
             .args = {"--unit", "rad", "WELLS.UNG", "OUT.UNG"},
             .input = "\n0.5\n",
             .files = Converted,
             .dvc = {Point, span_and_unit("5.000000E-01", "rad")}},
        Case{.name = "DoubleDashEndsTheOptions",
             .args = {"--span", "1", "--unit", "m", "--", "-W.UNG", "OUT.UNG"},
             .setup = "cp WELLS.UNG ./-W.UNG",
             .files = {"-W.UNG", "OUT.DVC", "OUT.VEC", "WELLS.UNG"},
             .dvc = {Title + "-W.UNG\r\n"}},
        Case{.name = "HelpAfterTheFilesIsHelp",
             .args = {"WELLS.UNG", "--help"},
             .files = Untouched,
             .out_start = "Usage: kavlor [OPTIONS] [INFILE OUTFILE]\n"},
        Case{.name = "HelpNamesTheOptions",
             .args = {"-h"},
             .files = Untouched,
             .out_start = "Usage: kavlor [OPTIONS] [INFILE OUTFILE]\n"
                          "  or:  kavlor [OPTIONS] INFILE... DIRECTORY\n"
                          "  or:  kavlor --dry-run [OPTIONS] INFILE\n"
                          "Convert ARC/Info ungenerate files (.UNG) to IDRISI vector files (.VEC, .DVC).\n"
                          "Without file arguments a welcome screen and a dialogue ask for the files.\n"
                          "\n"
                          "Options, before, among or after the file arguments (-- ends them):\n"
                          "      --span VALUE"},
        Case{.name = "Version", .args = {"--version"}, .files = Untouched, .out_start = "kavlor 1."},
        Case{.name = "HelpThatCannotBeWrittenFails",
             .args = {"--help"},
             .setup = "exec >/dev/full",
             .status = 1,
             .files = Untouched,
             .err = "standard output could not be written: No space left on device\n"},
        Case{.name = "JsonThatCannotBeWrittenFails",
             .args = {"--json", "--span", "1", "--unit", "m", "WELLS.UNG", "OUT.UNG"},
             .setup = "exec >/dev/full",
             .status = 1,
             .files = Converted,
             .err = "standard output could not be written: No space left on device\n"},
        Case{.name = "DryRunJsonThatCannotBeWrittenFails",
             .args = {"--dry-run", "--json", "WELLS.UNG", "OUT.UNG"},
             .setup = "exec >/dev/full",
             .status = 1,
             .files = Untouched,
             .err = "standard output could not be written: No space left on device\n"},
        Case{.name = "UnknownShortOption",
             .args = {"-q", "WELLS.UNG", "OUT.UNG"},
             .input = "1\nm\n",
             .status = 2,
             .files = Untouched,
             .err = "unknown option '-q'\n" + Try},
        Case{.name = "UnknownLongOption",
             .args = {"--spam=1", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "unknown option '--spam=1': did you mean '--span'?\n" + Try},
        Case{.name = "OptionWithoutItsValue",
             .args = {"WELLS.UNG", "OUT.UNG", "--unit"},
             .status = 2,
             .files = Untouched,
             .err = "option '--unit' needs a value\n" + Try},
        Case{.name = "SpanThatIsNotANumber",
             .args = {"--span", "1,5", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the span \"1,5\" is not a number\n" + Try},
        Case{.name = "SpanTooLarge",
             .args = {"--span=1e400", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the span \"1e400\" is too large\n" + Try},
        Case{.name = "ThreadsGiven",
             .args = {"--threads", "3", "--span", "1", "--unit", "m", "WELLS.UNG", "OUT.UNG"},
             .files = Converted,
             .dvc = {Point}},
        Case{.name = "OneThread",
             .args = {"--threads=1", "--span", "1", "--unit", "m", "WELLS.UNG", "OUT.UNG"},
             .files = Converted,
             .dvc = {Point}},
        Case{.name = "ThreadsThatAreNoCount",
             .args = {"--threads", "0", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "option '--threads' takes a whole number from 1 to 1024, not '0'\n" + Try},
        Case{.name = "ThreadsBeyondTheLimit",
             .args = {"--threads=1025", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "option '--threads' takes a whole number from 1 to 1024, not '1025'\n" + Try},
        Case{.name = "ThreadsNotANumber",
             .args = {"--threads", "-2", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "option '--threads' takes a whole number from 1 to 1024, not '-2'\n" + Try},
        Case{.name = "UnitThatIsNotAUnit",
             .args = {"--unit", "furlongs", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err =
                 "the unit \"furlongs\" is not one of m, ft, km, mi, deg, rad (or metres, feet, kilometres, "
                 "miles, degrees, radians)\n" +
                 Try},
        Case{.name = "UnitWrittenOut",
             .args = {"--unit", "Metres", "--span", "1", "WELLS.UNG", "OUT.UNG"},
             .files = Converted,
             .dvc = {Point, span_and_unit("1.000000E+00", "m")}},
        Case{.name = "OptionsAfterTheFiles",
             .args = {"WELLS.UNG", "--span", "2", "OUT.UNG", "--unit=feet"},
             .files = Converted,
             .dvc = {Point, span_and_unit("2.000000E+00", "ft")}},
        Case{.name = "KindThatIsNoKind",
             .args = {"--kind", "area", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the kind \"area\" is not one of point, line, polygon\n" + Try},
        Case{.name = "DimensionsNeitherTwoNorThree",
             .args = {"--dimensions=2.5", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the dimensions \"2.5\" are neither 2 nor 3\n" + Try},
        Case{.name = "SeveralFilesNotIntoADirectory",
             .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "OUT.UNG", "extra"},
             .status = 2,
             .files = Untouched,
             .err = "target 'extra' is not a directory: several inputs are converted into one\n" + Try},
        Case{.name = "OneFileGivesTheUsageLine",
             .args = {"WELLS.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "missing OUTFILE after 'WELLS.UNG'\n",
             .out_start = UsageLine},
        Case{.name = "OneFileAfterOptionsGivesTheUsageLine",
             .args = {"--span", "1", "-"},
             .status = 2,
             .files = Untouched,
             .err = "missing OUTFILE after '-'\n",
             .out_start = UsageLine}),
    CaseName);

// The common end of the message about a bad reference system. It begins with the closing quote of
// the value, so a case writes the opening quote and the value in front: "the reference system
// \"utm31n" plus this text plus Try. It ends with its own line feed.
const std::string RefSystemsAccepted =
    "\" is not one of plane, latlong (EPSG:4326), utm-NNn (EPSG:326NN) or utm-NNs (EPSG:327NN), NN a zone "
    "from 1 to 60, or a name of your own without blanks or colons\n";

// The binary pair has extensions in small letters, .vct and .vdc, whatever the output argument
// ends with. An EPSG code is written as the name it stands for: in 32633 the 326 means north and
// 33 is the zone, giving utm-33n. Latlong with metres draws a remark but still converts with
// status 0. If the unit came as an option the remark names the options, and if it was answered it
// names the input file. The zone 61 case lies just beyond the last zone.
INSTANTIATE_TEST_SUITE_P(
    Formats, CommandLineRun,
    testing::Values(
        Case{.name = "VctWritesTheBinaryPair",
             .args = {"--format", "vct", "--span", "1", "--unit", "m", "WELLS.UNG", "OUT.UNG"},
             .files = {"OUT.vct", "OUT.vdc", "WELLS.UNG"}},
        Case{.name = "VctInAnyCaseWithItsReferenceSystem",
             .args = {"--ref-system=utm-31n", "--format=VCT", "WELLS.UNG", "OUT.UNG"},
             .input = "1\nm\n",
             .files = {"OUT.vct", "OUT.vdc", "WELLS.UNG"}},
        Case{.name = "VecIsTheTextPair",
             .args = {"--format", "vec", "WELLS.UNG", "OUT.UNG"},
             .input = "1\nm\n",
             .files = Converted,
             .dvc = {Point}},
        Case{.name = "EpsgCodeOfAUtmZone",
             .args = {"--format", "vct", "--ref-system", "epsg:32633", "--span", "1", "--unit", "m",
                      "WELLS.UNG", "OUT.UNG"},
             .files = {"OUT.vct", "OUT.vdc", "WELLS.UNG"},
             .dvc = {"ref. system : utm-33n\r\n"}},
        Case{.name = "LatlongInMetresIsSaidAndDone",
             .args = {"--format", "vct", "--ref-system", "EPSG:4326", "--span", "1", "--unit", "metre",
                      "WELLS.UNG", "OUT.UNG"},
             .files = {"OUT.vct", "OUT.vdc", "WELLS.UNG"},
             .err = "--ref-system latlong with --unit m: latlong data are usually in degrees "
                    "(--unit deg)\n",
             .dvc = {"ref. system : latlong\r\n", "ref. units  : m\r\n"}},
        Case{.name = "LatlongWithAUnitAnsweredInMetres",
             .args = {"--format", "vct", "--ref-system", "latlong", "WELLS.UNG", "OUT.UNG"},
             .input = "1\nm\n",
             .files = {"OUT.vct", "OUT.vdc", "WELLS.UNG"},
             .err = "WELLS.UNG: the unit answered is m, and latlong data are usually in degrees\n"},
        Case{.name = "LatlongInDegreesIsSaidNothing",
             .args = {"--format", "vct", "--ref-system", "latlong", "--span", "1", "--unit", "degrees",
                      "WELLS.UNG", "OUT.UNG"},
             .files = {"OUT.vct", "OUT.vdc", "WELLS.UNG"}},
        Case{.name = "UnknownFormat",
             .args = {"--format", "shp", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the format \"shp\" is not one of vec, vct\n" + Try},
        Case{.name = "RefSystemWithTheTextFormat",
             .args = {"--ref-system", "latlong", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "--ref-system needs --format vct: the .DVC of --format vec names no reference "
                    "system\n" +
                    Try},
        Case{.name = "RefSystemMisspeltUtm",
             .args = {"--format", "vct", "--ref-system", "utm31n", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the reference system \"utm31n" + RefSystemsAccepted + Try},
        Case{.name = "RefSystemZoneOutOfRange",
             .args = {"--format", "vct", "--ref-system", "utm-61s", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the reference system \"utm-61s" + RefSystemsAccepted + Try},
        Case{.name = "RefSystemWithABlank",
             .args = {"--format", "vct", "--ref-system", "my plane", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the reference system \"my plane" + RefSystemsAccepted + Try},
        Case{.name = "RefSystemWithAColon",
             .args = {"--format", "vct", "--ref-system=a:b", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "the reference system \"a:b" + RefSystemsAccepted + Try},
        Case{.name = "VctIntoADirectory",
             .args = {"--format", "vct", "WELLS.UNG", "out/"},
             .input = "1\nm\n",
             .setup = "mkdir out",
             .files = {"WELLS.UNG", "out", "out/WELLS.vct", "out/WELLS.vdc"}},
        Case{.name = "VctReplacesALongerExtension",
             .args = {"--format", "vct", "WELLS.UNG", "OUT.ungen"},
             .input = "1\nm\n",
             .files = {"OUT.vct", "OUT.vdc", "WELLS.UNG"}}),
    CaseName);

// With "-" standard input holds the data, so span and unit must both be options. After `read
// skipped` has taken the first line, only the second point remains, and the maxima are -3.75 and
// 0.125. A label point at -50 60 counts as a vertex when the file is read as lines, giving a
// minimum X of -50, while read as polygons the rings alone count. The writer to the FIFO must run
// in the background, because opening a FIFO blocks until the other end is opened too.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CommandLineRun,
    testing::Values(
        Case{.name = "DataFromAPipe",
             .args = {"--span", "1", "--unit", "m", "-", "OUT.UNG"},
             .input = WellsUng,
             .files = Converted,
             .dvc = {Point, Title + "-\r\n"}},
        Case{.name = "LineFileFromAPipe",
             .args = {"--span", "1", "--unit", "m", "-", "OUT.UNG"},
             .input = RoadsUng,
             .files = Converted,
             .dvc = {"object type : line\r\n", "max Y       : 2.125000E+01\r\n"}},
        // Telling a polygon file reads the copy's first entry.
        Case{.name = "PolygonFileFromAPipe",
             .args = {"--span", "1", "--unit", "m", "-", "OUT.UNG"},
             .input = crlf({"1 -50 60", "0 0", "10 0", "10 5", "0 0", "END", "END"}),
             .files = Converted,
             .dvc = {"object type : polygon\r\n", "max X       : 1.000000E+01\r\n"}},
        Case{.name = "PolygonsWithoutLabelPointsGivenAsPolygons",
             .args = {"--span", "1", "--unit", "m", "--kind", "polygon", "-", "OUT.UNG"},
             .input = crlf({"1", "0 0", "10 0", "10 5", "0 0", "END", "END"}),
             .files = Converted,
             .dvc = {"object type : polygon\r\n", "max X       : 1.000000E+01\r\n"}},
        // Told as a line file but for the kind named, in any case.
        Case{.name = "KindInAnyCase",
             .args = {"--span", "1", "--unit", "m", "--kind=Polygon", "-", "OUT.UNG"},
             .input = crlf({"1", "0 0", "10 0", "10 5", "0 0", "END", "END"}),
             .files = Converted,
             .dvc = {"object type : polygon\r\n", "max X       : 1.000000E+01\r\n"}},
        // A polygon file with its label points, read as lines: the label
        // point is the first vertex.
        Case{.name = "KindInCapitals",
             .args = {"--span", "1", "--unit", "m", "--kind", "LINE", "-", "OUT.UNG"},
             .input = crlf({"1 -50 60", "0 0", "10 0", "10 5", "0 0", "END", "END"}),
             .files = Converted,
             .dvc = {"object type : line\r\n", "min X       : -5.000000E+01\r\n"}},
        Case{.name = "DataFromAFileAsStandardInput",
             .args = {"--span", "1", "--unit", "m", "-", "OUT.UNG"},
             .setup = "exec <WELLS.UNG",
             .files = Converted,
             .dvc = {Point, Title + "-\r\n"}},
        Case{.name = "DataFromStandardInputReadOnFromWhereItStands",
             .args = {"--span", "1", "--unit", "m", "-", "OUT.UNG"},
             .setup = "exec <WELLS.UNG && read skipped",
             .files = Converted,
             .dvc = {"max X       : -3.750000E+00\r\n", "max Y       : 1.250000E-01\r\n"}},
        Case{.name = "DataFromStandardInputNeedBothAnswers",
             .args = {"-", "OUT.UNG"},
             .input = WellsUng,
             .status = 2,
             .files = Untouched,
             .err = "reading the data from standard input needs --span and --unit\n" + Try},
        Case{.name = "DataFromStandardInputNeedTheSpan",
             .args = {"--unit", "m", "-", "OUT.UNG"},
             .input = WellsUng,
             .status = 2,
             .files = Untouched,
             .err = "reading the data from standard input needs --span\n" + Try},
        Case{.name = "DataFromStandardInputNeedTheUnit",
             .args = {"--span", "1", "-", "OUT.UNG"},
             .input = WellsUng,
             .status = 2,
             .files = Untouched,
             .err = "reading the data from standard input needs --unit\n" + Try},
        Case{.name = "PipedDataOfNeitherKindLeavesNothing",
             .args = {"--span", "1", "--unit", "m", "-", "OUT.UNG"},
             .input = "1 2 3\r\n",
             .status = 1,
             .files = Untouched,
             .err = "-: End of File reached...exiting program (the last line that is not blank must begin "
                    "with END)\n"},
        Case{.name = "NamedFifo",
             .args = {"f.ung", "OUT.UNG"},
             .input = "1\nm\n",
             .setup = "mkfifo f.ung && { cat WELLS.UNG >f.ung & }",
             .files = {"OUT.DVC", "OUT.VEC", "WELLS.UNG", "f.ung"},
             .dvc = {Point, Title + "f.ung\r\n"}},
        Case{.name = "PipeOnADescriptorAsAProcessSubstitutionGivesIt",
             .args = {"--span", "1", "--unit", "m", "/dev/fd/3", "OUT.UNG"},
             .input = WellsUng,
             .setup = "exec 3<&0",
             .files = Converted,
             .dvc = {Point, Title + "/dev/fd/3\r\n"}},
        // Given every answer, the run leaves the terminal alone: no screen
        // and no pause after the message.
        Case{.name = "DataTypedAtATerminalAreRefused",
             .args = {"--span", "1", "--unit", "m", "-", "OUT.UNG"},
             .at_terminal = true,
             .status = 1,
             .files = Untouched,
             .err = "- was not opened! It is a terminal: give the data through a pipe or a file.\n"}),
    CaseName);

// An answer is a whole line: "12 m" is refused as a span, and the m is not saved for the unit.
// /dev/zero never delivers a line feed, so without the limit of 4096 characters that run would not
// end. The two terminal cases type nothing, so they would run into the time limit if the program
// stopped for a key. The bad --span at the terminal gives 2 and the hint to --help, where the
// scripted bad answers give 1 without it.
INSTANTIATE_TEST_SUITE_P(
    Answers, CommandLineRun,
    testing::Values(Case{.name = "ScriptedUnitName",
                         .args = {"WELLS.UNG", "OUT.UNG"},
                         .input = "1\nmi\n",
                         .files = Converted,
                         .dvc = {Point, span_and_unit("1.000000E+00", "mi")}},
                    Case{.name = "ScriptedSpanWithMoreOnItsLine",
                         .args = {"WELLS.UNG", "OUT.UNG"},
                         .input = "12 m\nd\n",
                         .status = 1,
                         .files = Untouched,
                         .err = "the span \"12 m\" is not a number\n"},
                    Case{.name = "ScriptedSpanThatIsNotANumber",
                         .args = {"WELLS.UNG", "OUT.UNG"},
                         .input = "abc\nm\n",
                         .status = 1,
                         .files = Untouched,
                         .err = "the span \"abc\" is not a number\n"},
                    Case{.name = "ScriptedUnitThatIsNotAUnit",
                         .args = {"WELLS.UNG", "OUT.UNG"},
                         .input = "1\nfurlongs\n",
                         .status = 1,
                         .files = Untouched,
                         .err = "the unit \"furlongs\" is not one of m, ft, km, mi, deg, rad (or metres, "
                                "feet, kilometres, miles, degrees, radians)\n"},
                    Case{.name = "EndlessAnswerLine",
                         .args = {"WELLS.UNG", "OUT.UNG"},
                         .setup = "exec </dev/zero",
                         .status = 1,
                         .files = Untouched,
                         .err = "a line of standard input is longer than 4096 characters\n"},
                    Case{.name = "AnswersGivenAtATerminalAskNothing",
                         .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "OUT.UNG"},
                         .at_terminal = true,
                         .files = Converted,
                         .dvc = {Point, span_and_unit("1.000000E+00", "m")}},
                    Case{.name = "BadValueAtATerminalOpensNothing",
                         .args = {"--span", "abc", "WELLS.UNG", "OUT.UNG"},
                         .at_terminal = true,
                         .status = 2,
                         .files = Untouched,
                         .err = "the span \"abc\" is not a number\n" + Try}),
    CaseName);

// The output argument's extension is replaced whatever its length, appended
// where it has none; a directory takes the input's own name.
INSTANTIATE_TEST_SUITE_P(
    OutputArgument, CommandLineRun,
    testing::Values(
        Case{.name = "ExtensionOfThreeCharacters",
             .args = {"WELLS.UNG", "a/OUT.UNG"},
             .input = "1\nm\n",
             .setup = "mkdir a",
             .files = {"WELLS.UNG", "a", "a/OUT.DVC", "a/OUT.VEC"}},
        Case{.name = "NoExtensionGetsThemAppended",
             .args = {"WELLS.UNG", "abcd"},
             .input = "1\nm\n",
             .files = {"WELLS.UNG", "abcd.DVC", "abcd.VEC"}},
        Case{.name = "NoExtensionInADirectory",
             .args = {"WELLS.UNG", "dir/roads"},
             .input = "1\nm\n",
             .setup = "mkdir dir",
             .files = {"WELLS.UNG", "dir", "dir/roads.DVC", "dir/roads.VEC"}},
        Case{.name = "LongerExtensionReplacedWhole",
             .args = {"WELLS.UNG", "roads.ungen"},
             .input = "1\nm\n",
             .files = {"WELLS.UNG", "roads.DVC", "roads.VEC"}},
        Case{.name = "OnlyTheLastExtension",
             .args = {"WELLS.UNG", "a.b.c"},
             .input = "1\nm\n",
             .files = {"WELLS.UNG", "a.b.DVC", "a.b.VEC"}},
        Case{.name = "FullStopInADirectoryIsNoExtension",
             .args = {"WELLS.UNG", "my.dir/out"},
             .input = "1\nm\n",
             .setup = "mkdir my.dir",
             .files = {"WELLS.UNG", "my.dir", "my.dir/out.DVC", "my.dir/out.VEC"}},
        Case{.name = "ExistingDirectory",
             .args = {"WELLS.UNG", "outdir"},
             .input = "1\nm\n",
             .setup = "mkdir outdir",
             .files = {"WELLS.UNG", "outdir", "outdir/WELLS.DVC", "outdir/WELLS.VEC"}},
        Case{.name = "EndingWithASlash",
             .args = {"WELLS.UNG", "out/"},
             .input = "1\nm\n",
             .setup = "mkdir out",
             .files = {"WELLS.UNG", "out", "out/WELLS.DVC", "out/WELLS.VEC"}},
        Case{.name = "EndingWithABackslash",
             .args = {"WELLS.UNG", "out\\"},
             .input = "1\nm\n",
             .setup = "mkdir out",
             .files = {"WELLS.UNG", "out", "out/WELLS.DVC", "out/WELLS.VEC"}},
        Case{.name = "InputFromAnotherDirectoryKeepsOnlyItsName",
             .args = {"in/r.u", "out/"},
             .input = "1\nm\n",
             .setup = "mkdir in out && mv WELLS.UNG in/r.u",
             .files = {"in", "in/r.u", "out", "out/r.DVC", "out/r.VEC"}},
        // Refused once, before any input is opened.
        Case{.name = "MissingDirectoryIsNotCreated",
             .args = {"WELLS.UNG", "missing.ung", "nowhere/"},
             .input = "1\nm\n",
             .status = 2,
             .files = Untouched,
             .err = "the target directory 'nowhere/' does not exist\n" + Try},
        Case{.name = "NothingBeforeTheExtension",
             .args = {"WELLS.UNG", "out/.ung"},
             .input = "1\nm\n",
             .setup = "mkdir out",
             .status = 1,
             .files = {"WELLS.UNG", "out"},
             .err = "The output file name \"out/.ung\" has nothing before its extension to name the "
                    ".VEC and .DVC files\n"},
        Case{.name = "DeviceIsNoOutputName",
             .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "/dev/null"},
             .status = 1,
             .files = Untouched,
             .err = "The output name \"/dev/null\" is a device or a pipe, not a file name for the outputs "
                    "(--dry-run checks an input without writing)\n"},
        Case{.name = "PipeIsNoOutputName",
             .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "fifo"},
             .setup = "mkfifo fifo",
             .status = 1,
             .files = {"WELLS.UNG", "fifo"},
             .err = "The output name \"fifo\" is a device or a pipe, not a file name for the outputs "
                    "(--dry-run checks an input without writing)\n"},
        Case{.name = "StandardInputIntoADirectory",
             .args = {"--span", "1", "--unit", "m", "-", "out/"},
             .input = WellsUng,
             .setup = "mkdir out",
             .status = 1,
             .files = {"WELLS.UNG", "out"},
             .err = "The output directory \"out/\" needs a file name: standard input has none\n"}),
    CaseName);

// The dialogue names the outputs by the same rule, from a script: the key,
// the directory, the name, then Y or N and another directory and name.
INSTANTIATE_TEST_SUITE_P(
    DialogueNames, CommandLineRun,
    testing::Values(Case{.name = "InputWithoutExtension",
                         .input = "\n.\nroads\ny\n1\nm\n",
                         .setup = "mv WELLS.UNG roads",
                         .files = {"ROADS.DVC", "ROADS.VEC", "roads"}},
                    Case{.name = "InputWithALongExtension",
                         .input = "\n.\nwells.ungen\ny\n1\nm\n",
                         .setup = "mv WELLS.UNG wells.ungen",
                         .files = {"WELLS.DVC", "WELLS.VEC", "wells.ungen"}},
                    Case{.name = "OutputNamedAfterARefusal",
                         .input = "\n.\nWELLS.UNG\nn\nout\n\"new name\"\nn\nout\nnew.a.b\ny\n1\nm\n",
                         .setup = "mkdir out",
                         .files = {"WELLS.UNG", "out", "out/NEW.A.DVC", "out/NEW.A.VEC"}},
                    Case{.name = "QuotedDirectoryAndName",
                         .input = "\n\"my data\"\n\"w 1.ung\"\ny\n1\nm\n",
                         .setup = "mkdir 'my data' && mv WELLS.UNG 'my data/w 1.ung'",
                         .files = {"my data", "my data/W 1.DVC", "my data/W 1.VEC", "my data/w 1.ung"}},
                    Case{.name = "MissingInputAskedAgain",
                         .input = "\n.\nwels.ung\n.\nwells.ung\ny\n1\nm\n",
                         .files = {"WELLS.DVC", "WELLS.UNG", "WELLS.VEC"}}),
    CaseName);

// Several inputs into a directory, as cp takes them: each converts or fails
// on its own, and names that would clash are refused before anything is
// written.
INSTANTIATE_TEST_SUITE_P(
    SeveralInputs, CommandLineRun,
    testing::Values(
        Case{.name = "EachIntoTheDirectory",
             .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "in/R.ung", "out"},
             .setup = "mkdir in out && cp WELLS.UNG in/R.ung",
             .files = {"WELLS.UNG", "in", "in/R.ung", "out", "out/R.DVC", "out/R.VEC", "out/WELLS.DVC",
                       "out/WELLS.VEC"},
             .err = "2 converted, 0 failed\n"},
        Case{.name = "OneFailsAloneAndTheRunFails",
             .args = {"--span", "1", "--unit", "m", "missing.ung", "WELLS.UNG", "BAD.UNG", "out/"},
             .setup = "mkdir out && printf '1 2\\r\\nEND\\r\\n' >BAD.UNG",
             .status = 1,
             .files = {"BAD.UNG", "WELLS.UNG", "out", "out/WELLS.DVC", "out/WELLS.VEC"},
             .err = "missing.ung was not opened! No such file or directory (the input)\n"
                    "missing.ung was skipped\n"
                    "BAD.UNG:2: expected the Y coordinate of point 1, found \"END\" (the file looks "
                    "like a line file without its final END)\n"
                    "BAD.UNG was skipped\n"
                    "1 converted, 2 failed\n"},
        // r.ung's outputs take the spelling of the pair already there; the
        // lock the pair before it handed on to r.VEC's name is let go.
        Case{.name = "AnOutputSpeltOtherwiseLeavesNoLockBehind",
             .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "in/r.ung", "in/X.ung", "out"},
             .setup = "mkdir in out && cp WELLS.UNG in/r.ung && cp WELLS.UNG in/X.ung && : >out/R.VEC && "
                      ": >out/R.DVC",
             .files = {"WELLS.UNG", "in", "in/X.ung", "in/r.ung", "out", "out/R.DVC", "out/R.VEC",
                       "out/WELLS.DVC", "out/WELLS.VEC", "out/X.DVC", "out/X.VEC"},
             .err = "3 converted, 0 failed\n"},
        Case{.name = "DryRunNeedsNoAnswersAndWritesNothing",
             .args = {"--dry-run", "WELLS.UNG", "in/R.ung", "out"},
             .setup = "mkdir in out && cp WELLS.UNG in/R.ung",
             .files = {"WELLS.UNG", "in", "in/R.ung", "out"},
             .err = "WELLS.UNG: point, 2 features, 2 vertices, X -3.75 to 1000.5, Y 0.125 to 2000.25\n"
                    "in/R.ung: point, 2 features, 2 vertices, X -3.75 to 1000.5, Y 0.125 to 2000.25\n"
                    "2 checked, 0 failed\n"},
        Case{.name = "DryRunOfOneFileNeedsNoOutfile",
             .args = {"WELLS.UNG", "--dry-run"},
             .files = Untouched,
             .err = "WELLS.UNG: point, 2 features, 2 vertices, X -3.75 to 1000.5, Y 0.125 to 2000.25\n"},
        Case{.name = "NeedBothAnswers",
             .args = {"--span", "1", "WELLS.UNG", "WELLS.UNG", "out"},
             .setup = "mkdir out",
             .status = 2,
             .files = {"WELLS.UNG", "out"},
             .err = "converting several files needs --unit\n" + Try},
        // A coverage's exports: each output keeps its input's extension.
        Case{
            .name = "InputsOfOneNameKeepTheirExtensions",
            .args = {"--span", "1", "--unit", "m", "cov/A.lin", "cov/A.lab", "WELLS.UNG", "out"},
            .setup =
                "mkdir cov out && cp WELLS.UNG cov/A.lab && printf '7\\n1 2\\n3 4\\nEND\\nEND\\n' >cov/A.lin",
            .files = {"WELLS.UNG", "cov", "cov/A.lab", "cov/A.lin", "out", "out/A_lab.DVC", "out/A_lab.VEC",
                      "out/A_lin.DVC", "out/A_lin.VEC", "out/WELLS.DVC", "out/WELLS.VEC"},
            .err =
                "'cov/A.lin' and 'cov/A.lab' would share out/A.VEC: each output keeps its input's extension "
                "(out/A_lin.VEC and out/A_lab.VEC)\n"
                "3 converted, 0 failed\n"},
        Case{.name = "KeepExtensionNamesEveryOutputSo",
             .args = {"--keep-extension", "--format", "vct", "--span", "1", "--unit", "m", "WELLS.UNG",
                      "out/"},
             .setup = "mkdir out",
             .files = {"WELLS.UNG", "out", "out/WELLS_UNG.vct", "out/WELLS_UNG.vdc"}},
        Case{.name = "SameOutputNamesRefusedBeforeAnyIsWritten",
             .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "a/wells.ung", "out"},
             .setup = "mkdir a out && cp WELLS.UNG a/wells.ung",
             .status = 2,
             .files = {"WELLS.UNG", "a", "a/wells.ung", "out"},
             .err = "'WELLS.UNG' and 'a/wells.ung' would both be written as out/wells.VEC and "
                    "out/wells.DVC\n" +
                    Try}),
    CaseName);

// Polygon exports whose ID lines hold the ID alone read as line files of
// closed rings: the run says that they may be polygons, and how to read them
// so. A line file of closed and open lines says nothing.
const std::string PolygonHint =
    "R.UNG: every line is a closed ring of 4 vertices or more: it may be a polygon export, which --kind "
    "polygon reads as polygons\n";
// The setup adds R.UNG beside the WELLS.UNG that the test writes for every case, so both inputs
// are listed although only R.UNG is converted.
const std::vector<std::string> RingsConverted = {"OUT.DVC", "OUT.VEC", "R.UNG", "WELLS.UNG"};

// The closing vertex counts: 0 0, 10 0, 10 5, 0 0 is a ring of four and draws the hint, while 0 0,
// 10 0, 0 0 has three and does not. One open line in the file is enough to silence it, and so is
// naming the kind with --kind line. An ID line with a label point, "1 5 2", makes the file a
// polygon file outright, without a hint. For 3D input the remark on dropped Z values comes before
// the hint, and the messages are compared in that order.
INSTANTIATE_TEST_SUITE_P(
    PolygonExports, CommandLineRun,
    testing::Values(
        Case{.name = "ClosedRingsWithoutLabelPoints",
             .args = {"--span", "1", "--unit", "m", "R.UNG", "OUT.UNG"},
             .setup = written("R.UNG", crlf({"1", "0 0", "10 0", "10 5", "0 0", "END", "2", "1 1", "2 1",
                                             "2 2", "1 1", "END", "END"})),
             .files = RingsConverted,
             .err = PolygonHint,
             .dvc = {"object type : line\r\n"}},
        Case{.name = "ClosedRingsWithLineFeedsAndCtrlZ",
             .args = {"--span", "1", "--unit", "m", "R.UNG", "OUT.UNG"},
             .setup = written("R.UNG", "1\n0 0\n10 0\n10 5\n0 0\nEND\nEND\n\x1a"),
             .files = RingsConverted,
             .err = PolygonHint},
        Case{.name = "ClosedRingsIn3D",
             .args = {"--span", "1", "--unit", "m", "R.UNG", "OUT.UNG"},
             .setup = written("R.UNG", crlf({"1", "0 0 5", "10 0 5", "10 5 5", "0 0 5", "END", "END"})),
             .files = RingsConverted,
             .err = "R.UNG: 3D input: Z values dropped\n" + PolygonHint},
        Case{.name = "ClosedRingsWithLabelPointsArePolygons",
             .args = {"--span", "1", "--unit", "m", "R.UNG", "OUT.UNG"},
             .setup = written("R.UNG", crlf({"1 5 2", "0 0", "10 0", "10 5", "0 0", "END", "END"})),
             .files = RingsConverted,
             .dvc = {"object type : polygon\r\n"}},
        Case{.name = "ClosedRingsGivenAsLines",
             .args = {"--kind", "line", "--span", "1", "--unit", "m", "R.UNG", "OUT.UNG"},
             .setup = written("R.UNG", crlf({"1", "0 0", "10 0", "10 5", "0 0", "END", "END"})),
             .files = RingsConverted,
             .dvc = {"object type : line\r\n"}},
        Case{.name = "StreamNetworkWithALoop",
             .args = {"--span", "1", "--unit", "m", "R.UNG", "OUT.UNG"},
             .setup = written("R.UNG", crlf({"1", "0 0", "10 0", "10 5", "0 0", "END", "2", "0 0", "-5 -5",
                                             "END", "END"})),
             .files = RingsConverted},
        Case{.name = "ClosedLineOfThreeVertices",
             .args = {"--span", "1", "--unit", "m", "R.UNG", "OUT.UNG"},
             .setup = written("R.UNG", crlf({"1", "0 0", "10 0", "0 0", "END", "END"})),
             .files = RingsConverted}),
    CaseName);

// Messages that point to the fix: which file was not opened, a missing
// directory, a file that is no ungenerate file at all, a mistyped option.
INSTANTIATE_TEST_SUITE_P(
    Messages, CommandLineRun,
    testing::Values(
        Case{.name = "ArgumentsTheWrongWayRound",
             .args = {"--span", "1", "--unit", "m", "OUT.UNG", "WELLS.UNG"},
             .status = 1,
             .files = Untouched,
             .err = "OUT.UNG was not opened! No such file or directory (the input)\n"},
        Case{.name = "InputInAMissingDirectory",
             .args = {"--span", "1", "--unit", "m", "nodir/x.ung", "OUT.UNG"},
             .status = 1,
             .files = Untouched,
             .err = "nodir/x.ung was not opened! The directory nodir does not exist (the input)\n"},
        Case{.name = "OutputInAMissingDirectory",
             .args = {"--span", "1", "--unit", "m", "WELLS.UNG", "no/dir/x.ung"},
             .status = 1,
             .files = Untouched,
             .err = "no/dir/x.VEC was not opened! The directory no/dir does not exist (an output)\n"},
        Case{
            .name = "OutputGivenAsTheInput",
            .args = {"--dry-run", "W.VEC"},
            .setup = "printf '1 1\\r\\n1.5 2.5\\r\\n0 0\\r\\n' >W.VEC",
            .status = 1,
            .files = {"W.VEC", "WELLS.UNG"},
            .err =
                "W.VEC: End of File reached...exiting program (not an ungenerate file: its last line is 0 0, "
                "as an IDRISI vector file's is)\n"},
        Case{.name = "DocumentationFileGivenAsTheInput",
             .args = {"--dry-run", "W.DVC"},
             .setup = "printf 'file title  : Conversion of W\\r\\n' >W.DVC",
             .status = 1,
             .files = {"W.DVC", "WELLS.UNG"},
             .err =
                 "W.DVC: End of File reached...exiting program (not an ungenerate file: its first line does "
                 "not begin with a number or END)\n"},
        Case{.name = "BinaryFileGivenAsTheInput",
             .args = {"--dry-run", "W.vct"},
             .setup = "printf '\\001\\000\\000\\000\\002\\000' >W.vct",
             .status = 1,
             .files = {"W.vct", "WELLS.UNG"},
             .err =
                 "W.vct: End of File reached...exiting program (not an ungenerate file: it holds bytes that "
                 "are no text)\n"},
        // A file that may be one, cut short: the END it lacks is named.
        Case{
            .name = "UngenerateFileWithoutItsEnd",
            .args = {"--dry-run", "W.UNG"},
            .setup = "head -c 33 WELLS.UNG >W.UNG",
            .status = 1,
            .files = {"W.UNG", "WELLS.UNG"},
            .err = "W.UNG: End of File reached...exiting program (the last line that is not blank must begin "
                   "with END)\n"},
        Case{.name = "MistypedLongOption",
             .args = {"--verbos", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "unknown option '--verbos': did you mean '--verbose'?\n" + Try},
        Case{.name = "UnknownOptionFarFromAnyIsToldNone",
             .args = {"--colour", "WELLS.UNG", "OUT.UNG"},
             .status = 2,
             .files = Untouched,
             .err = "unknown option '--colour'\n" + Try}),
    CaseName);

// Separate runs into one directory, as xargs -P starts them, keep a
// coverage's outputs apart when each asks for it.
TEST(CommandLine, SeparateRunsKeepTheExtensionsWhenAsked) {
  // The two inputs share the name A and differ only in extension. Each run sees one of them and
  // cannot notice a clash with the other, so it is --keep-extension that separates the outputs.
  ScratchDirectory dir;
  dir.write("A.lab", WellsUng);
  // Lines here and points in A.lab, so that the contents show which input an output came from.
  dir.write("A.lin", RoadsUng);
  std::filesystem::create_directory(dir.path() / "cov");
  for (const char* in : {"A.lin", "A.lab"}) {
    // Span and unit are both given, so the empty standard input is never asked for an answer. The
    // extension moves into the name: A.lin gives A_lin.VEC and A_lin.DVC.
    auto result = run_kavlor({"--keep-extension", "--span", "1", "--unit", "m", in, "cov/"}, "", dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    // A single input shares its output name with no other in the same run, so no message about
    // names is expected, nor a count of converted files.
    EXPECT_EQ(result.err, "");
  }
  // Four files after both runs show that the second run wrote beside the outputs of the first and
  // did not replace them.
  EXPECT_EQ(all_entries(dir.path() / "cov"),
            (std::vector<std::string>{"A_lab.DVC", "A_lab.VEC", "A_lin.DVC", "A_lin.VEC"}));
  // The point input must have ended up under the _lab name; the next check finds the line input
  // under _lin. Swapped contents would pass the list of names but fail here.
  EXPECT_EQ(dir.read("cov/A_lab.VEC"), WellsVec);
  EXPECT_NE(dir.read("cov/A_lin.DVC").find("object type : line\r\n"), std::string::npos);
}

// A refused answer leaves the files that were under the output names as
// they were.
TEST(CommandLine, RefusedAnswerKeepsExistingOutputs) {
  ScratchDirectory dir;
  dir.write("WELLS.UNG", WellsUng);
  // Contents that no conversion would write, so even a partial overwrite can be told from the
  // untouched file.
  dir.write("OUT.VEC", "old vector file\r\n");
  dir.write("OUT.DVC", "old documentation file\r\n");
  // The span 1 is accepted and the unit is then refused, so the run fails at the last question,
  // with the outputs already named.
  auto result = run_kavlor({"WELLS.UNG", "OUT.UNG"}, "1\nfurlongs\n", dir.path());
  EXPECT_EQ(result.exit_status, 1);
  // The list equals that of a successful conversion because the old pair is there from the start.
  // It proves only that nothing was removed or added; the contents are compared next.
  EXPECT_EQ(dir.entries(), Converted);
  EXPECT_EQ(dir.read("OUT.VEC"), "old vector file\r\n");
  EXPECT_EQ(dir.read("OUT.DVC"), "old documentation file\r\n");
}

// The dialogue's file names are words: one typed beyond them stays pending
// and is the span's line, while the unit is the next line as ever.
TEST(CommandLine, WordsLeftByTheDialogueAnswerTheSpan) {
  ScratchDirectory dir;
  dir.write("WELLS.UNG", WellsUng);
  // The first line feed is the key for the welcome screen. The next line holds the directory ".",
  // the name WELLS.UNG and the extra word 2.5. The y accepts the output names, after which the
  // waiting 2.5 is taken as the span and km as the unit.
  auto result = run_kavlor({}, "\n. WELLS.UNG 2.5\ny\nkm\n", dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"WELLS.DVC", "WELLS.UNG", "WELLS.VEC"}));
  // Both values are checked as one text. Had 2.5 been dropped, km would have been read as the span
  // and the run would have failed.
  EXPECT_NE(dir.read("WELLS.DVC").find(span_and_unit("2.500000E+00", "km")), std::string::npos)
      << dir.read("WELLS.DVC");
}

// Piped data that cannot be copied whole (a full disk, a failed read) end
// the run with the reason, and neither the copy nor an output is left.
struct CopyFault {
  const char* name;
  bool in_read;  // else in the copy's write
  // The errno value that the replaced call reports. The end of message is the system's text for
  // it, so the two must be changed together.
  int error;
  // Searched for within standard error, so the program's name in front and anything after it do
  // not matter.
  const char* message;
  friend void PrintTo(const CopyFault& c, std::ostream* os) { *os << c.name; }
};

// The console fixture is already a test class of its own, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second testing::Test base. The program runs
// inside the test process, which is what allows its file calls to be replaced.
class PipedDataCopy : public testing_support::HeadlessConsole,
                      public testing::WithParamInterface<CopyFault> {};

// Offers WellsUng on a pipe, makes either the reading or the writing fail through the replaceable
// file functions, and runs the program with "-" as input. The real functions are put back before
// the results are checked.
TEST_P(PipedDataCopy, ThatFailsEndsTheRunAndLeavesNothing) {
  const CopyFault& c = GetParam();
  int data[2];
  ASSERT_EQ(::pipe(data), 0);
  // The data are 38 bytes and fit in the pipe's buffer, so this write does not wait for a reader,
  // of which there is none yet. The write end is closed next, since a reader meets the end of the
  // data only when no writer is left.
  ASSERT_EQ(::write(data[1], WellsUng.data(), WellsUng.size()), static_cast<ssize_t>(WellsUng.size()));
  ::close(data[1]);
  // A copy of the fixture's streams in which only the input is exchanged for the pipe, so messages
  // still go where errors() reads them.
  console::Streams piped = streams();
  piped.in = data[0];
  // The copy reads the pipe through a descriptor of its own.
  host_files().read = [&](int fd, void* buffer, size_t size) -> ssize_t {
    struct stat info {};
    // The failing read is recognised by the kind of file, because the descriptor's number is not
    // that of data[0]. Reads from anything but a FIFO go through, so the fault strikes only the
    // piped data.
    if (c.in_read && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
      // Set just before returning -1, as the system call does, because the reason in the message
      // is taken from errno.
      errno = c.error;
      return -1;
    }
    return ::read(fd, buffer, size);
  };
  // In the full disk case every write made through this function fails, whatever its descriptor.
  // In the read case writes pass through, so the failure can come only from the pipe.
  host_files().write = [&](int fd, const void* buffer, size_t size) -> ssize_t {
    if (!c.in_read) {
      errno = c.error;
      return -1;
    }
    return ::write(fd, buffer, size);
  };
  // Held in a variable of its own because argv keeps a pointer into the string, which must stay
  // valid during the run.
  std::string out_path = (dir_.path() / "OUT.UNG").string();
  // Span and unit are given, as data on standard input require. The null at the end follows the
  // convention for argv and is not counted in the 7 passed to run().
  const char* argv[] = {"kavlor", "--span", "1", "--unit", "m", "-", out_path.c_str(), nullptr};
  int status = run(7, argv, piped);
  // The replacements are global to the process and hold references to this test's local variables.
  // Left in place, they would affect later tests and use variables that no longer exist. Restoring
  // them before the checks keeps that true however the checks turn out.
  host_files() = real_host_files();
  ::close(data[0]);
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors().find(c.message), std::string::npos) << errors();
  // No input file was put into this directory, so it must be completely empty, without even a
  // partial output.
  EXPECT_TRUE(dir_.entries().empty());
}

// One fault on each side of the copy: ENOSPC when writing and EIO when reading. Both messages
// begin alike and differ in the system's reason, which shows that the reason reported is that of
// the call that failed. The lambda turns the name into the std::string that GoogleTest expects for
// the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Faults, PipedDataCopy,
    testing::Values(CopyFault{"FullDisk", false, ENOSPC,
                              "The input - could not be copied to a temporary file: No space left on device"},
                    CopyFault{"FailedRead", true, EIO,
                              "The input - could not be copied to a temporary file: Input/output error"}),
    [](const testing::TestParamInfo<CopyFault>& fault) { return std::string(fault.param.name); });

}  // namespace
