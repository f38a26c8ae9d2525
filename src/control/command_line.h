// The command line: options first, then the file arguments. Read before
// anything is opened or drawn, so that a refused command line changes
// nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "state/conversion_state.h"

inline constexpr unsigned MaxThreads = 1024;

struct CommandLine {
  enum class Action {
    Interactive,  // no file argument: the welcome screen and the dialogue
    Convert,      // INFILE OUTFILE, or INFILE... DIRECTORY
    Usage,        // exactly one file argument: the usage line, status 2
    Help,         // -h, --help
    Version,      // --version
    Refused,      // an unknown option, a bad value, a wrong set of files
  };
  Action action = Action::Interactive;
  // Convert: the inputs in the order given, and the output argument (a
  // directory when there are several inputs).
  std::vector<std::string> in_files;
  std::string out_file;
  // --keep-extension: every input's outputs are named with its extension
  // kept ("NAME.lin" gives NAME_lin.VEC). `extension_kept` says so of each
  // input: of those too whose names would clash with another's otherwise.
  bool keep_extensions = false;
  std::vector<bool> extension_kept;
  // --span, --unit, --kind, --dimensions, --threads, --format and
  // --ref-system: the options of every file's conversion.
  ConversionOptions options;
  // -v/--verbose: a summary line a file on standard error; --json: a JSON
  // object a file on standard output; --dry-run: read and check, write
  // nothing.
  bool verbose = false;
  bool json = false;
  bool dry_run = false;
  // Refused and Usage: the message.
  std::string refusal;
  // Said on standard error before the run: what was given that is most
  // likely not what was meant, though it can be done.
  std::vector<std::string> notes;

  // Whether the run may ask something, and so needs the terminal: a dry
  // run asks only the dialogue's questions.
  [[nodiscard]] bool asks() const {
    return action == Action::Interactive || (!dry_run && (!options.span || options.unit == nullptr));
  }
};

// Options are GNU-style: "--span VALUE" or "--span=VALUE", short ones
// alone ("-v"), anywhere before "--", in front of the file arguments or
// among or behind them; every other argument, and "-" alone, is a file
// argument.
CommandLine read_command_line(int argc, const char* const* argv);

// The name the outputs of `in_file` are named after, from the output
// argument: the argument itself, or, when it names a directory, the input's
// own name inside it. `refusal` is set when there is none.
struct OutputArgument {
  std::string name;
  std::string refusal;
};
// With `keep_extension` the name keeps its extension in its stem. With
// `into_directory` the output argument is known to name a directory (a
// command line of several inputs, whose target has been looked at once),
// and is not looked at again.
OutputArgument output_argument_for(const std::string& in_file, const std::string& out_file,
                                   bool keep_extension = false, bool into_directory = false);

// The usage line that one file argument alone shows, the line that follows
// every other refused command line, and the text of --help.
extern const char* const UsageLine;
extern const char* const HelpHint;
std::string help_text();
