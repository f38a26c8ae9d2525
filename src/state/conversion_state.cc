/*
 * Defines the shared state and remembers each output path's lookup, a failed one included.
 */
#include "state/conversion_state.h"

ConversionState State;

HostPath output_host_path(const std::string& dos_path) {
  for (const auto& [path, host] : State.OutputHostPaths)
    if (path == dos_path) return host;
  return State.OutputHostPaths.emplace_back(dos_path, host_path_for_output(dos_path)).second;
}
