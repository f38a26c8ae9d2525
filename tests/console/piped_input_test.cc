// The console without a terminal: keys, words and numbers from a pipe,
// nothing drawn, failures on standard error, and the status-line records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "console/console.h"
#include "failure/run_end.h"
#include "support/ending.h"

namespace console {
namespace {

class PipedConsole : public ::testing::Test {
 protected:
  void start(const std::string& input) {
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    in_ = in[0];
    ASSERT_EQ(::pipe(out_), 0);
    ASSERT_EQ(::pipe(err_), 0);
    open({in_, out_[1], err_[1]});
  }

  // Closes the console and collects what it wrote.
  void finish() {
    close();
    ::close(out_[1]);
    ::close(err_[1]);
    out_[1] = err_[1] = -1;
    out_text_ = drain(out_[0]);
    err_text_ = drain(err_[0]);
  }

  void TearDown() override {
    if (out_[1] >= 0) finish();
    for (int* fd : {&in_, &out_[0], &err_[0]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  static std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  int in_ = -1;
  int out_[2] = {-1, -1};
  int err_[2] = {-1, -1};
  std::string out_text_;
  std::string err_text_;
};

TEST_F(PipedConsole, AKeyIsTheFirstCharacterOfTheNextWholeLine) {
  start("  x rest\n\n \t Y\r\nlast");
  EXPECT_FALSE(drawing());
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(getch(), KeyEnter);
  EXPECT_EQ(getch(), 'Y');
  EXPECT_EQ(getch(), 'l');  // a last line without its line end still counts
  EXPECT_EQ(testing_support::exit_status_of([] { getch(); }), exit_status::Failure);
}

TEST_F(PipedConsole, WordsBeyondThoseAskedForAnswerTheNextWordNotAKey) {
  start("\n   \nc:\\data  roads.ung extra\nk\n\tnext\n");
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

TEST_F(PipedConsole, ANumberSkipsEmptyLinesAndPassesOverTheRestOfItsLine) {
  start("\n\n  12 m\nabc 5\n-2.5e3\nword after\n");
  double number = 0;
  EXPECT_TRUE(scan_number(number));
  EXPECT_EQ(number, 12);
  EXPECT_FALSE(scan_number(number));  // "abc 5": refused, the whole line passed over
  EXPECT_EQ(number, 12);
  EXPECT_TRUE(scan_number(number));
  EXPECT_EQ(number, -2500);
  EXPECT_EQ(scan_word(), "word");
}

TEST_F(PipedConsole, PendingWordsAnswerANumberBeforeNewLines) {
  start("a 7 tail\n8\n");
  double number = 0;
  EXPECT_EQ(scan_word(), "a");
  EXPECT_TRUE(scan_number(number));
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(scan_number(number));  // "tail" went with the rest of its line
  EXPECT_EQ(number, 8);
}

TEST_F(PipedConsole, InputEndingWhereSomethingIsNeededFailsWithAPlainMessage) {
  struct Case {
    const char* wanted;
    const char* input;
    void (*read)();
  } cases[] = {
      {"a key", "", [] { getch(); }},
      {"a word", " \n\n", [] { scan_word(); }},
      {"a number", "\t\n",
       [] {
         double ignored = 0;
         scan_number(ignored);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    start(c.input);
    EXPECT_EQ(testing_support::exit_status_of(c.read), exit_status::Failure);
    std::string message = std::string("Standard input ended where ") + c.wanted + " was expected";
    EXPECT_EQ(screen().row_text(3).substr(0, message.size()), message);
    EXPECT_EQ(screen().at(1, 3).fg, Red);
    finish();
    EXPECT_EQ(err_text_, message + "\n");
    EXPECT_EQ(out_text_, "");  // nothing drawn, not an escape code
    TearDown();
  }
}

TEST_F(PipedConsole, NothingIsDrawnAndNothingWaits) {
  start("");
  auto started = std::chrono::steady_clock::now();
  textcolor(Red);
  cprintf("\aText %d\r\n", 1);
  delay(2000);
  pause();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  error_message("C:\\DATA\\R\x1b[2JOADS.UNG was not opened!");
  finish();
  EXPECT_EQ(out_text_, "");
  EXPECT_EQ(err_text_, "C:\\DATA\\R?[2JOADS.UNG was not opened!\n");
}

TEST_F(PipedConsole, StatusTextsLandAsIfWrittenInTurn) {
  start("");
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

TEST_F(PipedConsole, StatusTextsInMoreColumnsAndOtherFormatsAreKept) {
  start("");
  status_text(1, Cyan, "%llu%%", 7);
  status_text(10, Cyan, "%5lu|", 42);
  status_text(20, Cyan, "%s %x|", 3);  // not an integer conversion: shown as written
  status_text(10, Cyan, "%u|", 43);
  std::string expected = "7%" + std::string(7, ' ') + "43|" + std::string(7, ' ') + "%s %x|";
  EXPECT_EQ(screen().row_text(1).substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace console
