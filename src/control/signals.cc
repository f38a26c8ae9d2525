#include "control/signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "console/console.h"
#include "host/interrupt_hold.h"
#include "host/staged_output.h"

namespace {

enum class Disposition {
  // Ends the run as an interrupt. The same signals wait while a temporary
  // output is registered and across the final moves into place.
  Interrupt,
  // Ignored, so that the call it stands for fails instead and the run ends
  // with that call's message.
  Ignored,
};

struct SignalRule {
  int number;
  Disposition disposition;
};

constexpr SignalRule SignalRules[] = {
    {SIGINT, Disposition::Interrupt},
    {SIGTERM, Disposition::Interrupt},
    {SIGHUP, Disposition::Interrupt},
    {SIGQUIT, Disposition::Interrupt},
    {SIGALRM, Disposition::Interrupt},
    {SIGUSR1, Disposition::Interrupt},
    {SIGUSR2, Disposition::Interrupt},
    {SIGXCPU, Disposition::Interrupt},
    {SIGVTALRM, Disposition::Interrupt},
    {SIGPROF, Disposition::Interrupt},
    // A closed pipe on standard output: the write fails with EPIPE.
    {SIGPIPE, Disposition::Ignored},
    // A file-size limit: the write fails with EFBIG.
    {SIGXFSZ, Disposition::Ignored},
};

extern "C" void on_interrupt(int signal_number) {
  // Both outputs are in place: the run has completed and ends as such. The
  // code the signal cut short goes on, and must find errno as it was.
  int saved_errno = errno;
  if (outputs_in_place()) {
    errno = saved_errno;
    return;
  }
  console::restore_terminal_from_signal();
  remove_temporary_files_from_signal();
  _exit(128 + signal_number);
}

// Under nohup, or after trap '' INT, the caller has asked for the signal to
// be ignored.
bool ignored_at_start(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void install_signal_handlers() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  for (const SignalRule& rule : SignalRules)
    if (rule.disposition == Disposition::Interrupt) sigaddset(&interrupts, rule.number);

  struct sigaction interrupt {};
  interrupt.sa_handler = on_interrupt;
  // While one interrupt is being handled the others wait.
  interrupt.sa_mask = interrupts;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const SignalRule& rule : SignalRules) {
    switch (rule.disposition) {
      case Disposition::Interrupt:
        if (!ignored_at_start(rule.number)) sigaction(rule.number, &interrupt, nullptr);
        break;
      case Disposition::Ignored:
        sigaction(rule.number, &ignore, nullptr);
        break;
    }
  }
  hold_these_interrupts(interrupts);
}
