// The signals that end a run as an interrupt wait while a temporary output
// is registered and across the final moves into place, so that neither is
// torn apart. The program entry hands over its list of them when it sets up
// its handlers; until it does, nothing is held.
#pragma once

#include <signal.h>

void hold_these_interrupts(const sigset_t& interrupts);

// The interrupts wait while an instance lives, and come when it goes.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t saved_;
};
