// What the program asks of the operating system beyond its files
// (host_files.h) and its interrupts (interrupt_hold.h): its arguments and
// standard streams at the start, the temporary directory, and the CPUs its
// threads may keep busy. Each host implements these in a file of its own.
#pragma once

#include <string>
#include <vector>

#include "host/host_files.h"

// The command line's arguments in UTF-8, the program's name first.
std::vector<std::string> program_arguments(int argc, char** argv);

// Whether standard input, output and error are ready. A standard stream
// closed at start would be taken by the first file the run opens, and what
// is meant for standard error would be written into an output: each closed
// one is opened on the null device first, and false means even that failed.
bool standard_streams_ready();

// What `error_number` (errno) means, in the words the messages give.
std::string error_text(int error_number);

// The user the program runs as, as the file calls tell files' owners.
uid_t running_user();

// Where temporary files go when they cannot go beside the outputs.
std::string temporary_directory();

// A number of this process that no other running process has: for names
// in a directory shared with other runs.
unsigned long process_number();
