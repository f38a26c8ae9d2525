// The program entry: the standard streams, the arguments and the interrupts
// are set up here, everything else is the run.
#include <string>
#include <vector>

#include "control/driver.h"
#include "control/signals.h"
#include "failure/run_end.h"
#include "host/system.h"

int main(int argc, char** argv) {
  if (!standard_streams_ready()) return exit_status::Failure;
  install_signal_handlers();
  std::vector<std::string> arguments = program_arguments(argc, argv);
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return run(static_cast<int>(arguments.size()), pointers.data());
}
