// The command line: options first, then the file arguments. Read before
// anything is opened or drawn, so that a refused command line changes
// nothing.
#pragma once

#include <optional>
#include <string>

struct CommandLine {
  enum class Action {
    Interactive,  // no file argument: the welcome screen and the dialogue
    Convert,      // INFILE and OUTFILE
    Usage,        // exactly one file argument: the usage line, status 2
    Help,         // -h, --help
    Version,      // --version
    Refused,      // an unknown option, a bad value, too many files
  };
  Action action = Action::Interactive;
  std::string in_file;
  std::string out_file;
  // --span and --unit: the answers to the documentation file's questions,
  // the unit as that file writes it.
  std::optional<double> span;
  const char* unit = nullptr;
  // Refused: the message, and whether the usage line follows it.
  std::string refusal;
  bool show_usage = false;
};

// Options are GNU-style: "--span VALUE" or "--span=VALUE", "--unit UNIT" or
// "--unit=UNIT", -h, --help and --version, anywhere before "--"; every other
// argument, and "-" alone, is a file argument.
CommandLine read_command_line(int argc, const char* const* argv);
