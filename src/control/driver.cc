#include "control/driver.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "control/command_line.h"
#include "control/failure_report.h"
#include "dialogue/dialogue.h"
#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/output_names.h"
#include "input/input_opening.h"
#include "input/line_reader.h"
#include "input/point_reader.h"
#include "output/documentation_file.h"
#include "output/output_files.h"
#include "state/conversion_state.h"

#ifndef KAVLOR_VERSION
#define KAVLOR_VERSION "0"
#endif

namespace {

constexpr std::string_view UsageLine = "\r\n\t   KAVLOR [InFile OutFile]\r\n";

constexpr std::string_view HelpText =
    "Options, before the file arguments (-- ends them):\n"
    "  --span VALUE  the ground distance spanned by a coordinate distance of 1\n"
    "  --unit UNIT   its unit: m, ft, km, mi, deg or rad, or its key m, f, k, i, d, r\n"
    "  -h, --help    this text\n"
    "  --version     the version\n"
    "Given both --span and --unit, nothing is asked. An INFILE of - reads the\n"
    "data from standard input, and then both are needed.\n"
    "\n"
    "Exit status: 0 converted; 1 failed, no output written; 2 a usage error\n"
    "(one file argument, an unknown option or a bad value); 128+N interrupted\n"
    "by signal N.\n"
    "\n"
    "Example:\n"
    "  zcat roads.ung.gz | kavlor --span 1 --unit m - roads.ung\n";

// Help and version: text on standard output, which a script may have sent
// somewhere that cannot take it.
int answer_on_output(std::string_view text, const console::Streams& streams) {
  if (console::write_all(streams.out, text)) return exit_status::Completed;
  console::use_streams(streams);
  console::error_message(std::string("standard output could not be written: ") + std::strerror(errno));
  return exit_status::Failure;
}

// A command line that is not run: only standard output or standard error is
// written, and nothing is opened or drawn.
int answer_without_run(const CommandLine& line, const console::Streams& streams) {
  switch (line.action) {
    case CommandLine::Action::Help:
      return answer_on_output(std::string(UsageLine) + std::string(HelpText), streams);
    case CommandLine::Action::Version:
      return answer_on_output("kavlor " KAVLOR_VERSION "\n", streams);
    case CommandLine::Action::Refused:
      console::use_streams(streams);
      console::error_message(line.refusal);
      if (line.show_usage) console::write_all(streams.err, UsageLine);
      return exit_status::Usage;
    default:
      console::write_all(streams.out, UsageLine);
      return exit_status::Usage;
  }
}

// An output argument that names a directory, existing or ending in a
// separator, takes the input's own name inside it.
std::string output_name(const std::string& in, const std::string& out) {
  if (!names_directory(out)) return out;
  if (in == "-") fail("The output directory \"" + out + "\" needs a file name: standard input has none");
  std::string directory = out;
  if (!is_path_separator(directory.back())) directory += '/';
  return directory + std::string(last_part(in));
}

void name_files_from_arguments(const CommandLine& line, const console::Streams& streams) {
  console::clrscr();
  State.InPath = line.in_file;
  if (line.in_file == "-") State.InputDescriptor = streams.in;
  std::string out = output_name(line.in_file, line.out_file);
  OutputNames names = output_names(out, ".VEC", ".DVC");
  if (!names.refusal.empty()) fail("The output file name \"" + out + "\" " + names.refusal);
  State.Size = static_cast<std::ptrdiff_t>(names.kept);
  State.VecOutPath = names.first;
  State.DvcOutPath = names.second;
}

void name_files_interactively() {
  Intro();
  Get_Filenames(1);
  if (State.OutFilenameOK != 'Y') Get_Filenames(-1);
}

void convert() {
  Recover_Out_Files();
  Open_In_File();
  Open_Out_File();
  if (State.File_ID == 'P')
    Point_Read();
  else
    Line_Read();
  Make_DVC();
  Finalize();
}

}  // namespace

void Finalize() {
  console::textmode(2);
  console::clrscr();
  State.Input.reset();
  Terminator_Rite();
  Close_Out_Files();
}

int run(int argc, const char* const* argv, const console::Streams& streams) {
  CommandLine line = read_command_line(argc, argv);
  bool runs = line.action == CommandLine::Action::Convert || line.action == CommandLine::Action::Interactive;
  if (!runs) return answer_without_run(line, streams);

  State = ConversionState{};
  State.GivenSpan = line.span;
  State.GivenUnit = line.unit;
  console::open(streams);
  int status = exit_status::Completed;
  try {
    try {
      if (line.action == CommandLine::Action::Convert)
        name_files_from_arguments(line, streams);
      else
        name_files_interactively();
      convert();
    } catch (const std::bad_alloc&) {
      // Tables and buffers grow with the input; a file beyond what memory
      // holds fails like any other, with its temporary outputs removed.
      fail("There is not enough memory to convert " +
           (State.InPath.empty() ? std::string("the file") : State.InPath));
    }
  } catch (const RunEnd& ending) {
    status = ending.status;
    try {
      show_ending(ending);
    } catch (const RunEnd&) {
      // The pause after the message met the end of the input: the run ends
      // all the same, with the status of its failure.
    }
  }
  // Streams still open belong to a run that did not complete: closing them
  // leaves no output file behind.
  State.Input.reset();
  State.VecOutput.reset();
  State.DvcOutput.reset();
  console::close();
  return status;
}
