// Bytes of a record that must wait for the record's end (its count comes
// first), held beyond a bound in an unnamed temporary file beside the
// outputs, else in the temporary directory, so that memory does not grow
// with the longest line. The file goes with its descriptor, however the run
// ends.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/staged_output.h"

class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Puts `bytes` behind those spilled; the file is made on the first call.
  void append(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // Writes the bytes spilled to `file`, read straight into its buffer.
  void copy_to(StagedOutput& file) const;
  // Forgets the bytes spilled; the file is kept for the next record.
  void clear() { size_ = 0; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};
