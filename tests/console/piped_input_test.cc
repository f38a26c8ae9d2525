// The console without a terminal: keys, words and numbers from a pipe,
// nothing drawn, failures on standard error, and the status-line records.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "console/console.h"
#include "failure/run_end.h"
#include "support/ending.h"
#include "support/headless.h"

namespace console {
namespace {

using PipedConsole = testing_support::HeadlessConsole;

TEST_F(PipedConsole, AKeyIsTheFirstCharacterOfTheNextWholeLine) {
  answer("  x rest\n\n \t Y\r\nlast");
  EXPECT_FALSE(drawing());
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(getch(), KeyEnter);
  EXPECT_EQ(getch(), 'Y');
  EXPECT_EQ(getch(), 'l');  // a last line without its line end still counts
  EXPECT_EQ(testing_support::exit_status_of([] { getch(); }), exit_status::Failure);
}

TEST_F(PipedConsole, WordsBeyondThoseAskedForAnswerTheNextWordNotAKey) {
  answer("\n   \nc:\\data  roads.ung extra\nk\n\tnext\n");
  cprintf("Path: ");
  EXPECT_EQ(scan_word(), "c:\\data");
  EXPECT_EQ(scan_word(), "roads.ung");
  EXPECT_EQ(getch(), 'k');
  EXPECT_EQ(scan_word(), "extra");
  EXPECT_EQ(scan_word(), "next");
  // Each line read is echoed at the cursor, and its end leaves the cursor at
  // the start of the next row, as typing at a terminal would.
  const Screen& s = screen();
  EXPECT_EQ(s.row_text(1).substr(0, 10), "Path:     ");
  EXPECT_EQ(s.row_text(3).substr(0, 25), "c:\\data  roads.ung extra ");
  EXPECT_EQ(s.row_text(4).substr(0, 6), " next ");  // a tab shows as a blank
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(s.cursor_row, 5);
}

TEST_F(PipedConsole, AnAnswerLineSkipsEmptyLinesWhereAskedAndTakesTheWholeLine) {
  answer("\n\n  12 m\n\nword after\n");
  EXPECT_EQ(scan_line(true, "the span"), "  12 m");
  EXPECT_EQ(scan_line(false, "the unit"), "");
  EXPECT_EQ(scan_word(), "word");
}

TEST_F(PipedConsole, PendingWordsAnswerALineBeforeNewLines) {
  answer("a 7 tail\n8\n");
  EXPECT_EQ(scan_word(), "a");
  EXPECT_EQ(scan_line(true, "the span"), " 7 tail");
  EXPECT_EQ(scan_line(true, "the span"), "8");
}

TEST_F(PipedConsole, InputEndingWhereSomethingIsNeededFailsWithAPlainMessage) {
  struct Case {
    const char* wanted;
    const char* input;
    void (*read)();
  } cases[] = {
      {"a key", "", [] { getch(); }},
      {"a word", " \n\n", [] { scan_word(); }},
      {"the span", "\t\n", [] { scan_line(true, "the span"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    answer(c.input);
    EXPECT_EQ(testing_support::exit_status_of(c.read), exit_status::Failure);
    std::string message = std::string("Standard input ended where ") + c.wanted + " was expected";
    EXPECT_EQ(screen().row_text(3).substr(0, message.size()), message);
    EXPECT_EQ(screen().at(1, 3).fg, Red);
    close();
    EXPECT_EQ(errors(), "kavlor: " + message + "\n");
    EXPECT_EQ(output(), "");  // nothing drawn, not an escape code
  }
}

TEST_F(PipedConsole, NothingIsDrawnAndNothingWaits) {
  answer("");
  auto started = std::chrono::steady_clock::now();
  textcolor(Red);
  cprintf("\aText %d\r\n", 1);
  delay(2000);
  pause();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  error_message("C:\\DATA\\R\x1b[2JOADS.UNG was not opened!");
  close();
  EXPECT_EQ(output(), "");
  EXPECT_EQ(errors(), "kavlor: C:\\DATA\\R?[2JOADS.UNG was not opened!\n");
}

// Every control character of a message becomes '?': C0, DEL and C1, the
// last both encoded (U+0080 to U+009F) and as lone bytes; letters pass in
// UTF-8 and in an 8-bit set alike, continuation bytes 0x80 to 0x9F of a
// whole character too.
TEST_F(PipedConsole, MessagesShowNoControlCharacter) {
  struct Case {
    const char* message;
    const char* written;
  } cases[] = {
      {"R\x1b[2J\x7f.UNG", "R?[2J?.UNG"},
      {"a\xc2\x9b"
       "1m \xc2\x85 \xc2\x80\xc2\x9f",
       "a?1m ? ??"},
      {"a\x9b"
       "1m \x85 \x80\x9f",
       "a?1m ? ??"},
      {"caf\xc3\xa9 \xc5\x82\xc5\x9b \xe2\x82\xac \xc2\xa0",
       "caf\xc3\xa9 \xc5\x82\xc5\x9b \xe2\x82\xac \xc2\xa0"},
      {"caf\xe9 \xc2 \xff\xa0", "caf\xe9 \xc2 \xff\xa0"},
      {"\xe2\x9b"
       "A \xe2\x82\x9b",
       "\xe2?A \xe2\x82\x9b"},
  };
  answer("");
  std::string expected;
  for (const Case& c : cases) {
    error_message(c.message);
    ((expected += "kavlor: ") += c.written) += '\n';
  }
  close();
  EXPECT_EQ(errors(), expected);
}

// Messages on standard error name the program, unless they name a place in
// a file the way compilers do; each is written once.
TEST_F(PipedConsole, MessagesNameTheProgramUnlessTheyNameAPlace) {
  struct Case {
    const char* message;
    const char* written;
  } cases[] = {
      {"IN.UNG:3: expected the X of point 2", "IN.UNG:3: expected the X of point 2"},
      {"C:\\DATA\\ROADS.UNG:12: expected END", "C:\\DATA\\ROADS.UNG:12: expected END"},
      {"IN.UNG: 3D input: Z values dropped", "kavlor: IN.UNG: 3D input: Z values dropped"},
      {"Standard input ended where a key was expected",
       "kavlor: Standard input ended where a key was expected"},
      {"A:12 B: no line number", "kavlor: A:12 B: no line number"},
      {":3: no file name", "kavlor: :3: no file name"},
      {"kavlor: already named", "kavlor: already named"},
  };
  answer("");
  std::string expected;
  for (const Case& c : cases) {
    error_message(c.message);
    (expected += c.written) += '\n';
  }
  failure_message("OUT.VEC was not opened! Permission denied");
  expected += "kavlor: OUT.VEC was not opened! Permission denied\n";
  close();
  EXPECT_EQ(errors(), expected);
}

TEST_F(PipedConsole, StatusTextsLandAsIfWrittenInTurn) {
  answer("");
  window(1, 1, 80, 1);
  textbackground(LightGray);
  clrscr();
  for (std::uint64_t n = 1; n <= 12345; ++n) {
    status_text(25, Red, "Reading Point %d: ", n);
    status_text(45, LightGreen, "Writing Point %d:\r", n);
  }
  const Screen& s = screen();
  // The writing text came last: it covers the blank behind the reading text.
  EXPECT_EQ(s.row_text(1).substr(24, 41), "Reading Point 12345:Writing Point 12345: ");
  EXPECT_EQ(s.at(25, 1).fg, Red);
  EXPECT_EQ(s.at(45, 1).fg, LightGreen);
  EXPECT_EQ(s.cursor_col, 1);
}

// Counts that fit keep the columns 25 and 45; a reading text that reaches
// into column 45 has the writing text follow it after a blank.
TEST_F(PipedConsole, StatusTextsOfLongCountsKeepABlankBetweenThem) {
  struct Case {
    const char* reading;
    const char* writing;
    std::uint64_t count;
    const char* row;  // from column 25
  };
  const Case cases[] = {
      {"Reading Line %llu: ", "Writing Line %llu: ", 108416, "Reading Line 108416:Writing Line 108416: "},
      {"Reading Line %llu: ", "Writing Line %llu: ", 1055488, "Reading Line 1055488: Writing Line 1055488: "},
      {"Reading Line %llu: ", "Writing Line %llu: ", 123456789012,
       "Reading Line 123456789012: Writing Line "
       "123456789012: "},
      {"Reading Point %d: ", "Writing Point %d:\r", 99999, "Reading Point 99999:Writing Point 99999: "},
      {"Reading Point %d: ", "Writing Point %d:\r", 123456, "Reading Point 123456: Writing Point 123456: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    answer("");
    window(1, 1, 80, 1);
    clrscr();
    for (std::uint64_t n = c.count - 2; n <= c.count; ++n) {
      status_text(25, Red, c.reading, n);
      status_text(45, LightGreen, c.writing, n);
    }
    std::string expected = c.row;
    EXPECT_EQ(screen().row_text(1).substr(24, expected.size()), expected);
    EXPECT_EQ(screen().row_text(1).find_first_not_of(' ', 24 + expected.size()), std::string::npos);
  }
}

TEST_F(PipedConsole, StatusTextsInMoreColumnsAndOtherFormatsAreKept) {
  answer("");
  status_text(1, Cyan, "%llu%%", 7);
  status_text(10, Cyan, "%5lu|", 42);
  status_text(20, Cyan, "%s %x|", 3);  // not an integer conversion: shown as written
  status_text(10, Cyan, "%u|", 43);
  std::string expected = "7%" + std::string(7, ' ') + "43|" + std::string(7, ' ') + "%s %x|";
  EXPECT_EQ(screen().row_text(1).substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace console
