// The welcome screen and the file-name dialogue, run in-process with a
// headless console whose standard input holds the operator's answers.
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "control/driver.h"
#include "failure/run_end.h"
#include "state/conversion_state.h"
#include "support/ending.h"
#include "support/headless.h"
#include "support/program.h"

namespace {

using console::Cell;
using console::Screen;
using console::TerminalDefault;

// The dialogue checks the input as soon as it is named: the inputs the
// answers name stand in the test's directory, found as DOS names are.
class Dialogue : public testing_support::HeadlessConsole {
 protected:
  void SetUp() override {
    HeadlessConsole::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    for (const char* name :
         {"c:/data/roads.ung", "c:/data/roads", "c:/data/roads.txt", "c:/data/roads.ungen", "c:/data/a.b.c",
          "me/d-1_\xe4/stra\xdf"
          "e.ung",
          "c:/my data/roads.ung"}) {
      std::filesystem::create_directories(std::filesystem::path(name).parent_path());
      dir_.write(name, "1 1 1\r\nEND\r\n");
    }
    // The output directories the answers name: they are checked when named.
    for (const char* directory : {"d:/out", "d:/new out", "e:/x"})
      std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    HeadlessConsole::TearDown();
  }

 private:
  std::filesystem::path previous_;
};

TEST_F(Dialogue, WelcomeScreenMatchesItsLayoutCellByCell) {
  answer("x\n");
  Intro();
  const Screen& screen = console::screen();

  struct Band {
    int row;
    std::string text;
    int fg;
    int bg;
  };
  const std::vector<Band> bands = {
      {1, std::string(33, ' ') + "Welcome to ", console::LightMagenta, console::Black},
      {2, std::string(32, ' ') + "** KAVLOR **", console::LightMagenta, console::Black},
      {4, " This program will translate ARC/Info \".UNG\" files (created from the UNGEN   ", console::Black,
       console::Cyan},
      {5, " command) into IDRISI vector format files. The user must enter the path to   ", console::Black,
       console::Cyan},
      {6, " the input file and then the filename itself (including extention). The user ", console::Black,
       console::Cyan},
      {7, " may then accept the default, or change, the output path and filename of the ", console::Black,
       console::Cyan},
      {8, " generated IDRISI vector file (.VEC) and documentation file (.DVC).          ", console::Black,
       console::Cyan},
      {11, " Options on the command line choose the output format, the span and its unit", console::Cyan,
       console::Black},
      {12, " and more: kavlor --help lists them. At the proposal of the output files, B", console::Cyan,
       console::Black},
      {13, " switches between .VEC/.DVC (IDRISI for DOS) and .vct/.vdc (QGIS, GDAL).", console::Cyan,
       console::Black},
      {20, std::string(25, ' ') + "Press any key to continue...", console::Red, console::Black},
  };
  std::array<Cell, Screen::Columns * Screen::Rows> expected{};
  for (const Band& band : bands)
    for (std::size_t i = 0; i < band.text.size(); ++i)
      expected[static_cast<std::size_t>((band.row - 1) * Screen::Columns) + i] =
          Cell{band.text[i], band.fg, band.bg};

  for (int row = 1; row <= Screen::Rows; ++row)
    for (int col = 1; col <= Screen::Columns; ++col) {
      const Cell& want = expected[static_cast<std::size_t>((row - 1) * Screen::Columns + col - 1)];
      const Cell& got = screen.at(col, row);
      EXPECT_EQ(got, want) << "row " << row << ", column " << col << ": '" << got.ch << "' " << got.fg << "/"
                           << got.bg;
    }
  EXPECT_EQ(screen.cursor_col, 54);
  EXPECT_EQ(screen.cursor_row, 20);
  // The description stands on a cyan band 77 columns wide.
  for (int row = 4; row <= 8; ++row) {
    int cyan = 0;
    for (int col = 1; col <= Screen::Columns; ++col) cyan += screen.at(col, row).bg == console::Cyan ? 1 : 0;
    EXPECT_EQ(cyan, 77) << "row " << row;
  }
}

TEST_F(Dialogue, WelcomeScreenWaitsForExactlyOneKey) {
  // Had Intro taken no key, the next word would be "n"; had it read on into the second line, the
  // path would lack its beginning.
  answer("n\nc:\\data\n");
  Intro();
  EXPECT_EQ(console::scan_word(), "c:\\data");
}

// What the dialogue leaves in the state for one set of answers.
struct Naming {
  const char* answers;
  // 1 asks for the input and derives the outputs from it; the rows with -1 and 0 both expect the
  // input names to stay untouched.
  int InOut;
  const char* InPath;
  const char* InName;
  const char* VecOutName;
  const char* DvcOutName;
  const char* VecOutPath;
  const char* DvcOutPath;
  // The length of the output name before its extension: 5 for ROADS.VEC and 3 for A.B.VEC, where
  // the last dot counts.
  std::ptrdiff_t Size;
  // The key that answered the proposal, as a capital if it is a letter. Enter alone gives '\r',
  // and a key other than Y or N is kept as it is, as 'X' shows.
  char OutFilenameOK;
};

// A row with InOut 1 needs its input file in SetUp, or the dialogue would ask for the input again
// and the answers would no longer fit the prompts. Output rows need no file.
const Naming namings[] = {
    {"c:\\data\nroads.ung\ny\n", 1, "C:\\DATA\\ROADS.UNG", "ROADS.UNG", "ROADS.VEC", "ROADS.DVC",
     "C:\\DATA\\ROADS.VEC", "C:\\DATA\\ROADS.DVC", 5, 'Y'},
    // Path and name on one line answer both word prompts.
    {"c:\\data roads.ung\nY\n", 1, "C:\\DATA\\ROADS.UNG", "ROADS.UNG", "ROADS.VEC", "ROADS.DVC",
     "C:\\DATA\\ROADS.VEC", "C:\\DATA\\ROADS.DVC", 5, 'Y'},
    // A trailing backslash still gets the separator.
    {"c:\\data\\\nroads.ung\nn\n", 1, "C:\\DATA\\\\ROADS.UNG", "ROADS.UNG", "ROADS.VEC", "ROADS.DVC",
     "C:\\DATA\\\\ROADS.VEC", "C:\\DATA\\\\ROADS.DVC", 5, 'N'},
    // A name without an extension gets the extensions appended; one of any
    // length is replaced.
    {"c:\\data\nroads\n\n", 1, "C:\\DATA\\ROADS", "ROADS", "ROADS.VEC", "ROADS.DVC", "C:\\DATA\\ROADS.VEC",
     "C:\\DATA\\ROADS.DVC", 5, '\r'},
    {"c:\\data\nroads.ungen\ny\n", 1, "C:\\DATA\\ROADS.UNGEN", "ROADS.UNGEN", "ROADS.VEC", "ROADS.DVC",
     "C:\\DATA\\ROADS.VEC", "C:\\DATA\\ROADS.DVC", 5, 'Y'},
    {"c:\\data\na.b.c\ny\n", 1, "C:\\DATA\\A.B.C", "A.B.C", "A.B.VEC", "A.B.DVC", "C:\\DATA\\A.B.VEC",
     "C:\\DATA\\A.B.DVC", 3, 'Y'},
    {"c:\\data\nroads.txt\nx\n", 1, "C:\\DATA\\ROADS.TXT", "ROADS.TXT", "ROADS.VEC", "ROADS.DVC",
     "C:\\DATA\\ROADS.VEC", "C:\\DATA\\ROADS.DVC", 5, 'X'},
    // Only a to z are made capitals.
    {"me/d-1_\xe4\nstra\xdf"
     "e.ung\ny\n",
     1,
     "ME/D-1_\xe4\\STRA\xdf"
     "E.UNG",
     "STRA\xdf"
     "E.UNG",
     "STRA\xdf"
     "E.VEC",
     "STRA\xdf"
     "E.DVC",
     "ME/D-1_\xe4\\STRA\xdf"
     "E.VEC",
     "ME/D-1_\xe4\\STRA\xdf"
     "E.DVC",
     6, 'Y'},
    // Blank lines before a word are skipped.
    {"\n  \nc:\\data\n\nroads.ung\ny\n", 1, "C:\\DATA\\ROADS.UNG", "ROADS.UNG", "ROADS.VEC", "ROADS.DVC",
     "C:\\DATA\\ROADS.VEC", "C:\\DATA\\ROADS.DVC", 5, 'Y'},
    // Output mode names only the outputs.
    {"d:\\out\nnew.ung\nn\n", -1, "", "", "NEW.VEC", "NEW.DVC", "D:\\OUT\\NEW.VEC", "D:\\OUT\\NEW.DVC", 3,
     'N'},
    {"d:\\out\nnew.ung\ny\n", 0, "", "", "NEW.VEC", "NEW.DVC", "D:\\OUT\\NEW.VEC", "D:\\OUT\\NEW.DVC", 3,
     'Y'},
};

TEST_F(Dialogue, FillsTheNamesFromTheAnswers) {
  for (const Naming& n : namings) {
    SCOPED_TRACE(n.answers);
    // State is shared by all rows. Without the reset, the output rows, which expect empty input
    // names, would find those of the row before.
    State = ConversionState{};
    answer(n.answers);
    Get_Filenames(n.InOut);
    EXPECT_EQ(State.InPath, n.InPath);
    EXPECT_EQ(State.InName, n.InName);
    EXPECT_EQ(State.VecOutName, n.VecOutName);
    EXPECT_EQ(State.DvcOutName, n.DvcOutName);
    EXPECT_EQ(State.VecOutPath, n.VecOutPath);
    EXPECT_EQ(State.DvcOutPath, n.DvcOutPath);
    EXPECT_EQ(State.Size, n.Size);
    EXPECT_EQ(State.OutFilenameOK, n.OutFilenameOK);
  }
}

TEST_F(Dialogue, OutputModeKeepsTheInputNames) {
  // One text answers both calls: three answers for the input, refused with n, then three for the
  // output.
  answer("c:\\data\nroads.ung\nn\nd:\\out\nnew.ung\ny\n");
  Get_Filenames(1);
  Get_Filenames(-1);
  EXPECT_EQ(State.InPath, "C:\\DATA\\ROADS.UNG");
  EXPECT_EQ(State.InName, "ROADS.UNG");
  EXPECT_EQ(State.VecOutPath, "D:\\OUT\\NEW.VEC");
  EXPECT_EQ(State.DvcOutPath, "D:\\OUT\\NEW.DVC");
  // The size follows the latest name: 3 for NEW, no longer 5 for ROADS.
  EXPECT_EQ(State.Size, 3);
}

TEST_F(Dialogue, WordsBeyondThoseAskedForStayPendingAndDoNotAnswerTheKey) {
  // The third word stands on the line of the path and name, before the line that holds the key.
  answer("c:\\data roads.ung 2.5\ny\n");
  Get_Filenames(1);
  EXPECT_EQ(State.OutFilenameOK, 'Y');
  // The key was read past the waiting word without dropping it, so the next word read is still
  // that one.
  EXPECT_EQ(console::scan_word(), "2.5");
}

TEST_F(Dialogue, LeavesABlankGreenOnBlackScreen) {
  answer("c:\\data\nroads.ung\ny\n");
  // Red text is put on the screen first, so that a dialogue which clears nothing or keeps the old
  // colour cannot pass.
  console::textcolor(console::Red);
  console::cprintf("left over");
  Get_Filenames(1);
  const Screen& screen = console::screen();
  // ASSERT stops at the first wrong cell; a screen left uncleared would otherwise report a failure
  // for nearly each of its cells.
  for (int row = 1; row <= Screen::Rows; ++row)
    for (int col = 1; col <= Screen::Columns; ++col)
      ASSERT_EQ(screen.at(col, row), (Cell{' ', console::Green, console::Black})) << row << "," << col;
  EXPECT_EQ(screen.cursor_col, 1);
  EXPECT_EQ(screen.cursor_row, 1);
  EXPECT_EQ(screen.fg, console::Green);
  EXPECT_EQ(screen.bg, console::Black);
}

// row_text gives a whole row with its trailing blanks, so expected texts are filled up to that
// width. A text longer than Columns would make the unsigned subtraction wrap round and the string
// constructor throw.
std::string padded(const std::string& text) { return text + std::string(Screen::Columns - text.size(), ' '); }

// Each answer is echoed behind its prompt and its Enter ends the row, so the
// prompts stand on rows 3, 6 and 9.
TEST_F(Dialogue, PromptsStandInGreenOnTheirRows) {
  answer("c:\\data\nroads.ung\n");
  // Propose_Names stops once the proposal is shown, so no key is among the answers and the prompts
  // can still be read. Get_Filenames would go on to take the key and clear them.
  Propose_Names(1);
  const Screen& screen = console::screen();
  for (int row : {1, 2, 4, 5, 7, 8}) EXPECT_EQ(screen.row_text(row), padded("")) << row;
  EXPECT_EQ(screen.row_text(3), padded("Enter the full path to the input filename: c:\\data"));
  EXPECT_EQ(screen.row_text(6), padded("Enter the input filename (and extension): roads.ung"));
  EXPECT_EQ(screen.row_text(9),
            padded("Accept default Output path and filename: \"C:\\DATA\\ROADS.VEC\" (Y/N)? "));
  for (int col = 1; col <= 10; ++col) {
    EXPECT_EQ(screen.at(col, 3).fg, console::Green);
    EXPECT_EQ(screen.at(col, 3).bg, console::Black);
  }
}

TEST_F(Dialogue, OutputModePromptsSayOutput) {
  // No d:/out/new.ung exists in the test's directory: output mode takes the name without looking
  // for a file.
  answer("d:\\out\nnew.ung\n");
  Propose_Names(-1);
  const Screen& screen = console::screen();
  EXPECT_EQ(screen.row_text(3), padded("Enter the full path to the output filename: d:\\out"));
  EXPECT_EQ(screen.row_text(6), padded("Enter the output filename (and extension): new.ung"));
  EXPECT_EQ(screen.row_text(9),
            padded("Accept default Output path and filename: \"D:\\OUT\\NEW.VEC\" (Y/N)? "));
}

// With the binary pair chosen, the welcome screen and the proposal name its
// extensions; the rest of the texts stay as they are.
TEST_F(Dialogue, BinaryPairIsProposedUnderItsExtensions) {
  State.Options.format = OutputFormat::Binary;
  answer("x\nc:\\data\n.ung\nroads.ung\n");
  Intro();
  EXPECT_EQ(console::screen().row_text(8),
            padded(" generated IDRISI vector file (.vct) and documentation file (.vdc)."));
  Propose_Names(1);
  const Screen& screen = console::screen();
  EXPECT_EQ(screen.row_text(7),
            padded("\".UNG\" has nothing before its extension to name the .vct and .vdc files."));
  EXPECT_EQ(screen.row_text(12),
            padded("Accept default Output path and filename: \"C:\\DATA\\ROADS.vct\" (Y/N)? "));
  EXPECT_EQ(State.VecOutPath, "C:\\DATA\\ROADS.vct");
  EXPECT_EQ(State.DvcOutPath, "C:\\DATA\\ROADS.vdc");
}

TEST_F(Dialogue, NameWithNothingBeforeItsExtensionIsAskedForAgain) {
  // The path stands here once, for the refused name is asked for again by itself.
  answer("c:\\data\n.ung\nroads.ung\n");
  Propose_Names(1);
  const Screen& screen = console::screen();
  EXPECT_EQ(screen.row_text(6), padded("Enter the input filename (and extension): .ung"));
  // The refusal takes the row below the answer, so the second name prompt moves to row 9 and the
  // proposal from row 9 to row 12.
  EXPECT_EQ(screen.row_text(7),
            padded("\".UNG\" has nothing before its extension to name the .VEC and .DVC files."));
  EXPECT_EQ(screen.row_text(9), padded("Enter the input filename (and extension): roads.ung"));
  EXPECT_EQ(screen.row_text(12),
            padded("Accept default Output path and filename: \"C:\\DATA\\ROADS.VEC\" (Y/N)? "));
  EXPECT_EQ(State.InPath, "C:\\DATA\\ROADS.UNG");
  EXPECT_EQ(State.Size, 5);
}

TEST_F(Dialogue, StandardInputEndingBeforeANameFails) {
  answer("c:\\data\n");
  EXPECT_EQ(testing_support::exit_status_of([] { Get_Filenames(1); }), exit_status::Failure)
      << "-1: the dialogue returned without a name";
}

// The driver's order: a refusal leads to output mode, and each refusal
// there asks again, until a proposal is accepted. The run ends with the
// names as this host gives them, which its summary shows.
TEST_F(Dialogue, InteractiveRunAsksForOutputNamesUntilAProposalIsAccepted) {
  struct Run {
    const char* answers;
    const char* VecOutPath;
  };
  const Run runs[] = {
      {"x\nc:\\data\nroads.ung\ny\nd:\\out\nnew.ung\nn\n", "c:/data/ROADS.VEC"},
      {"x\nc:\\data\nroads.ung\nn\nd:\\out\nnew.ung\nn\ne:\\x\nthird.ung\ny\n", "e:/x/THIRD.VEC"},
      {"x\nc:\\data\nroads.ung\n\nd:\\out\nnew.ung\ny\ne:\\x\nthird.ung\ny\n", "d:/out/NEW.VEC"},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.answers);
    answer(r.answers);
    const char* argv[] = {"kavlor", "--span", "1", "--unit", "m", "-v"};
    run(6, argv, streams());
    EXPECT_EQ(State.InPath, "c:/data/roads.ung");
    EXPECT_EQ(State.VecOutPath, r.VecOutPath);
    EXPECT_NE(errors().find(std::string("kavlor: c:/data/roads.ung: wrote ") + r.VecOutPath + " and "),
              std::string::npos)
        << errors();
  }
}

// An input that cannot be opened is said so when it is named, and asked for
// again; the answers given so far are kept.
TEST_F(Dialogue, InputThatCannotBeOpenedIsAskedForAgain) {
  // Unlike a name with nothing before its extension, a file that does not open has both its path
  // and its name asked for again.
  answer("c:\\data\nmissing.ung\nc:\\data\nroads.ung\ny\n");
  Propose_Names(1);
  const Screen& screen = console::screen();
  // The message takes row 1 of a fresh screen, which moves the prompts down by one: from rows 3
  // and 6 to 4 and 7.
  EXPECT_EQ(screen.row_text(1), padded("C:\\DATA\\MISSING.UNG was not opened! No such file or directory"));
  EXPECT_EQ(screen.at(1, 1).fg, console::Red);
  EXPECT_EQ(screen.row_text(4), padded("Enter the full path to the input filename: c:\\data"));
  EXPECT_EQ(screen.row_text(7), padded("Enter the input filename (and extension): roads.ung"));
  EXPECT_EQ(State.InPath, "C:\\DATA\\ROADS.UNG");
  EXPECT_EQ(State.VecOutPath, "C:\\DATA\\ROADS.VEC");
}

// Declined (an empty answer, or Esc) the dialogue ends as the failure to
// open the input does.
TEST_F(Dialogue, DecliningToNameTheInputAgainEndsTheRun) {
  // A directory under an input's name is found but cannot be read as a file, so it has a message
  // of its own.
  std::filesystem::create_directories("c:/data/dir.ung");
  struct Case {
    const char* answers;
    const char* message;
  };
  // An empty line declines at the path prompt, Esc at the name prompt after a path was given, and
  // a line of blanks counts as empty. At the first asking such lines are skipped instead.
  const Case cases[] = {
      {"c:\\data\nmissing.ung\n\n", "C:\\DATA\\MISSING.UNG was not opened! No such file or directory"},
      {"c:\\data\nmissing.ung\nc:\\data\n\x1b\n",
       "C:\\DATA\\MISSING.UNG was not opened! No such file or directory"},
      {"c:\\data\ndir.ung\n  \n", "C:\\DATA\\DIR.UNG was not opened! It is a directory, not a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    State = ConversionState{};
    answer(c.answers);
    EXPECT_EQ(testing_support::exit_status_of([] { Get_Filenames(1); }), exit_status::Failure);
    EXPECT_EQ(errors(), std::string("kavlor: ") + c.message + "\n");
  }
}

// Words keep their blanks inside double quotes, which are not part of them.
TEST_F(Dialogue, NameInDoubleQuotesIsOneWord) {
  // The closing quote ends the first word, so the rest of the line still answers the name prompt.
  answer("\"c:\\my data\" roads.ung\ny\n");
  Get_Filenames(1);
  EXPECT_EQ(State.InPath, "C:\\MY DATA\\ROADS.UNG");
  EXPECT_EQ(State.VecOutPath, "C:\\MY DATA\\ROADS.VEC");
  // The quote before "new name.ung" is not closed; the end of the line ends the word.
  answer("\"d:\\new out\"\n\"new name.ung\nn\n");
  Get_Filenames(-1);
  EXPECT_EQ(State.VecOutPath, "D:\\NEW OUT\\NEW NAME.VEC");
}

// A name with a blank typed without quotes reads as two words. Once the
// answer is refused, the words still waiting are dropped, so the next
// answers land on their own questions, and the operator is told about the
// quotes.
TEST_F(Dialogue, UnquotedNameWithABlankIsToldAboutTheQuotes) {
  struct Case {
    const char* answers;
    const char* refused;
    const char* hint;
    const char* InPath;
  };
  const Case cases[] = {
      // The path's second word answered the name's question.
      {"c:\\my data\n\"c:\\my data\"\nroads.ung\ny\n",
       "C:\\MY\\DATA was not opened! The directory C:\\MY does not exist",
       "If \"c:\\my data\" is one name, type it in double quotes.", "C:\\MY DATA\\ROADS.UNG"},
      // The name's second word waits for the next question, and is dropped.
      {"c:\\data\nmy data.gen\nc:\\data\nroads.ung\ny\n",
       "C:\\DATA\\MY was not opened! No such file or directory",
       "If \"my data.gen\" is one name, type it in double quotes.", "C:\\DATA\\ROADS.UNG"},
      // A name without an extension to replace, refused at once.
      {"c:\\data\n.ung roads.ung\nroads.ung\ny\n",
       "\".UNG\" has nothing before its extension to name the .VEC and .DVC files.",
       "If \".ung roads.ung\" is one name, type it in double quotes.", "C:\\DATA\\ROADS.UNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    State = ConversionState{};
    answer(c.answers);
    Propose_Names(1);
    const Screen& screen = console::screen();
    int refused_row = 0;
    for (int row = 1; row <= Screen::Rows && refused_row == 0; ++row)
      if (screen.row_text(row) == padded(c.refused)) refused_row = row;
    ASSERT_NE(refused_row, 0) << c.refused;
    EXPECT_EQ(screen.row_text(refused_row + 1), padded(c.hint));
    EXPECT_EQ(State.InPath, c.InPath);
    EXPECT_EQ(console::scan_word(), "y") << "the key's answer stays for the key";
  }
}

// Typed together on purpose, path and name answer both questions and no
// word is said about quotes.
TEST_F(Dialogue, PathAndNameOnOneLineAreNoRefusal) {
  answer("c:\\data roads.ung\n");
  Propose_Names(1);
  for (int row = 1; row <= Screen::Rows; ++row)
    EXPECT_EQ(console::screen().row_text(row).find("double quotes"), std::string::npos) << row;
}

// The outputs' directory is checked when it is typed: a missing one, or a
// file, is said so at once and the names are asked for again; declining
// ends the run as the failure to create the outputs would.
TEST_F(Dialogue, OutputDirectoryIsCheckedWhenTyped) {
  struct Case {
    const char* answers;
    const char* refused;
  };
  const Case cases[] = {
      {"nodir\nnew.ung\nd:\\out\nnew.ung\ny\n",
       "The directory NODIR was not found! No such file or directory"},
      {"c:\\data\nroads.ung\\new.ung\nd:\\out\nnew.ung\ny\n", "C:\\DATA\\ROADS.UNG is not a directory!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    State = ConversionState{};
    answer(c.answers);
    Get_Filenames(-1);
    EXPECT_EQ(State.VecOutPath, "D:\\OUT\\NEW.VEC");
    EXPECT_EQ(State.OutFilenameOK, 'Y');
  }
  State = ConversionState{};
  answer("nodir\nnew.ung\nd:\\out\nnew.ung\n");
  Propose_Names(-1);
  const Screen& screen = console::screen();
  EXPECT_EQ(screen.row_text(1), padded("The directory NODIR was not found! No such file or directory"));
  EXPECT_EQ(screen.at(1, 1).fg, console::Red);
  EXPECT_EQ(screen.row_text(2), padded("Type the directory and the name again, or press Esc to end."));
  EXPECT_EQ(screen.row_text(4), padded("Enter the full path to the output filename: d:\\out"));

  State = ConversionState{};
  answer("nodir\nnew.ung\n\n");
  EXPECT_EQ(testing_support::exit_status_of([] { Get_Filenames(-1); }), exit_status::Failure);
  EXPECT_EQ(errors(), "kavlor: NODIR\\NEW.VEC was not opened! No such file or directory\n");
}

// The proposal stands on one row, the cursor behind it on the same row:
// a path too long for it is shown cut in the middle, and in full below.
TEST_F(Dialogue, ProposalFitsItsRow) {
  const std::string directory = "c:/maps of the survey/rivers and their catchments";
  std::filesystem::create_directories(directory);
  dir_.write(directory + "/roads.ung", "1 1 1\r\nEND\r\n");
  answer("\"" + directory + "\"\nroads.ung\n");
  Propose_Names(1);
  const Screen& screen = console::screen();
  // The typed path takes two rows, so the proposal stands on row 10.
  EXPECT_EQ(screen.row_text(10),
            padded("Accept default Output path and filename: \"C:/MAPS OF THE ...\\ROADS.VEC\" (Y/N)? "));
  EXPECT_EQ(screen.cursor_row, 10);
  EXPECT_EQ(screen.cursor_col, 80);
  EXPECT_EQ(screen.row_text(12),
            padded("In full: C:/MAPS OF THE SURVEY/RIVERS AND THEIR CATCHMENTS\\ROADS.VEC"));
  EXPECT_EQ(screen.row_text(14),
            padded("Press B for the binary .vct and .vdc that QGIS and GDAL open instead."));
  EXPECT_EQ(State.VecOutPath, "C:/MAPS OF THE SURVEY/RIVERS AND THEIR CATCHMENTS\\ROADS.VEC");
}

// B at the proposal switches to the other format and proposes its names;
// the key after it answers the proposal.
TEST_F(Dialogue, BAtTheProposalSwitchesTheFormat) {
  struct Case {
    const char* keys;
    OutputFormat Format;
    const char* VecOutPath;
    const char* DvcOutPath;
    char OutFilenameOK;
  };
  const Case cases[] = {
      {"b\ny\n", OutputFormat::Binary, "C:\\DATA\\ROADS.vct", "C:\\DATA\\ROADS.vdc", 'Y'},
      {"B\nb\nY\n", OutputFormat::Text, "C:\\DATA\\ROADS.VEC", "C:\\DATA\\ROADS.DVC", 'Y'},
      {"b\nn\n", OutputFormat::Binary, "C:\\DATA\\ROADS.vct", "C:\\DATA\\ROADS.vdc", 'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    State = ConversionState{};
    answer(std::string("c:\\data\nroads.ung\n") + c.keys);
    Get_Filenames(1);
    EXPECT_EQ(State.Options.format, c.Format);
    EXPECT_EQ(State.InPath, "C:\\DATA\\ROADS.UNG");
    EXPECT_EQ(State.VecOutPath, c.VecOutPath);
    EXPECT_EQ(State.DvcOutPath, c.DvcOutPath);
    EXPECT_EQ(State.OutFilenameOK, c.OutFilenameOK);
  }
}

}  // namespace
