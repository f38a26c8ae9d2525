// The interrupts that end a run (signals on a POSIX host; Ctrl-C, Ctrl-Break
// and a closed console window on Windows): which they are, the one call they
// reach, and the stretches in which they wait: while a temporary output is
// registered and across the final moves into place, so that neither is torn
// apart. Until the program entry has set them up, nothing is held.
#pragma once

#include <cstddef>

// What an interrupt calls, with the exit status that tells which one came
// (128 plus the signal's number). It returns when the run is to go on (its
// outputs are already in place); otherwise it ends the process. It runs
// where the host delivers the interrupt (a signal handler, or a thread of
// its own on Windows), so it may use async-signal-safe calls only.
using InterruptEnd = void (*)(int exit_status) noexcept;

// Sets up the interrupts to call `end_run`, and the host's other signals to
// show as the failed calls they stand for (a closed pipe, a file-size
// limit). An interrupt that was ignored when the program started stays
// ignored.
void handle_interrupts(InterruptEnd end_run);

// Ends the process at once with `exit_status`, running no destructors or
// handlers of exit: from an interrupt.
[[noreturn]] void end_process_now(int exit_status) noexcept;

// The interrupts wait while an instance lives, and come when it goes.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  // What was held before, in the host's own form.
  alignas(8) unsigned char saved_[128]{};
};

// The threads started while an instance lives take no interrupt: they stay
// the main thread's, as in a run without workers. Faults (a bad access, an
// abort) still reach the thread that causes them.
class NewThreadsUninterrupted {
 public:
  NewThreadsUninterrupted();
  ~NewThreadsUninterrupted();
  NewThreadsUninterrupted(const NewThreadsUninterrupted&) = delete;
  NewThreadsUninterrupted& operator=(const NewThreadsUninterrupted&) = delete;

 private:
  alignas(8) unsigned char saved_[128]{};
};
