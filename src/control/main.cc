// The program entry: signals are set up here, everything else is the run.
#include "control/driver.h"
#include "control/signals.h"

int main(int argc, char** argv) {
  install_signal_handlers();
  return run(argc, argv);
}
