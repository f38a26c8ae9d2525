// The terminal as the console's keyboard: raw mode for the whole run (keys
// one at a time, unechoed, signals kept), the restoring of the saved modes on
// every way out, stops and resizes, and keys decoded from the bytes the
// terminal sends; and what the console asks of the terminal besides: its
// size, and whether two streams show on the same one. The host's side of
// it is the console's own: posix_terminal.cc on a POSIX host.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace console::terminal {

// The window's size in columns and rows; false when the terminal does not
// tell it.
bool window_size(int fd, int& columns, int& rows);
// Whether the terminal is known to take the screens' escape sequences.
bool takes_escape_sequences();
// Whether two descriptors are the same terminal device.
bool same_terminal(int a, int b);
// Writes all of `text` (a frame, a message) to `fd`; false on a failure.
bool write_all(int fd, std::string_view text);
// Whether the host draws the frames on `fd` by its own calls, where it has
// better ones than escape sequences; else they are sent as escape sequences.
bool draws_cells(int fd);
// Draws the rows of `next` that differ from `last`, and its cursor.
void draw_cells(int fd, const Screen& last, const Screen& next, bool colours);
// Reads what `fd` (standard input) has, at most `size` bytes: their count,
// 0 at its end, -1 on a failure.
long read_some(int fd, char* buffer, std::size_t size);
// Writes `bytes` to `fd` from a signal handler, in one attempt.
void write_from_signal(int fd, std::string_view bytes) noexcept;

// Puts the terminal on `fd` in raw mode, keeping its modes for restore();
// false when they cannot be read or set (the fd is then left alone). While
// raw mode lasts, a stop (SIGTSTP: Ctrl-Z, job control, kill) first restores
// the terminal, and on SIGCONT raw mode is taken again; after a continue and
// on a resize (SIGWINCH) the whole screen is to be drawn again. A SIGTSTP
// that was ignored at start stays ignored.
bool enter_raw_mode(int fd);
// Puts the saved modes back, discarding keys typed but not read, and gives
// the stop, continue and resize signals back to what they were.
void restore();
// The same from a signal handler: async-signal-safe calls only.
void restore_from_signal() noexcept;

// Whether the terminal is away: the process was continued in the background
// and the shell keeps the terminal; nothing is to be drawn on it then. Once
// it has been given back (fg), raw mode is taken again and a redraw asked
// for, whether or not a SIGCONT came with it.
bool terminal_away();
// Whether the whole screen is to be drawn again; the request is taken.
bool take_redraw_request();
// Waits up to `timeout_ms` (-1: for ever) for a redraw request, without
// taking it; whether one came.
bool wait_for_redraw_request(int timeout_ms);

// What key() returns once the terminal has nothing more to give (a hang-up).
inline constexpr int NoKey = -1;
// What key() returns when a redraw request ended the wait for a key.
inline constexpr int KeyRedraw = -2;

// Keys from a terminal in raw mode. A key sent as an escape sequence (an
// arrow, a function key, Alt with a key) is read whole and is one key.
class KeyReader {
 public:
  void reset(int fd);
  // The next key, waiting for it: its byte, KeyEnter for CR or LF, a code
  // from KeySpecial up for an escape sequence, NoKey, or KeyRedraw.
  int key();
  // Passes over the continuation bytes of a UTF-8 character whose lead byte
  // key() has just returned, so that the character counts as one key.
  void skip_utf8_continuation();
  // The next byte when it continues a UTF-8 character (waiting for it
  // briefly), taken; else -1, and the byte stays for key().
  int continuation_byte();

 private:
  // The next byte without taking it; waits at most `timeout_ms` (-1: for
  // ever, or until a redraw request, which gives KeyRedraw). -1 when none
  // came in time or the input has ended.
  int peek(int timeout_ms);
  int take(int timeout_ms);
  int escape_sequence();

  int fd_ = -1;
  std::string buffer_;
  std::size_t pos_ = 0;
};

}  // namespace console::terminal
