// The console at a terminal, on a pseudo-terminal: raw mode and its
// restoring, keys as typed, the line input's echo and corrections, and what
// is drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "failure/run_end.h"
#include "support/ending.h"

namespace console {
namespace {

// The characters a terminal shows after `bytes`, for the few sequences the
// console sends (cursor moves, colours, cursor shown or hidden, erase).
std::vector<std::string> replay(const std::string& bytes) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  int col = 1, row = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char ch = bytes[i];
    if (ch == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = bytes.find_first_of("HJmlh", i + 2);
      std::string params = bytes.substr(i + 2, end - i - 2);
      if (bytes[end] == 'H') {
        row = params.empty() ? 1 : std::stoi(params);
        col = params.empty() ? 1 : std::stoi(params.substr(params.find(';') + 1));
      } else if (bytes[end] == 'J') {
        rows.assign(25, std::string(80, ' '));
      }
      i = end;
    } else if (ch == '\r') {
      col = 1;
    } else if (ch == '\n') {
      ++row;
    } else if (ch != '\a' && row <= 25 && col <= 80) {
      rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)] = ch;
      ++col;
    }
  }
  return rows;
}

class TerminalConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::pipe(err_), 0);
    ::fcntl(err_[0], F_SETFL, O_NONBLOCK);
    // A terminal that can show the screens, in colour.
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("NO_COLOR");
    // Everything the console draws is taken off the pseudo-terminal at once,
    // so a frame never waits for a full buffer.
    drain_ = std::thread([this] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> lock(mutex_);
        drawn_.append(buffer, static_cast<std::size_t>(n));
      }
    });
    open({slave_, slave_, err_[1]});
  }

  void TearDown() override {
    finish();
    ::close(master_);
    ::close(err_[0]);
    ::close(err_[1]);
  }

  // Closes the console and the terminal; afterwards drawn() is complete.
  void finish() {
    if (slave_ < 0) return;
    close();
    ::close(slave_);
    slave_ = -1;
    drain_.join();
  }

  void type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  std::string drawn() {
    std::lock_guard<std::mutex> lock(mutex_);
    return drawn_;
  }

  bool wait_until_drawn(const std::string& text) {
    for (int tries = 0; tries < 200; ++tries) {
      if (drawn().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string errors() {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(err_[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

  termios modes() {
    termios now{};
    ::tcgetattr(master_, &now);
    return now;
  }

  int master_ = -1;
  int slave_ = -1;
  int err_[2] = {-1, -1};
  std::thread drain_;
  std::mutex mutex_;
  std::string drawn_;
};

TEST_F(TerminalConsole, RawModeForTheRunThenEverythingRestored) {
  EXPECT_TRUE(drawing());
  termios raw = modes();
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);
  EXPECT_EQ(raw.c_lflag & ECHO, 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);            // Ctrl-C still interrupts
  EXPECT_NE(raw.c_cc[VSUSP], _POSIX_VDISABLE);  // Ctrl-Z stops, the terminal restored first
  textcolor(Red);
  cprintf("Hello");
  finish();
  termios restored = modes();
  EXPECT_NE(restored.c_lflag & ICANON, 0u);
  EXPECT_NE(restored.c_lflag & ECHO, 0u);
  EXPECT_EQ(restored.c_cc[VSUSP], raw.c_cc[VSUSP]);
  std::string out = drawn();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << out;  // a cleared terminal to start
  EXPECT_NE(out.find("\x1b[31mHello"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\x1b[0m\x1b[?25h")) << out;  // default colours, cursor shown
}

TEST_F(TerminalConsole, KeysAreReadOneByOneAndEscapeSequencesWhole) {
  type("a\r\n\x1b[A\x1b[15~\x1bOP\xc3\xa9q");
  EXPECT_EQ(getch(), 'a');
  EXPECT_EQ(getch(), KeyEnter);
  EXPECT_EQ(getch(), KeyEnter);
  EXPECT_GE(getch(), KeySpecial);  // an arrow
  EXPECT_GE(getch(), KeySpecial);  // F5
  EXPECT_GE(getch(), KeySpecial);  // F1
  EXPECT_EQ(getch(), 0xc3);        // one UTF-8 character, one key
  EXPECT_EQ(getch(), 'q');
  type("\x1b");
  EXPECT_EQ(getch(), 0x1b);  // Escape alone
}

TEST_F(TerminalConsole, TypedLineIsEchoedAndCorrectedAndLeftOverWordsWait) {
  textcolor(Green);
  cprintf("Path: ");
  // Backspace comes as DEL or as Ctrl-H; Ctrl-D inside a line does nothing.
  type(
      "c:\\dex\x7f\x08"
      "ata\x04  roads.ung\r");
  EXPECT_EQ(scan_word(), "c:\\data");
  const Screen& s = screen();
  EXPECT_EQ(s.row_text(1).substr(0, 25), "Path: c:\\data  roads.ung ");
  EXPECT_EQ(s.at(7, 1).fg, Green);
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(s.cursor_row, 2);
  // The second word was typed already; the key is read from the keyboard.
  EXPECT_EQ(scan_word(), "roads.ung");
  type("y");
  EXPECT_EQ(getch(), 'y');
  finish();
  EXPECT_EQ(replay(drawn())[0].substr(0, 25), "Path: c:\\data  roads.ung ");
}

// Typed text beyond ASCII: the echo shows each UTF-8 character as typed,
// Backspace takes the whole character, and bytes that make no whole
// character are dropped.
TEST_F(TerminalConsole, TypedUtf8CharactersAreEchoedAndCorrectedWhole) {
  struct Case {
    const char* typed;
    const char* word;
  } cases[] = {
      {"data/\xc3\xa9\xc3\xa9\x7f\r", "data/\xc3\xa9"},
      {"\xe2\x82\xac\xd0\x96\x7f\x7f\xc3\xa9\r", "\xc3\xa9"},
      {"a\xc3x\xa9"
       "b\r",
       "axb"},
      {"\xe4\xb8\xad!\r", "\xe4\xb8\xad!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    open({slave_, slave_, err_[1]});
    std::size_t mark = drawn().size();
    type(c.typed);
    EXPECT_EQ(scan_word(), c.word);
    delay(1);
    std::string echoed = drawn().substr(mark);
    // What stands on the screen, cell by cell: the word, a character that
    // takes two columns as '?'.
    std::string word = c.word;
    std::string shown;
    for (int col = 1; col <= Screen::Columns; ++col) {
      const Cell& cell = screen().at(col, 1);
      shown += cell.ch;
      for (char byte : cell.more)
        if (byte != '\0') shown += byte;
    }
    EXPECT_EQ(shown.substr(0, shown.find(' ')), word == "\xe4\xb8\xad!" ? "?!" : word);
    // Beyond ASCII nothing but whole characters reaches the terminal.
    for (const std::string whole : {"\xc3\xa9", "\xd0\x96", "\xe2\x82\xac"})
      for (std::size_t at; (at = echoed.find(whole)) != std::string::npos;) echoed.erase(at, whole.size());
    EXPECT_TRUE(std::all_of(echoed.begin(), echoed.end(), [](char ch) {
      return static_cast<unsigned char>(ch) < 0x80;
    })) << echoed;
  }
}

TEST_F(TerminalConsole, AnswerLineTakesCorrectionsToo) {
  type(
      "\r1x\x7f"
      "2.5e3 ft\r");
  EXPECT_EQ(scan_line(true, "the span"), "12.5e3 ft");
  EXPECT_EQ(screen().row_text(2).substr(0, 11), "12.5e3 ft  ");
}

TEST_F(TerminalConsole, CtrlDOnAnEmptyLineEndsTheInputAndTheFailureWaitsForAKey) {
  type("ab\x7f\x7f\x04");
  type("k");  // for the pause after the message
  EXPECT_EQ(testing_support::exit_status_of([] { scan_word(); }), exit_status::Failure);
  const Screen& s = screen();
  const std::string message = "Standard input ended where a word was expected";
  EXPECT_EQ(s.row_text(3).substr(0, message.size()), message);
  EXPECT_EQ(s.row_text(5).substr(0, 31), "Press any key to continue . . .");
  EXPECT_EQ(errors(), "");  // kept back while the screen is drawn
  finish();
  EXPECT_EQ(errors(), "kavlor: " + message + "\n");
  // The messages come below what the failure left on the screen.
  std::string out = drawn();
  std::size_t prompt = out.rfind("Press any key");
  ASSERT_NE(prompt, std::string::npos);
  EXPECT_NE(out.find("\x1b[6;1H", prompt), std::string::npos) << out.substr(prompt);
}

TEST_F(TerminalConsole, StatusRecordsAreDrawnAtMostAboutThirtyTimesASecond) {
  window(1, 1, 80, 1);
  textbackground(LightGray);
  clrscr();
  std::size_t frames_before = 0;
  for (std::size_t at = drawn().find("\x1b[?25l"); at != std::string::npos;
       at = drawn().find("\x1b[?25l", at + 1))
    ++frames_before;
  auto started = std::chrono::steady_clock::now();
  constexpr std::uint64_t Records = 3'000'000;
  for (std::uint64_t n = 1; n <= Records; ++n) status_text(25, Red, "Reading Point %d: ", n);
  auto elapsed = std::chrono::steady_clock::now() - started;
  std::string status_row = screen().row_text(1);
  finish();
  std::string out = drawn();
  std::size_t frames = 0;
  for (std::size_t at = out.find("\x1b[?25l"); at != std::string::npos; at = out.find("\x1b[?25l", at + 1))
    ++frames;
  frames -= frames_before;
  auto allowed =
      static_cast<std::size_t>(elapsed / std::chrono::milliseconds(33)) + 2;  // and the one at close
  EXPECT_LE(frames, allowed);
  EXPECT_EQ(status_row.substr(24, 23), "Reading Point 3000000: ");
  EXPECT_EQ(replay(out)[0], status_row);  // the last state is always drawn
}

TEST_F(TerminalConsole, FinalStatusCountsAreDrawnBeforeTheStatusLineEnds) {
  window(1, 1, 80, 1);
  textbackground(LightGray);
  clrscr();
  // Fewer records than the throttle lets by between two frames.
  for (std::uint64_t n = 1; n <= 100; ++n) status_text(25, Red, "Reading Point %d: ", n);
  textmode(2);
  clrscr();
  finish();
  EXPECT_NE(drawn().find("Reading Point 100: "), std::string::npos);
}

// A resize, or a continue after a stop (the shell having put its own modes
// on the terminal meanwhile), has the whole screen drawn again, also while
// the console waits for a key; a continue takes raw mode again.
TEST_F(TerminalConsole, AResizeOrAContinueDrawsTheWholeScreenAgain) {
  for (int signal_number : {SIGWINCH, SIGCONT}) {
    SCOPED_TRACE(signal_number == SIGWINCH ? "resize" : "continue");
    textcolor(Red);
    gotoxy(3, 2);
    cprintf("Hello");
    delay(1);
    std::size_t mark = drawn().size();
    if (signal_number == SIGCONT) {
      termios cooked = modes();
      cooked.c_lflag |= ICANON | ECHO;
      ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &cooked), 0);
    }
    std::thread typist([&] {
      // Likely while getch() waits; the redraw must come all the same.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::raise(signal_number);
      int tries = 0;
      for (; tries < 500 && drawn().find("\x1b[2J", mark) == std::string::npos; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Without the redraw the terminal may not be raw either: a line end
      // then lets the key through, and the checks below fail.
      type(tries < 500 ? "k" : "k\r");
    });
    EXPECT_EQ(getch(), 'k');
    typist.join();
    std::string again = drawn().substr(mark);
    std::size_t erased = again.find("\x1b[2J");
    ASSERT_NE(erased, std::string::npos) << again;
    EXPECT_EQ(replay(again.substr(erased))[1].substr(0, 8), "  Hello ");
    EXPECT_NE(again.find("\x1b[31mHello", erased), std::string::npos) << again;
    EXPECT_EQ(modes().c_lflag & ICANON, 0u);
  }
}

TEST_F(TerminalConsole, AFailureOnTheScreenIsNotWrittenAgainOnTheSameTerminal) {
  open({slave_, slave_, slave_});
  failure_message("IN.UNG was not opened! No such file or directory");
  error_message("IN.UNG: 3D input: Z values dropped");
  finish();
  std::string out = drawn();
  EXPECT_EQ(out.find("was not opened"), std::string::npos) << out;
  // A notice that the screen does not show is written all the same.
  EXPECT_NE(out.find("kavlor: IN.UNG: 3D input: Z values dropped"), std::string::npos) << out;
}

TEST_F(TerminalConsole, WithoutColourTheScreenKeepsItsTextAndLayout) {
  ::setenv("NO_COLOR", "", 1);
  open({slave_, slave_, err_[1]});
  textcolor(Red);
  textbackground(Cyan);
  gotoxy(3, 2);
  cprintf("Hello");
  textcolor(Green);
  cprintf("!");
  finish();
  std::string out = drawn();
  EXPECT_EQ(replay(out)[1].substr(0, 8), "  Hello!");
  // The only rendition sent is the reset to the terminal's own colours.
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && out[end] == 'm') {
      EXPECT_EQ(out.substr(at, end - at + 1), "\x1b[0m");
    }
  }
}

TEST_F(TerminalConsole, SignalRestoreResetsTheModesAndTheScreen) {
  restore_terminal_from_signal();
  EXPECT_NE(modes().c_lflag & ICANON, 0u);
  EXPECT_TRUE(wait_until_drawn("\x1b[0m\x1b[?25h\x1b[25;1H")) << drawn();
}

// Standard input, standard output and TERM decide: the screen is drawn only
// for a person at a terminal that can show it, and the questions go to
// standard error when the answers come from a terminal but nothing is drawn.
TEST(ConsoleMode, AScreenOnlyWhenAPersonIsThere) {
  struct Case {
    const char* name;
    bool in_terminal;
    bool out_terminal;
    const char* term;  // nullptr: unset
    bool draws;
    bool asks;
  } cases[] = {
      {"both terminals", true, true, "xterm-256color", true, false},
      {"answers piped in", false, true, "xterm", false, false},
      {"output redirected", true, false, "xterm", false, true},
      {"TERM unset", true, true, nullptr, false, true},
      {"TERM dumb", true, true, "dumb", false, true},
      {"TERM empty", true, true, "", false, true},
      {"no terminal", false, false, "xterm", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    if (c.term != nullptr)
      ::setenv("TERM", c.term, 1);
    else
      ::unsetenv("TERM");
    if (c.in_terminal) {
      ASSERT_EQ(::write(master, "answer\r", 7), 7);
    } else {
      ASSERT_EQ(::write(in[1], "answer\n", 7), 7);
    }
    open({c.in_terminal ? slave : in[0], c.out_terminal ? slave : out[1], err[1]});
    EXPECT_EQ(drawing(), c.draws);
    termios modes{};
    ::tcgetattr(slave, &modes);
    EXPECT_EQ((modes.c_lflag & ICANON) == 0, c.draws) << "raw mode only for the screen";
    cprintf("\r\n\r\nWelcome\r\n\r\n\r\n\r\nEnter the \x1b[2Jpath: ");
    EXPECT_EQ(scan_word(), "answer");
    close();
    auto drain = [](int fd) {
      std::string text;
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
      return text;
    };
    std::string terminal = drain(master);
    std::string piped_out = drain(out[0]);
    std::string piped_err = drain(err[0]);
    // Undrawn, a terminal shows at most its own echo of the typing.
    EXPECT_EQ(terminal.find('\x1b') != std::string::npos, c.draws) << terminal;
    EXPECT_EQ(piped_out, "");
    // The question as plain text: no blank lines before it, one at most
    // inside it, no control characters.
    EXPECT_EQ(piped_err, c.asks ? "Welcome\n\nEnter the ?[2Jpath: " : "");
    for (int fd : {master, slave, in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
  }
}

}  // namespace
}  // namespace console
