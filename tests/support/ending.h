// Test support: the exit status with which a step ended the run in-process,
// so a test can watch an ending without the process exiting.
#pragma once

#include "control/run_end.h"

namespace testing_support {

// The status `step` ended the run with, or -1 when it returned normally.
template <typename Step>
int exit_status_of(Step step) {
  try {
    step();
  } catch (const RunEnd& ending) {
    return ending.status;
  }
  return -1;
}

}  // namespace testing_support
