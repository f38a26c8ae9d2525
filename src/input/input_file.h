// The input file, read through a large buffer as a DOS text file.
#pragma once

class InputFile {
 public:
  virtual ~InputFile() = default;
};
