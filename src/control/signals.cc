#include "control/signals.h"

#include <signal.h>
#include <unistd.h>

#include "console/console.h"
#include "host/staged_output.h"

namespace {

extern "C" void on_interrupt(int signal_number) {
  console::restore_terminal_from_signal();
  remove_temporary_files_from_signal();
  _exit(128 + signal_number);
}

}  // namespace

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // While one interrupt is being handled the others wait.
  for (int other : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, other);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal_number, &action, nullptr);
  // A closed pipe on standard output shows as a failed write, not a signal.
  signal(SIGPIPE, SIG_IGN);
}
