// Whole runs at a real terminal: kavlor in an 80 x 25 tmux pane, keys typed
// into it, the screen read back with its colours at each step, and the files
// it leaves behind.
#include "support/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/program.h"

namespace {

using testing_support::PaneCapture;
using testing_support::PaneCell;
using testing_support::ScratchDirectory;
using testing_support::TerminalSession;

// Colours as the terminal shows them (SGR numbers): DOS light magenta 13 is
// 95, black 0 is 30 or 40, cyan 3 is 46, red 4 is 31, green 2 is 32, light
// green 10 is 92, light grey 7 is 47; 39 and 49 are the terminal's own.
struct Colours {
  int fg;
  int bg;
};
constexpr Colours MagentaOnBlack{95, 40};
constexpr Colours BlackOnCyan{30, 46};
constexpr Colours RedOnBlack{31, 40};
constexpr Colours GreenOnBlack{32, 40};
constexpr Colours RedOnGrey{31, 47};
constexpr Colours LightGreenOnGrey{92, 47};
constexpr Colours StartUp{39, 49};
constexpr int BlackBackground = 40;
constexpr int GreyBackground = 47;

constexpr std::chrono::seconds Limit(20);

const std::string WellsUng = testing_support::golden("WELLS.UNG");
const std::string WellsVec = testing_support::golden("WELLS.VEC");
const std::string RoadsUng = testing_support::golden("ROADS.UNG");
const std::string RoadsVec = testing_support::golden("ROADS.VEC");

// The documentation file of WELLS converted as `in_path`, the span 1 in m.
std::string wells_dvc(const std::string& in_path) {
  std::string dvc = testing_support::golden("WELLS.DVC");
  const std::string golden_path = "C:\\DATA\\WELLS.UNG";
  return dvc.replace(dvc.find(golden_path), golden_path.size(), in_path);
}

// A row's text: `text`, then blanks to the last column.
std::string padded_row(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

bool shows(const PaneCapture& screen, int row, int col, std::string_view text) {
  return screen.text(row).compare(static_cast<std::size_t>(col - 1), text.size(), text) == 0;
}

// `text` stands at (col, row), every cell of it in `colours`.
void expect_text(const PaneCapture& screen, int row, int col, std::string_view text, Colours colours) {
  if (!shows(screen, row, col, text)) {
    ADD_FAILURE() << "row " << row << " col " << col << ": \"" << text << "\"\n" << screen.dump();
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& cell = screen.at(col + static_cast<int>(i), row);
    EXPECT_EQ(cell.fg, colours.fg) << "row " << row << " col " << col + static_cast<int>(i);
    EXPECT_EQ(cell.bg, colours.bg) << "row " << row << " col " << col + static_cast<int>(i);
  }
}

// Columns `from` to `to` of `row` are blank on `bg`.
void expect_blank(const PaneCapture& screen, int row, int from, int to, int bg) {
  for (int col = from; col <= to; ++col) {
    EXPECT_EQ(screen.at(col, row).ch, ' ') << "row " << row << " col " << col << "\n" << screen.dump();
    EXPECT_EQ(screen.at(col, row).bg, bg) << "row " << row << " col " << col;
  }
}

// `command` for the pane's shell, which then shows the exit status and
// keeps the pane, and so the screen the program left, as it is.
testing_support::ShellCommand held_after(const std::string& command) {
  return testing_support::ShellCommand(command + "; echo \"status=$?\"; exec sleep 120");
}

// The exit status that held_after() shows, waited for; -1 at the limit.
int wait_for_status(TerminalSession& session, PaneCapture& screen) {
  if (!session.wait_for_text("status=", screen, Limit)) return -1;
  for (int row = 1; row <= 25; ++row) {
    std::string text = screen.text(row);
    if (text.rfind("status=", 0) == 0) return std::atoi(text.c_str() + 7);
  }
  return -1;
}

// The unit prompt's pieces, the key letters in red.
void expect_unit_prompt(const PaneCapture& screen, int row) {
  struct Piece {
    std::string_view text;
    Colours colours;
  };
  constexpr Piece Pieces[] = {
      {"Enter the units of this measurement (", GreenOnBlack},
      {" m", RedOnBlack},
      {", ", GreenOnBlack},
      {"f", RedOnBlack},
      {"t, ", GreenOnBlack},
      {"k", RedOnBlack},
      {"m, m", GreenOnBlack},
      {"i, d", RedOnBlack},
      {"eg, ", GreenOnBlack},
      {"r", RedOnBlack},
      {"ad): ", GreenOnBlack},
  };
  int col = 1;
  for (const Piece& piece : Pieces) {
    expect_text(screen, row, col, piece.text, piece.colours);
    col += static_cast<int>(piece.text.size());
  }
}

// The status line with the reading text from column 25 and the writing
// text from column 45, over the light grey bar. The one written last stands
// over the other where they meet: the reading text of the next point comes
// after the writing text of this one, and a long count reaches column 45.
void expect_status_line(const PaneCapture& screen, int reading, int writing) {
  struct Text {
    int col;
    std::string text;
    Colours colours;
  };
  Text reading_text{25, "Reading Point " + std::to_string(reading) + ": ", RedOnGrey};
  Text writing_text{45, "Writing Point " + std::to_string(writing) + ":", LightGreenOnGrey};
  std::vector<Text> order = {reading_text, writing_text};
  if (reading == writing + 1)
    std::swap(order[0], order[1]);
  else
    EXPECT_EQ(reading, writing);
  std::vector<PaneCell> row(80, PaneCell{' ', 0, GreyBackground});
  for (const Text& text : order)
    for (std::size_t i = 0; i < text.text.size(); ++i)
      row[static_cast<std::size_t>(text.col - 1) + i] =
          PaneCell{text.text[i], text.colours.fg, text.colours.bg};
  for (int col = 1; col <= 80; ++col) {
    const PaneCell& want = row[static_cast<std::size_t>(col - 1)];
    const PaneCell& got = screen.at(col, 1);
    EXPECT_EQ(got.ch, want.ch) << "col " << col << "\n" << screen.dump();
    EXPECT_EQ(got.bg, want.bg) << "col " << col;
    if (want.ch != ' ') {
      EXPECT_EQ(got.fg, want.fg) << "col " << col;
    }
  }
}

class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override { KAVLOR_REQUIRE_TOOL(testing_support::tmux_available(), "tmux"); }

  // Waits until `text` stands at (col, row).
  static PaneCapture wait_for_at(TerminalSession& session, int row, int col, std::string_view text) {
    PaneCapture screen;
    bool seen =
        session.wait_for([&](const PaneCapture& s) { return shows(s, row, col, text); }, screen, Limit);
    EXPECT_TRUE(seen) << "waited for \"" << text << "\" on row " << row << "\n" << screen.dump();
    return screen;
  }

  // From the end of the welcome screen: the key, then the two words, each
  // waited for on its row; returns the screen with the confirmation.
  static PaneCapture answer_dialogue(TerminalSession& session, const char* direction, const std::string& path,
                                     const std::string& name) {
    std::string path_prompt = std::string("Enter the full path to the ") + direction + " filename: ";
    std::string name_prompt = std::string("Enter the ") + direction + " filename (and extension): ";
    wait_for_at(session, 3, 1, path_prompt);
    session.type(path);
    session.key("Enter");
    wait_for_at(session, 6, 1, name_prompt);
    session.type(name);
    session.key("Enter");
    return wait_for_at(session, 9, 1, "Accept default Output path and filename: ");
  }

  // The span and unit questions after the conversion.
  static void answer_questions(TerminalSession& session, const std::string& span, const std::string& unit) {
    answer_questions(session, 2, span, unit);
  }
  // The span prompt standing on `row`, the unit prompt three rows lower.
  static void answer_questions(TerminalSession& session, int row, const std::string& span,
                               const std::string& unit) {
    wait_for_at(session, row, 1, "Enter the ground distance spanned by a co-ord distance of 1:   ");
    session.type(span);
    session.key("Enter");
    wait_for_at(session, row + 3, 1, "Enter the units of this measurement (");
    session.type(unit);
  }

  // After a completed run the screen is blank in the terminal's colours.
  // (tmux scrolls a dead pane up by one row for its own last line.)
  static void expect_cleared(TerminalSession& session) {
    PaneCapture screen = session.capture();
    for (int row = 1; row <= 24; ++row) expect_blank(screen, row, 1, 80, StartUp.bg);
  }
  // After a completed interactive run the screen is cleared too, and the
  // summary of the run stands at its top, in the terminal's colours.
  static void expect_summary(TerminalSession& session, const std::string& summary) {
    PaneCapture screen = session.capture();
    // The line wraps at 80 columns, and the cursor goes below it.
    int rows = static_cast<int>(summary.size()) / 80 + 1;
    std::string top;
    for (int row = 1; row <= rows; ++row) top += screen.text(row);
    EXPECT_EQ(top.substr(0, summary.size()), summary) << screen.dump();
    EXPECT_EQ(top.find_first_not_of(' ', summary.size()), std::string::npos) << screen.dump();
    for (int row = rows + 1; row <= 24; ++row) expect_blank(screen, row, 1, 80, StartUp.bg);
  }

  ScratchDirectory scratch;
};

TEST_F(TerminalRun, InteractiveRunAcceptsTheProposal) {
  scratch.write("WELLS.UNG", WellsUng);
  TerminalSession session({}, scratch.path());

  PaneCapture screen = wait_for_at(session, 20, 26, "Press any key to continue...");
  expect_text(screen, 1, 1, "                                 Welcome to ", MagentaOnBlack);
  expect_text(screen, 2, 1, "                                ** KAVLOR **", MagentaOnBlack);
  const char* description[] = {
      " This program will translate ARC/Info \".UNG\" files (created from the UNGEN   ",
      " command) into IDRISI vector format files. The user must enter the path to   ",
      " the input file and then the filename itself (including extention). The user ",
      " may then accept the default, or change, the output path and filename of the ",
      " generated IDRISI vector file (.VEC) and documentation file (.DVC).          ",
  };
  for (int row = 4; row <= 8; ++row) {
    expect_text(screen, row, 1, description[row - 4], BlackOnCyan);
    // The band ends with the text: the last three columns keep the clear's colours.
    expect_blank(screen, row, 78, 80, StartUp.bg);
  }
  expect_blank(screen, 3, 1, 80, StartUp.bg);
  // Beneath the description, a word on the options.
  expect_text(screen, 11, 1, " Options on the command line choose the output format, the span and its unit",
              Colours{36, 40});
  expect_text(screen, 20, 1, "                         Press any key to continue...", RedOnBlack);

  session.key("x");
  screen = answer_dialogue(session, "input", ".", "WELLS.UNG");
  expect_text(screen, 3, 1, "Enter the full path to the input filename: .", GreenOnBlack);
  expect_text(screen, 6, 1, "Enter the input filename (and extension): WELLS.UNG", GreenOnBlack);
  expect_text(screen, 9, 1, "Accept default Output path and filename: \".\\WELLS.VEC\" (Y/N)? ",
              GreenOnBlack);

  session.key("y");
  // The kind stands on the status line for two seconds; the rest of the
  // row still shows the dialogue's blank green on black.
  screen = wait_for_at(session, 1, 1, "Processing point file... ");
  expect_text(screen, 1, 1, "Processing point file... ", RedOnGrey);
  expect_blank(screen, 1, 26, 80, BlackBackground);
  for (int row = 2; row <= 25; ++row) expect_blank(screen, row, 1, 80, BlackBackground);

  wait_for_at(session, 2, 1, "Enter the ground distance spanned by a co-ord distance of 1:   ");
  session.type("1");
  session.key("Enter");
  screen = wait_for_at(session, 5, 1, "Enter the units of this measurement (");
  expect_text(screen, 2, 1, "Enter the ground distance spanned by a co-ord distance of 1:   1", GreenOnBlack);
  expect_unit_prompt(screen, 5);
  // The status line has gone with the text mode reset.
  expect_blank(screen, 1, 1, 80, StartUp.bg);

  // A key that names no unit asks again, two rows lower.
  session.key("x");
  screen = wait_for_at(session, 7, 1, "Enter the units of this measurement (");
  expect_unit_prompt(screen, 7);
  session.key("M");

  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  expect_summary(session,
                 "kavlor: ./WELLS.UNG: wrote ./WELLS.VEC and ./WELLS.DVC: point, 2 features, 2 vertices, "
                 "X -3.75 to 1000.5, Y 0.125 to 2000.25");
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"WELLS.DVC", "WELLS.UNG", "WELLS.VEC"}));
  EXPECT_EQ(scratch.read("WELLS.VEC"), WellsVec);
  EXPECT_EQ(scratch.read("WELLS.DVC"), wells_dvc(".\\WELLS.UNG"));
}

// Typed at the terminal, a span that is not a number alone is refused with
// its reason and asked again; a key that names no unit (x, then Enter) asks
// again until one does.
TEST_F(TerminalRun, TypedSpanIsRefusedWithItsReasonAndAUnitKeyAskedAgain) {
  scratch.write("IN.UNG", WellsUng);
  TerminalSession session({"IN.UNG", "OUT.UNG"}, scratch.path());
  wait_for_at(session, 2, 1, "Enter the ground distance spanned by a co-ord distance of 1:   ");
  session.type("1,5");
  session.key("Enter");
  wait_for_at(session, 3, 1, "\"1,5\" is not a number: the decimal separator is a full stop");
  wait_for_at(session, 5, 1, "Enter the ground distance spanned by a co-ord distance of 1:   ");
  session.type("1e400");
  session.key("Enter");
  wait_for_at(session, 6, 1, "\"1e400\" is too large");
  answer_questions(session, 8, "12", "x");
  wait_for_at(session, 13, 1, "Enter the units of this measurement (");
  session.key("Enter");
  wait_for_at(session, 15, 1, "Enter the units of this measurement (");
  session.key("K");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  std::string dvc_text = scratch.read("OUT.DVC");
  EXPECT_NE(dvc_text.find("coord. span :   1.200000E+01\r\n"), std::string::npos) << dvc_text;
  EXPECT_NE(dvc_text.find("coord. unit : km\r\n"), std::string::npos) << dvc_text;
}

TEST_F(TerminalRun, RefusalAsksForAnotherDirectoryAndName) {
  scratch.write("WELLS.UNG", WellsUng);
  std::filesystem::create_directory(scratch.path() / "out");
  TerminalSession session({}, scratch.path());
  wait_for_at(session, 20, 26, "Press any key to continue...");
  session.key("Enter");
  answer_dialogue(session, "input", ".", "wells.ung");

  session.key("N");
  PaneCapture screen = answer_dialogue(session, "output", "out", "new.ung");
  expect_text(screen, 3, 1, "Enter the full path to the output filename: out", GreenOnBlack);
  expect_text(screen, 6, 1, "Enter the output filename (and extension): new.ung", GreenOnBlack);
  expect_text(screen, 9, 1, "Accept default Output path and filename: \"OUT\\NEW.VEC\" (Y/N)? ",
              GreenOnBlack);
  // A refusal there asks again.
  session.key("n");
  answer_dialogue(session, "output", "out", "new.ung");
  session.key("y");

  wait_for_at(session, 1, 1, "Processing point file... ");
  answer_questions(session, "1", "m");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"WELLS.UNG", "out"}));
  EXPECT_EQ(scratch.read("out/NEW.VEC"), WellsVec);
  EXPECT_EQ(scratch.read("out/NEW.DVC"), wells_dvc(".\\WELLS.UNG"));
}

// An operator on this host types the directory and name as they are; the
// outputs take the names the dialogue made, in the directory found.
TEST_F(TerminalRun, LowerCaseNamesAreFoundThroughTheirDosNames) {
  std::filesystem::create_directories(scratch.path() / "some" / "dir");
  scratch.write("some/dir/roads.ung", RoadsUng);
  TerminalSession session({}, scratch.path());
  wait_for_at(session, 20, 26, "Press any key to continue...");
  session.key("x");
  PaneCapture screen = answer_dialogue(session, "input", "some/dir", "roads.ung");
  expect_text(screen, 6, 1, "Enter the input filename (and extension): roads.ung", GreenOnBlack);
  expect_text(screen, 9, 1, "Accept default Output path and filename: \"SOME/DIR\\ROADS.VEC\" (Y/N)? ",
              GreenOnBlack);

  session.key("Y");
  screen = wait_for_at(session, 1, 1, "Processing line file... ");
  expect_text(screen, 1, 1, "Processing line file... ", RedOnGrey);
  answer_questions(session, "2.5e3", "f");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  // The summary names the files as a shell takes them.
  expect_summary(
      session,
      "kavlor: some/dir/roads.ung: wrote some/dir/ROADS.VEC and some/dir/ROADS.DVC: line, 1 feature, "
      "3 vertices, X 10 to 12.125, Y -4 to 21.25");

  EXPECT_EQ(scratch.read("some/dir/ROADS.VEC"), RoadsVec);
  EXPECT_EQ(scratch.read("some/dir/ROADS.DVC"),
            "title       : Conversion of SOME/DIR\\ROADS.UNG\r\n"
            "data type   : integer\r\n"
            "file type   : ascii\r\n"
            "object type : line\r\n"
            "coord. span :   2.500000E+03\r\n"
            "coord. unit : ft\r\n"
            "min X       : 1.000000E+01\r\n"
            "max X       : 1.212500E+01\r\n"
            "min Y       : -4.000000E+00\r\n"
            "max Y       : 2.125000E+01\r\n");
  std::vector<std::string> in_dir;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path() / "some" / "dir"))
    in_dir.push_back(entry.path().filename());
  std::sort(in_dir.begin(), in_dir.end());
  EXPECT_EQ(in_dir, (std::vector<std::string>{"ROADS.DVC", "ROADS.VEC", "roads.ung"}));
}

// A name with a blank typed without quotes: its first word is looked for,
// and once it is refused the second is dropped instead of answering the
// next question; the operator is told about the quotes.
TEST_F(TerminalRun, UnquotedNameWithABlankIsToldAboutTheQuotes) {
  scratch.write("my wells.ung", WellsUng);
  TerminalSession session({}, scratch.path());
  wait_for_at(session, 20, 26, "Press any key to continue...");
  session.key("x");
  wait_for_at(session, 3, 1, "Enter the full path to the input filename: ");
  session.type(".");
  session.key("Enter");
  wait_for_at(session, 6, 1, "Enter the input filename (and extension): ");
  session.type("my wells.ung");
  session.key("Enter");
  PaneCapture screen = wait_for_at(session, 1, 1, ".\\MY was not opened! No such file or directory");
  expect_text(screen, 2, 1, "If \"my wells.ung\" is one name, type it in double quotes.", GreenOnBlack);
  expect_text(screen, 3, 1, "Type the directory and the name again, or press Esc to end.", GreenOnBlack);
  // The word left over answers nothing: the directory is asked for.
  screen = wait_for_at(session, 5, 1, "Enter the full path to the input filename: ");
  EXPECT_EQ(screen.text(5), "Enter the full path to the input filename: " + std::string(37, ' '))
      << screen.dump();
  session.type(".");
  session.key("Enter");
  wait_for_at(session, 8, 1, "Enter the input filename (and extension): ");
  session.type("\"my wells.ung\"");
  session.key("Enter");
  wait_for_at(session, 11, 1, "Accept default Output path and filename: \".\\MY WELLS.VEC\" (Y/N)? ");
  session.key("y");
  answer_questions(session, "1", "m");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  EXPECT_EQ(scratch.read("MY WELLS.VEC"), WellsVec);
}

// The output directory is checked as soon as it is typed, not after the
// proposal is accepted.
TEST_F(TerminalRun, MissingOutputDirectoryIsSaidAtOnce) {
  scratch.write("WELLS.UNG", WellsUng);
  std::filesystem::create_directory(scratch.path() / "out");
  TerminalSession session({}, scratch.path());
  wait_for_at(session, 20, 26, "Press any key to continue...");
  session.key("x");
  answer_dialogue(session, "input", ".", "WELLS.UNG");
  session.key("n");
  wait_for_at(session, 3, 1, "Enter the full path to the output filename: ");
  session.type("nodir");
  session.key("Enter");
  wait_for_at(session, 6, 1, "Enter the output filename (and extension): ");
  session.type("new.ung");
  session.key("Enter");
  PaneCapture screen =
      wait_for_at(session, 1, 1, "The directory NODIR was not found! No such file or directory");
  expect_text(screen, 1, 1, "The directory NODIR was not found! No such file or directory",
              Colours{31, BlackBackground});
  wait_for_at(session, 4, 1, "Enter the full path to the output filename: ");
  session.type("out");
  session.key("Enter");
  wait_for_at(session, 7, 1, "Enter the output filename (and extension): ");
  session.type("new.ung");
  session.key("Enter");
  wait_for_at(session, 10, 1, "Accept default Output path and filename: \"OUT\\NEW.VEC\" (Y/N)? ");
  session.key("y");
  answer_questions(session, "1", "m");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  EXPECT_EQ(scratch.read("out/NEW.VEC"), WellsVec);
}

// A long path keeps the proposal within its row, cut in the middle and
// shown in full below it; B switches the proposal to the binary pair in
// place, and the summary names the files as a shell takes them.
TEST_F(TerminalRun, ProposalFitsItsRowAndBSwitchesTheFormat) {
  const std::string directory = "survey-2024/rivers-and-catchments";
  std::filesystem::create_directories(scratch.path() / directory);
  scratch.write(directory + "/roads.ung", RoadsUng);
  TerminalSession session({}, scratch.path());
  wait_for_at(session, 20, 26, "Press any key to continue...");
  session.key("x");
  PaneCapture screen = answer_dialogue(session, "input", directory, "roads.ung");
  const std::string proposal = "Accept default Output path and filename: \"SURVEY-2024/RIV...\\ROADS";
  // 79 columns, the cursor waiting in the last: nothing wraps.
  expect_text(screen, 9, 1, proposal + ".VEC\" (Y/N)? ", GreenOnBlack);
  expect_blank(screen, 10, 1, 80, BlackBackground);
  expect_text(screen, 11, 1, "In full: SURVEY-2024/RIVERS-AND-CATCHMENTS\\ROADS.VEC", GreenOnBlack);
  expect_text(screen, 13, 1, "Press B for the binary .vct and .vdc that QGIS and GDAL open instead.",
              GreenOnBlack);

  session.key("b");
  screen = wait_for_at(session, 9, 1, proposal + ".vct\" (Y/N)? ");
  expect_text(screen, 11, 1, "In full: SURVEY-2024/RIVERS-AND-CATCHMENTS\\ROADS.vct", GreenOnBlack);
  EXPECT_EQ(screen.text(13), padded_row("Press B for the text .VEC and .DVC of IDRISI for DOS instead."))
      << screen.dump();
  session.key("y");
  answer_questions(session, "1", "m");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  expect_summary(session, "kavlor: " + directory + "/roads.ung: wrote " + directory + "/ROADS.vct and " +
                              directory +
                              "/ROADS.vdc: line, 1 feature, 3 vertices, X 10 to 12.125, Y -4 to 21.25");
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / directory / "ROADS.vct"));
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / directory / "ROADS.vdc"));
}

// A missing input: the bell, the red message with its reason on row 3, the
// pause prompt on row 5; the program ends only after a key, with status 1
// and no file made. After the dialogue the background is its black; from
// the command line the screen was cleared in the terminal's own colours,
// which stay.
TEST_F(TerminalRun, MissingInputShowsTheMessageAndPauses) {
  struct Case {
    bool interactive;
    int background;
  };
  for (Case run : {Case{true, BlackBackground}, Case{false, StartUp.bg}}) {
    SCOPED_TRACE(run.interactive ? "interactive" : "command line");
    ScratchDirectory directory;
    std::string in_path = "NOPE.UNG";
    std::vector<std::string> args;
    if (!run.interactive) args = {"NOPE.UNG", "OUT.UNG"};
    TerminalSession session(held_after(testing_support::kavlor_command(args)), directory.path());
    if (run.interactive) {
      wait_for_at(session, 20, 26, "Press any key to continue...");
      session.key("x");
      // Said at once, and asked again; Esc ends the run as the failure.
      wait_for_at(session, 3, 1, "Enter the full path to the input filename: ");
      session.type(".");
      session.key("Enter");
      wait_for_at(session, 6, 1, "Enter the input filename (and extension): ");
      session.type("nope.ung");
      session.key("Enter");
      in_path = ".\\NOPE.UNG";
      PaneCapture asked = wait_for_at(session, 1, 1, in_path + " was not opened! No such file or directory");
      expect_text(asked, 1, 1, in_path + " was not opened! No such file or directory",
                  Colours{31, BlackBackground});
      wait_for_at(session, 4, 1, "Enter the full path to the input filename: ");
      session.key("Escape");
    }
    std::string message = in_path + " was not opened! No such file or directory";
    PaneCapture screen = wait_for_at(session, 5, 1, "Press any key to continue . . .");
    expect_text(screen, 3, 1, message, Colours{31, run.background});
    for (int row : {1, 2, 4}) expect_blank(screen, row, 1, 80, run.background);
    EXPECT_FALSE(session.wait_for_text("status=", screen, std::chrono::milliseconds(0)))
        << "ended without the pause";

    session.key("x");
    EXPECT_EQ(wait_for_status(session, screen), 1) << screen.dump();
    EXPECT_TRUE(directory.entries().empty());
    // Standard error is the terminal the screen stands on: the message is
    // not written a second time.
    int rows = 0;
    for (int row = 1; row <= 25; ++row) rows += screen.text(row).find("was not opened!") != std::string::npos;
    EXPECT_EQ(rows, 1) << screen.dump();
    EXPECT_TRUE(shows(screen, 3, 1, message)) << screen.dump();
  }
}

// A polygon export says so for its two seconds, in the place and colours of
// the other kinds, and its documentation file names polygons.
TEST_F(TerminalRun, CommandLineRunTellsAPolygonFile) {
  scratch.write("SOILS.UNG", testing_support::crlf({"1 1 1", "0 0", "2 0", "2 2", "0 0", "END", "-99999",
                                                    "0.5 0.5", "1 0.5", "1 1", "0.5 0.5", "END", "END"}));
  TerminalSession session({"SOILS.UNG", "SOILS.UNG"}, scratch.path());
  PaneCapture screen = wait_for_at(session, 1, 1, "Processing polygon file... ");
  expect_text(screen, 1, 1, "Processing polygon file... ", RedOnGrey);
  expect_blank(screen, 1, 28, 80, StartUp.bg);
  answer_questions(session, "1", "m");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  EXPECT_NE(scratch.read("SOILS.DVC").find("object type : polygon\r\n"), std::string::npos);
  EXPECT_EQ(scratch.read("SOILS.VEC"),
            testing_support::crlf({"1 4", " 0.000000 0.000000", " 2.000000 0.000000", " 2.000000 2.000000",
                                   " 0.000000 0.000000", "-99999 4", " 0.500000 0.500000",
                                   " 1.000000 0.500000", " 1.000000 1.000000", " 0.500000 0.500000", "0 0"}));
}

// A command-line run: no welcome screen, the screen cleared in the
// terminal's colours. A large input is held still mid-conversion (SIGSTOP
// once the vector file has begun to fill) to read the status line's counts.
TEST_F(TerminalRun, CommandLineRunShowsTheStatusLine) {
  constexpr int Points = 1000000;
  scratch.write("BIG.UNG", testing_support::generated_point_file(Points));
  ScratchDirectory records;
  std::filesystem::path pid_file = records.path() / "pid";
  TerminalSession session(
      testing_support::ShellCommand(testing_support::kavlor_child_command({"BIG.UNG", "out.ung"}, pid_file) +
                                    "; exit $?"),
      scratch.path());

  PaneCapture screen = wait_for_at(session, 1, 1, "Processing point file... ");
  expect_text(screen, 1, 1, "Processing point file... ", RedOnGrey);
  expect_blank(screen, 1, 26, 80, StartUp.bg);
  for (int row = 2; row <= 25; ++row) expect_blank(screen, row, 1, 80, StartUp.bg);

  int pid = testing_support::read_pid_file(pid_file);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(testing_support::wait_until(
      [&] {
        std::vector<std::uintmax_t> sizes = testing_support::staged_output_sizes(pid, scratch.path());
        return !sizes.empty() && sizes[0] > 0;
      },
      Limit));
  ::kill(pid, SIGSTOP);
  // Everything drawn before the first block of records was written out is
  // on the terminal by now.
  bool counting = session.wait_for(
      [](const PaneCapture& s) {
        std::string row = s.text(1);
        return shows(s, 1, 25, "Reading Point ") && row.find("Point ") != row.rfind("Point ");
      },
      screen, Limit);
  ::kill(pid, SIGCONT);
  ASSERT_TRUE(counting) << screen.dump();
  int reading = 0, writing = 0;
  std::string row = screen.text(1);
  ASSERT_EQ(std::sscanf(row.c_str() + 24, "Reading Point %d:", &reading), 1) << screen.dump();
  ASSERT_EQ(std::sscanf(row.c_str() + row.rfind("Point ") + 6, "%d:", &writing), 1) << screen.dump();
  EXPECT_GT(writing, 0);
  EXPECT_LT(writing, Points);
  expect_status_line(screen, reading, writing);

  answer_questions(session, "1", "k");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  expect_cleared(session);
  EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"BIG.UNG", "out.DVC", "out.VEC"}));
  std::string dvc = scratch.read("out.DVC");
  EXPECT_NE(dvc.find("title       : Conversion of BIG.UNG\r\n"), std::string::npos) << dvc;
  EXPECT_NE(dvc.find("coord. unit : km\r\nmin X       : 3.250000E+00\r\nmax X       : 3.000000E+06\r\n"),
            std::string::npos)
      << dvc;
  std::string vec = scratch.read("out.VEC");
  std::string head = "1 1\r\n3.250000 7.750000\r\n2 1\r\n";
  std::string tail = "1000000 1\r\n3000000.250000 7000000.750000\r\n0 0\r\n";
  ASSERT_GT(vec.size(), head.size() + tail.size());
  EXPECT_EQ(vec.substr(0, head.size()), head);
  EXPECT_EQ(vec.substr(vec.size() - tail.size()), tail);
}

// Without a person at the screen (answers piped in at a terminal) nothing
// is drawn and nothing waits for a key: the conversion runs as in a script,
// and a failure's message is written once, on standard error, naming the
// program.
TEST_F(TerminalRun, APipedRunAtATerminalDrawsNothingAndDoesNotPause) {
  struct Case {
    const char* name;
    std::string command;
    int status;
    std::string shown;  // the one text on the pane, or nothing
  } cases[] = {
      {"converts", "printf '1\\nm\\n' | " + testing_support::kavlor_command({"WELLS.UNG", "out.ung"}), 0, ""},
      {"fails", testing_support::kavlor_command({"NOPE.UNG", "out.ung"}) + " </dev/null", 1,
       "kavlor: NOPE.UNG was not opened! No such file or directory (the input)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.write("WELLS.UNG", WellsUng);
    TerminalSession session(held_after(c.command), directory.path());
    // No key is ever sent: a pause would hold the run past the limit.
    PaneCapture screen;
    EXPECT_EQ(wait_for_status(session, screen), c.status) << screen.dump();
    std::vector<std::string> shown;
    for (int row = 1; row <= 25; ++row) {
      std::string text = screen.text(row);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty() && text.rfind("status=", 0) != 0) shown.push_back(text);
      for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(screen.at(col, row).fg, StartUp.fg) << "row " << row << " col " << col;
        EXPECT_EQ(screen.at(col, row).bg, StartUp.bg) << "row " << row << " col " << col;
      }
    }
    EXPECT_EQ(shown, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown})
        << screen.dump();
    if (c.status == 0) {
      EXPECT_EQ(directory.read("out.VEC"), WellsVec);
      EXPECT_EQ(directory.read("out.DVC"), wells_dvc("WELLS.UNG"));
    } else {
      EXPECT_EQ(directory.entries(), std::vector<std::string>{"WELLS.UNG"});
    }
  }
}

// Answers typed at a terminal whose screen is not drawn (standard output
// redirected, or a terminal that cannot show the screens): the questions
// stand on standard error, plain, and the terminal echoes the typing.
TEST_F(TerminalRun, QuestionsGoToStandardErrorWhenTheScreenIsNotDrawn) {
  const std::string run = testing_support::kavlor_command({"WELLS.UNG", "out.ung"});
  for (const std::string& command : {run + " >log", "TERM=dumb " + run + " >log"}) {
    SCOPED_TRACE(command);
    ScratchDirectory directory;
    directory.write("WELLS.UNG", WellsUng);
    TerminalSession session(testing_support::ShellCommand(command), directory.path());
    PaneCapture screen =
        wait_for_at(session, 1, 1, "Enter the ground distance spanned by a co-ord distance of 1:   ");
    session.type("2");
    session.key("Enter");
    screen = wait_for_at(session, 2, 1, "Enter the units of this measurement ( m, ft, km, mi, deg, rad): ");
    EXPECT_TRUE(shows(screen, 1, 1, "Enter the ground distance spanned by a co-ord distance of 1:   2"))
        << screen.dump();
    expect_text(screen, 2, 1, "Enter the units of this measurement ( m, ft, km, mi, deg, rad): ", StartUp);
    session.type("f");
    session.key("Enter");
    EXPECT_EQ(session.wait_for_exit(Limit), 0);
    EXPECT_EQ(directory.read("log"), "");
    std::string dvc = wells_dvc("WELLS.UNG");
    dvc.replace(dvc.find("1.000000E+00"), 12, "2.000000E+00");
    dvc.replace(dvc.find("unit : m"), 8, "unit : ft");
    EXPECT_EQ(directory.read("out.DVC"), dvc);
  }
}

// NO_COLOR: the same screens in the terminal's own colours.
TEST_F(TerminalRun, NoColorDrawsTheScreensWithoutColour) {
  TerminalSession session(
      testing_support::ShellCommand("NO_COLOR=1 exec " + testing_support::kavlor_command({})),
      scratch.path());
  PaneCapture screen = wait_for_at(session, 20, 26, "Press any key to continue...");
  expect_text(screen, 1, 1, "                                 Welcome to ", StartUp);
  expect_text(screen, 4, 1, " This program will translate ARC/Info \".UNG\" files (created from the UNGEN   ",
              StartUp);
  expect_text(screen, 20, 1, "                         Press any key to continue...", StartUp);
  session.key("C-c");
  EXPECT_EQ(session.wait_for_exit(Limit), 128 + SIGINT);
}

// The welcome screen stands whole, and nothing else is on the screen.
bool shows_welcome(const PaneCapture& screen) {
  if (!shows(screen, 1, 1, "                                 Welcome to ") ||
      !shows(screen, 2, 1, "                                ** KAVLOR **") ||
      !shows(screen, 4, 1, " This program will translate ARC/Info") ||
      !shows(screen, 8, 1, " generated IDRISI vector file (.VEC) and documentation file (.DVC).") ||
      !shows(screen, 20, 1, "                         Press any key to continue..."))
    return false;
  for (int row : {3, 9, 10, 15, 19, 21, 24})
    if (screen.text(row).find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

// Whether process `pid` is stopped.
bool is_stopped(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'T';
}

// The line modes of the terminal at `tty`: whether it edits lines itself.
bool line_editing(const std::string& tty) {
  int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  bool editing = fd >= 0 && ::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ICANON) != 0;
  if (fd >= 0) ::close(fd);
  return editing;
}

// Stopped by job control from an interactive shell: by Ctrl-Z (SIGTSTP)
// the terminal is restored before the stop; SIGSTOP cannot be caught, and
// the shell puts sane modes on the terminal itself. The shell writes on the
// screen meanwhile. On fg (SIGCONT) raw mode is taken again and the whole
// screen drawn again, and the run goes on with keys that need no Enter.
TEST_F(TerminalRun, AStopRestoresTheTerminalAndAContinueDrawsTheScreenAgain) {
  for (bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Ctrl-Z" : "SIGSTOP");
    ScratchDirectory directory;
    directory.write("WELLS.UNG", WellsUng);
    ScratchDirectory records;
    std::filesystem::path pid_file = records.path() / "pid";
    TerminalSession session(testing_support::ShellCommand("PS1='$ ' exec /bin/sh -i"), directory.path());
    // One job: the run, then its status (which the line typed does not
    // spell), stopped and continued together.
    session.type("(" + testing_support::kavlor_child_command({}, pid_file) + "; echo \"stat\"\"us=$?\")");
    session.key("Enter");
    PaneCapture screen;
    ASSERT_TRUE(session.wait_for(shows_welcome, screen, Limit)) << screen.dump();
    int pid = testing_support::read_pid_file(pid_file);
    ASSERT_GT(pid, 0);
    std::string tty = session.tty();
    EXPECT_FALSE(line_editing(tty));

    if (by_key) {
      session.key("C-z");
    } else {
      ::kill(-::getpgid(pid), SIGSTOP);
    }
    ASSERT_TRUE(testing_support::wait_until([&] { return is_stopped(pid); }, Limit));
    if (by_key) {
      EXPECT_TRUE(testing_support::wait_until([&] { return line_editing(tty); }, Limit));
      EXPECT_TRUE(session.cursor_visible());
    } else {
      ASSERT_EQ(std::system(("stty sane < " + testing_support::shell_quoted(tty)).c_str()), 0);
    }
    {
      std::ofstream scribble(tty);
      scribble << "\x1b[0m\x1b[2J\x1b[5;1Hscribbled over";
    }
    ASSERT_TRUE(session.wait_for_text("scribbled over", screen, Limit)) << screen.dump();

    session.type("fg");
    session.key("Enter");
    EXPECT_TRUE(session.wait_for(shows_welcome, screen, Limit)) << screen.dump();
    expect_text(screen, 1, 1, "                                 Welcome to ", MagentaOnBlack);
    EXPECT_TRUE(testing_support::wait_until([&] { return !line_editing(tty); }, Limit));
    session.key("x");
    answer_dialogue(session, "input", ".", "WELLS.UNG");
    session.key("y");
    answer_questions(session, "1", "m");
    EXPECT_EQ(wait_for_status(session, screen), 0) << screen.dump();
    EXPECT_EQ(directory.read("WELLS.VEC"), WellsVec);
  }
}

// Stopped by SIGSTOP, continued by SIGCONT while still in the background
// (the shell keeps the terminal), then brought back with fg: the screen is
// drawn again at once, before any key.
// bash sends no SIGCONT on fg to a job that it knows to be running.
TEST_F(TerminalRun, ContinuedInTheBackgroundThenFgDrawsTheScreenAtOnce) {
  KAVLOR_REQUIRE_TOOL(testing_support::tool_on_path("bash"), "bash");
  scratch.write("WELLS.UNG", WellsUng);
  ScratchDirectory records;
  std::filesystem::path pid_file = records.path() / "pid";
  TerminalSession session(testing_support::ShellCommand("PS1='$ ' exec bash --norc --noprofile -i"),
                          scratch.path());
  session.type("(" + testing_support::kavlor_child_command({}, pid_file) + "; echo \"stat\"\"us=$?\")");
  session.key("Enter");
  PaneCapture screen;
  ASSERT_TRUE(session.wait_for(shows_welcome, screen, Limit)) << screen.dump();
  int pid = testing_support::read_pid_file(pid_file);
  ASSERT_GT(pid, 0);
  ::kill(-::getpgid(pid), SIGSTOP);
  ASSERT_TRUE(testing_support::wait_until([&] { return is_stopped(pid); }, Limit));
  std::string tty = session.tty();
  ASSERT_EQ(std::system(("stty sane < " + testing_support::shell_quoted(tty)).c_str()), 0);
  ::kill(-::getpgid(pid), SIGCONT);
  ASSERT_TRUE(testing_support::wait_until([&] { return !is_stopped(pid); }, Limit));
  {
    std::ofstream scribble(tty);
    scribble << "\x1b[0m\x1b[2J\x1b[5;1Hscribbled over";
  }
  ASSERT_TRUE(session.wait_for_text("scribbled over", screen, Limit)) << screen.dump();
  session.type("fg");
  session.key("Enter");
  EXPECT_TRUE(session.wait_for(shows_welcome, screen, Limit)) << screen.dump();
  EXPECT_TRUE(testing_support::wait_until([&] { return !line_editing(tty); }, Limit));
  session.key("x");
  answer_dialogue(session, "input", ".", "WELLS.UNG");
  session.key("y");
  answer_questions(session, "1", "m");
  EXPECT_EQ(wait_for_status(session, screen), 0) << screen.dump();
  EXPECT_EQ(scratch.read("WELLS.VEC"), WellsVec);
}

// The modes of the terminal at `tty`, as stty prints them for setting again.
std::string terminal_modes(const std::string& tty) {
  std::string command = "stty -g < " + testing_support::shell_quoted(tty);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string modes;
  char buffer[512];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) modes.append(buffer, n);
  ::pclose(pipe);
  return modes;
}

// Runs given every answer ask nothing, so they leave the terminal alone:
// started as background jobs of an interactive shell, where a read from the
// terminal or a change of its modes would stop them, each one finishes.
TEST_F(TerminalRun, RunsGivenEveryAnswerFinishAsBackgroundJobs) {
  std::filesystem::create_directory(scratch.path() / "out");
  constexpr int Jobs = 10;
  for (int i = 0; i < Jobs; ++i) scratch.write("W" + std::to_string(i).append(".UNG"), WellsUng);
  TerminalSession session(testing_support::ShellCommand("PS1='$ ' exec /bin/sh -i"), scratch.path());
  PaneCapture screen;
  ASSERT_TRUE(session.wait_for_text("$ ", screen, Limit)) << screen.dump();
  std::string before = terminal_modes(session.tty());
  session.type("for f in W*.UNG; do " + testing_support::kavlor_command({"--span", "1", "--unit", "m"}) +
               " \"$f\" out/ & done; wait; echo \"all\"\"done\"; jobs");
  session.key("Enter");
  ASSERT_TRUE(session.wait_for_text("alldone", screen, Limit)) << screen.dump();
  for (int i = 0; i < Jobs; ++i) {
    std::string name = "out/W" + std::to_string(i);
    EXPECT_EQ(scratch.read(name + ".VEC"), WellsVec) << name;
    EXPECT_NE(scratch.read(name + ".DVC").find("coord. unit : m\r\n"), std::string::npos) << name;
  }
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.text(row).find("Stopped"), std::string::npos) << screen.dump();
    EXPECT_EQ(screen.text(row).find("Processing"), std::string::npos) << screen.dump();
  }
  EXPECT_EQ(terminal_modes(session.tty()), before);
}

// A resize in the middle of the dialogue, to a small window and back: the
// whole screen is drawn again as it stands, nothing of it mixed up.
TEST_F(TerminalRun, AResizeDrawsTheWholeScreenAgain) {
  scratch.write("WELLS.UNG", WellsUng);
  TerminalSession session({}, scratch.path());
  wait_for_at(session, 20, 26, "Press any key to continue...");
  session.key("x");
  wait_for_at(session, 3, 1, "Enter the full path to the input filename: ");
  session.type(".");
  session.key("Enter");
  wait_for_at(session, 6, 1, "Enter the input filename (and extension): ");
  session.resize(40, 10);
  session.resize(80, 25);
  auto dialogue_alone = [](const PaneCapture& s) {
    if (!shows(s, 3, 1, "Enter the full path to the input filename: .") ||
        !shows(s, 6, 1, "Enter the input filename (and extension): "))
      return false;
    for (int row = 1; row <= 25; ++row)
      if (row != 3 && row != 6 && s.text(row).find_first_not_of(' ') != std::string::npos) return false;
    return s.text(3).find_first_not_of(' ', 44) == std::string::npos;
  };
  PaneCapture screen;
  EXPECT_TRUE(session.wait_for(dialogue_alone, screen, Limit)) << screen.dump();
  expect_text(screen, 3, 1, "Enter the full path to the input filename: .", GreenOnBlack);
  // The typing goes on where it was.
  session.type("wells.ung");
  session.key("Enter");
  screen = wait_for_at(session, 9, 1, "Accept default Output path and filename: ");
  expect_text(screen, 6, 1, "Enter the input filename (and extension): wells.ung", GreenOnBlack);
  session.key("y");
  answer_questions(session, "1", "m");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  EXPECT_EQ(scratch.read("WELLS.VEC"), WellsVec);
}

// A terminal smaller than the screens: one line says so, and the run goes
// on as without a screen, the questions on standard error.
TEST_F(TerminalRun, ATerminalSmallerThanTheScreensIsNotDrawnOn) {
  scratch.write("WELLS.UNG", WellsUng);
  TerminalSession session(
      held_after("read go && " + testing_support::kavlor_command({"WELLS.UNG", "out.ung"})), scratch.path());
  session.resize(60, 20);
  // tmux gives the pane's terminal its new size a moment later.
  std::string tty = session.tty();
  ASSERT_TRUE(testing_support::wait_until(
      [&] {
        int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        winsize size{};
        bool resized =
            fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col == 60 && size.ws_row == 20;
        if (fd >= 0) ::close(fd);
        return resized;
      },
      Limit));
  session.type("go");
  session.key("Enter");
  PaneCapture screen;
  ASSERT_TRUE(session.wait_for_text("Enter the ground distance spanned", screen, Limit)) << screen.dump();
  EXPECT_TRUE(shows(screen, 2, 1, "kavlor: the terminal is 60x20, smaller than the 80x24 the"))
      << screen.dump();
  session.type("1");
  session.key("Enter");
  ASSERT_TRUE(session.wait_for_text("Enter the units of this", screen, Limit)) << screen.dump();
  session.type("m");
  session.key("Enter");
  EXPECT_EQ(wait_for_status(session, screen), 0) << screen.dump();
  for (int row = 1; row <= 20; ++row)
    for (int col = 1; col <= 60; ++col) EXPECT_EQ(screen.at(col, row).bg, StartUp.bg) << row << "," << col;
  EXPECT_EQ(scratch.read("out.VEC"), WellsVec);
  EXPECT_EQ(scratch.read("out.DVC"), wells_dvc("WELLS.UNG"));
}

// A name typed beyond ASCII: each character echoed as typed, Backspace
// taking the whole of it, and the file found under the name as shown.
TEST_F(TerminalRun, TypedUtf8IsEchoedAndCorrectedWhole) {
  std::filesystem::create_directory(scratch.path() / "d\xc3\xa9");
  scratch.write("d\xc3\xa9/WELLS.UNG", WellsUng);
  TerminalSession session({}, scratch.path());
  wait_for_at(session, 20, 26, "Press any key to continue...");
  session.key("x");
  wait_for_at(session, 3, 1, "Enter the full path to the input filename: ");
  session.type("d\xc3\xa9\xc3\xa9");
  session.key("BSpace");
  // The pane's text holds the character's bytes, one column of the screen.
  const std::string prompt = "Enter the full path to the input filename: d\xc3\xa9";
  PaneCapture screen;
  EXPECT_TRUE(session.wait_for(
      [&](const PaneCapture& s) {
        std::string row = s.text(3);
        return row.compare(0, prompt.size(), prompt) == 0 &&
               row.find_first_not_of(' ', prompt.size()) == std::string::npos;
      },
      screen, Limit))
      << screen.dump();
  session.key("Enter");
  wait_for_at(session, 6, 1, "Enter the input filename (and extension): ");
  session.type("wells.ung");
  session.key("Enter");
  screen =
      wait_for_at(session, 9, 1, "Accept default Output path and filename: \"D\xc3\xa9\\WELLS.VEC\" (Y/N)? ");
  session.key("y");
  answer_questions(session, "1", "m");
  EXPECT_EQ(session.wait_for_exit(Limit), 0);
  EXPECT_EQ(scratch.read("d\xc3\xa9/WELLS.VEC"), WellsVec);
}

// An input whose tail is neither kind: the text stands on the status line
// for a second and the run ends; standard error is this terminal, so no line
// of its own follows below.
TEST_F(TerminalRun, ATailOfNeitherKindIsShownOnTheStatusLineAlone) {
  scratch.write("BAD.UNG", "1 2 3\r\n");
  TerminalSession session(held_after(testing_support::kavlor_command({"BAD.UNG", "out.ung"})),
                          scratch.path());
  PaneCapture screen;
  EXPECT_EQ(wait_for_status(session, screen), 1) << screen.dump();
  expect_text(screen, 1, 1, "End of File reached...exiting program", RedOnGrey);
  EXPECT_TRUE(shows(screen, 2, 1, "status=1")) << screen.dump();
  for (int row = 3; row <= 25; ++row) expect_blank(screen, row, 1, 80, StartUp.bg);
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"BAD.UNG"});
}

}  // namespace
