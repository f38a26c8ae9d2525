// Opening the input for reading: a file by its name, or standard input. An
// input that gives its data once
// (a pipe, a FIFO, a socket) is first copied whole into an unnamed file,
// beside the outputs, or in the temporary directory when that disk is full,
// since the kind of an input is told from its end.
#pragma once

#include <memory>
#include <string>

#include "host/input_file.h"

struct InputRequest {
  // The name the messages give, as the operator gave it.
  std::string shown;
  // Read from this open descriptor (standard input), not opened by name;
  // -1 otherwise. It stays open.
  int descriptor = -1;
  // Where a copy goes first: the outputs' directory, or empty.
  std::string copy_directory;
};

struct OpenedInput {
  std::unique_ptr<InputFile> file;
  // The input gave its data once: `file` reads a copy of it.
  bool copied = false;
};

// Opens the input of `request`, or ends the run saying why it cannot be.
OpenedInput open_input_file(const InputRequest& request);

// Why the input of this name (a DOS name, as the operator gave it) could not
// be opened, in the words open_input_file() would end the run with; empty
// when it can be. Nothing is read.
std::string input_problem(const std::string& name);
