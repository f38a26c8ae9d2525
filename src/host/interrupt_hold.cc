/*
 * Blocks a replaceable signal set in the calling thread while an object lives.
 */
#include "host/interrupt_hold.h"

#include <pthread.h>

namespace {

sigset_t held_interrupts = [] {
  sigset_t none;
  sigemptyset(&none);
  return none;
}();

}  // namespace

void hold_these_interrupts(const sigset_t& interrupts) { held_interrupts = interrupts; }

InterruptsHeld::InterruptsHeld() { pthread_sigmask(SIG_BLOCK, &held_interrupts, &saved_); }

// Restoring the saved mask, rather than unblocking, keeps an outer hold in force.
InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
