#include "control/signals.h"

#include "console/console.h"
#include "host/interrupt_hold.h"
#include "host/staged_output.h"

namespace {

void end_run_by_interrupt(int exit_status) noexcept {
  // Both outputs are in place: the run has completed and ends as such.
  if (outputs_in_place()) return;
  console::restore_terminal_from_signal();
  remove_temporary_files_from_signal();
  end_process_now(exit_status);
}

}  // namespace

void install_signal_handlers() { handle_interrupts(end_run_by_interrupt); }
