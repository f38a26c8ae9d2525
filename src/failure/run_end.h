// How a run ends before its last step: the code that notices a failure
// throws a RunEnd that carries the exit status and the message, and the
// driver alone catches it, shows it and ends the run. Destructors on the way
// out close the streams and remove temporary files, and tests can observe the
// ending without the process exiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace exit_status {
inline constexpr int Completed = 0;
inline constexpr int Failure = 1;
inline constexpr int Usage = 2;
}  // namespace exit_status

// How the driver shows the message of an ending.
enum class Shown {
  Nothing,     // there is nothing to show
  Failure,     // in red on black on the whole screen, then the pause
  NotOpened,   // "PATH was not opened!" with the reason below it, then the pause
  StatusLine,  // in the window in force for a second, no pause
};

struct RunEnd {
  int status;
  Shown shown = Shown::Nothing;
  // What the screen shows: the message, or the path of a file not opened.
  std::string message;
  // NotOpened: the system's reason. StatusLine: the message of standard
  // error, which says more than the screen.
  std::string detail;
  // NotOpened: red on black, or only the foreground turned red.
  bool black_background = true;
  // A fault at a line of a file, shown as a failure in place of `message`:
  // the file, the line, and what was expected there, what was found and a
  // note; or, with nothing expected, the note alone.
  std::string file{};
  std::uint64_t line = 0;
  std::string expected{};
  std::string found{};
  std::string note{};
};

// Ends the run with exit status 1, `message` shown as a failure. At a
// terminal the operator then presses a key first, so the message can be read
// before the program ends.
[[noreturn]] void fail(std::string_view message);

// A fault at `line` of `file`: "expected `expected`, found `found``note`", or
// `note` alone when `expected` is empty. Exit status 1.
[[noreturn]] void fail_at(std::string_view file, std::uint64_t line, std::string_view expected,
                          std::string_view found, std::string_view note);

// A file that cannot be opened or created: "PATH was not opened!" with the
// reason below it, then the pause, then exit status 1. `black_background`
// selects red on black; otherwise only the foreground turns red.
[[noreturn]] void fail_not_opened(std::string_view path, std::string_view reason, bool black_background);

// The input's tail is neither kind: `screen_text` stands on the status line
// for a second, `error_text` goes to standard error, exit status 1.
[[noreturn]] void fail_on_status_line(std::string_view screen_text, std::string_view error_text);
