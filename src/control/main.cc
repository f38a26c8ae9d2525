// The program entry: the standard descriptors and the signals are set up
// here, everything else is the run.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "control/driver.h"
#include "control/signals.h"
#include "failure/run_end.h"

namespace {

// A standard descriptor closed at start would be taken by the first file
// the run opens, and what is meant for standard error would be written into
// an output. Each closed one gets /dev/null first; where even that cannot be
// opened the run does not start.
bool open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken: this one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened >= 0) close(opened);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!open_closed_standard_descriptors()) return exit_status::Failure;
  install_signal_handlers();
  return run(argc, argv);
}
