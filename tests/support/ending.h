// Test support: the exit status with which a step ended the run in-process,
// its message shown as the driver shows it, so a test can watch an ending
// without the process exiting.
#pragma once

#include "control/failure_report.h"
#include "failure/run_end.h"

namespace testing_support {

// The status `step` ended the run with, or -1 when it returned normally.
template <typename Step>
int exit_status_of(Step step) {
  try {
    step();
  } catch (const RunEnd& ending) {
    show_ending(ending);
    return ending.status;
  }
  return -1;
}

}  // namespace testing_support
