// An output file written under a temporary name and moved into place.
#pragma once

class OutputFile {
 public:
  virtual ~OutputFile() = default;
};

// From a signal handler: removes every temporary output file, with
// async-signal-safe calls only.
void remove_temporary_files_from_signal() noexcept;
