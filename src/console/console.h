// The text console the program draws on: one per process. The operations
// change the screen model (screen.h). For a person at a terminal (standard
// input and standard output both a terminal that can show the screens) a
// renderer draws the model, and the keyboard and typed lines come from the
// terminal in raw mode. Otherwise nothing is drawn and keys, words and
// numbers come from standard input line by line; when that is a terminal,
// the questions go to standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

struct Streams {
  int in = 0;
  int out = 1;
  int err = 2;
};

// Start of the run: decides whether the screen is drawn and, if so, puts
// the terminal in raw mode. No screen when TERM is unset or "dumb", nor on a
// terminal smaller than 80 x 24 (said in one line on standard error);
// NO_COLOR set: the screens without colour. The model starts blank in the
// start-up colours. A run that asks nothing passes `terminal` false: the
// terminal is then neither drawn on nor read, and its modes stay as they
// are, so that such a run goes on in a background job too.
void open(const Streams& streams = {}, bool terminal = true);
// End of the run: draws the last frame, restores the terminal (modes,
// colours, cursor) and writes the error messages kept back while drawing.
// After a failure (or with messages kept back) the cursor first goes below
// the last row in use, so that nothing covers the screen the failure left.
void close();
// A run refused at its command line, before open(): the messages go to
// `streams`, and nothing is drawn or changed at the terminal.
void use_streams(const Streams& streams);
// From a signal handler: restores the terminal with async-signal-safe calls.
void restore_terminal_from_signal() noexcept;

// True when the screen is drawn.
bool drawing();
// True when standard input is a terminal: the answers are typed by a person
// who sees the questions and can correct them. Otherwise they come from a
// script, which must give each on a line of its own.
bool answers_typed();
// The screen model as the next frame would draw it, for tests.
const Screen& screen();

void clrscr();
void textcolor(int color);
void textbackground(int color);
void cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void gotoxy(int col, int row);
// The cursor's column and row within the window, as gotoxy() takes them.
int wherex();
int wherey();
void window(int left_col, int top_row, int right_col, int bottom_row);
void textmode(int mode);

// The status-line texts of the readers, updated once per record (or once
// per run of records, the count telling how many have passed): the model
// takes the latest text per column when a frame is due or before any other
// console operation, so a record costs no formatting. Equivalent to
// textcolor(color); gotoxy(column, 1); cprintf(format, count), where the
// format holds one integer conversion (%d, %u, %llu, ...) for the count; it
// must stay valid until the next console operation (a string literal). At a
// terminal a frame is drawn now and then, about 30 a second at most.
void status_text(int column, int color, const char* format, std::uint64_t count);

// Key codes beyond the 8-bit range, for keys sent as escape sequences.
inline constexpr int KeyEnter = '\r';
inline constexpr int KeySpecial = 0x100;  // arrows, function keys and the like

// One key, not echoed, no Enter needed; the screen is drawn first. A UTF-8
// character is one key, its lead byte. Without a terminal: the next whole
// line of standard input, its first character that is not a blank or tab
// (Enter for a blank line). Standard input at its end ends the run.
int getch();

// scanf("%s"): the next blank-delimited word, line ends skipped; a word
// opened by a double quote runs to the closing one (or the end of its
// line), blanks and all, without the quotes. Words typed beyond those asked
// for stay pending for the next word or number read.
// Lines are echoed into the model at the cursor (typed ones key by key,
// Backspace correcting, Ctrl-D on an empty line ending the input; lines from
// a pipe whole), Enter leaving the cursor at the start of the next row.
// Standard input at its end ends the run.
std::string scan_word();

// The text still waiting on the line the last word came from, blanks
// before it passed over: what the next word read takes without waiting.
// Empty when the line is used up.
std::string pending_words();
// The same, taken off the line: after a refused answer the words typed
// behind it answer nothing.
std::string drop_pending_words();

// scan_word() for a question that may be declined: when no word is pending,
// an empty line (Enter alone, or Esc at the terminal) returns false.
bool scan_word_or_nothing(std::string& word);

// The next answer as a whole line, for the answers a script gives:
// `skip_blank` passes over blank lines first. Text left on the line by a
// word read before is that line. Echoed as scan_word() echoes. Standard
// input at its end ends the run, `wanted` naming what was expected there.
std::string scan_line(bool skip_blank, const char* wanted);

// Lines of standard input longer than this end the run (a file of zeros
// given as the answers, say), instead of growing without end.
inline constexpr std::size_t MaxAnswerLine = 4096;

// Sleeps, after drawing the screen; skipped when nothing is drawn.
void delay(int milliseconds);
// The pause after a failure message: "Press any key to continue . . ." and
// one key. Skipped unless the screen is drawn: no script is asked to press
// one. The end of the input only ends the pause.
void pause();

// A message for standard error: "kavlor: " before it unless it begins with
// FILE:LINE: (or with "kavlor: " already), control characters shown as '?'.
// Written at once without a screen, kept back until close() while the
// screen is drawn.
void error_message(std::string_view text);
// The message of a failure that the screen has just shown: written as
// error_message() does, unless standard error is the terminal the screen is
// drawn on, where it stands already.
void failure_message(std::string_view text);
// Writes all of `text` to `fd`, retrying short writes; false when a write
// failed, which most callers ignore (a terminal or pipe that has gone away).
// The usage line goes out this way, outside window and colours.
bool write_all(int fd, std::string_view text);

// Only a to z are changed, whatever the locale.
inline int toupper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }
inline int tolower(int key) { return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key; }

}  // namespace console
