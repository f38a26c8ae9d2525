// How a run ends before its last step: the phase that notices a failure shows
// its message and throws RunEnd, which only the driver catches. Destructors
// on the way out close the streams and remove temporary files, and tests can
// observe the ending without the process exiting.
#pragma once

#include <string_view>

namespace exit_status {
inline constexpr int Completed = 0;
inline constexpr int Failure = 1;
inline constexpr int Usage = 2;
}  // namespace exit_status

struct RunEnd {
  int status;
};

// Ends the run with `status`; the message, if any, has already been shown.
[[noreturn]] void end_run(int status);

// Shows `message` as a failure (in red on the screen, on standard error) and
// ends the run with exit status 1. At a terminal the operator then presses a
// key first, so the message can be read before the program ends.
[[noreturn]] void fail(std::string_view message);

// The message of a file that cannot be opened or created: "PATH was not
// opened!" with the reason below it, then the pause, then exit status 1.
// `black_background` selects red on black; otherwise only the foreground
// turns red.
[[noreturn]] void fail_not_opened(std::string_view path, std::string_view reason,
                                  bool black_background);
