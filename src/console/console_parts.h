// What the console's own sources share, and nothing outside src/console
// includes: the one console of the process with its screen model and the
// frame drawing (console.cc), and the entries by which that file starts,
// ends and draws the other parts: the status line (status_line.cc), the
// keys and typed lines (typed_input.cc) and the failure messages kept back
// while the screen is drawn (error_messages.cc).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen.h"

namespace console::parts {

struct Console {
  Streams streams;
  bool is_open = false;
  // A person at a terminal: standard input and standard output are both
  // that terminal, which is in raw mode; the model is drawn on it, and keys
  // and typed lines come from it key by key.
  bool drawing = false;
  // The screens are drawn without colour (NO_COLOR).
  bool colours = true;
  // Answers come from a terminal whose screen is not drawn: the questions
  // go to standard error, so the person sees what to type.
  bool asking = false;
  // Standard input is a terminal, whether or not the screen is drawn: the
  // answers are typed by a person.
  bool typed = false;
  // Standard error is the terminal the screen is drawn on: a failure's
  // message stands on the screen already.
  bool errors_on_screen = false;
  // A failure has been shown: at the end the cursor goes below it.
  bool failed = false;
  // What the operations have made of the screen, and what the terminal
  // shows of it since the last frame.
  Screen model;
  Screen drawn;
};

extern Console the_console;

// Writes all of `text` to `fd`, retrying short writes; false when a write
// failed.
bool write_fd(int fd, std::string_view text);

// The character at the start of `text` (not empty) as the plain text that
// goes to standard error shows it, appended to `plain`; returns the bytes
// it took. A control character, C0 or C1, becomes '?', so that none reaches
// a terminal that shows it: the C1 ones both as UTF-8 (U+0080 to U+009F)
// and as lone bytes 0x80 to 0x9F, which a terminal of an 8-bit character
// set obeys. Other bytes pass as they are.
std::size_t append_plain_char(std::string& plain, std::string_view text);

// Frames (console.cc). Draws what changed since the last frame, in one
// write; nothing when the screen is not drawn.
void draw_frame();
// The same only when the last frame is old enough: frames while records
// stream by come at most about 30 a second.
void draw_frame_if_due();

// The status line (status_line.cc).
void reset_status_line();
// Puts the status texts asked for but not yet written into the model.
void settle();

// Keys and typed lines (typed_input.cc), from `fd`.
void reset_typed_input(int fd);
// Text written on the screen since the last read: while `asking`, the
// question that the next read of a line waits for an answer to.
void add_to_question(std::string_view text);
void forget_question();

// Failure messages kept back (error_messages.cc).
void reset_error_messages();
bool errors_kept_back();
// Writes the messages kept back to `fd` and forgets them.
void write_kept_back_errors(int fd);

}  // namespace console::parts
