// The input file, read through a large buffer as a DOS text file.
#pragma once

#include <sys/types.h>

class InputFile {
 public:
  virtual ~InputFile() = default;

  // Identity of the opened file, so that an output path naming the input
  // itself can be refused.
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

 protected:
  dev_t device_ = 0;
  ino_t inode_ = 0;
};
