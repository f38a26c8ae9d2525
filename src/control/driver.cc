#include "control/driver.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "control/command_line.h"
#include "control/failure_report.h"
#include "control/summary.h"
#include "dialogue/dialogue.h"
#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/name_locks.h"
#include "host/output_names.h"
#include "host/system.h"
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

void report_unwritable_output() {
  console::error_message(std::string("standard output could not be written: ") + error_text(errno));
}

// Help and version: text on standard output, which a script may have sent
// somewhere that cannot take it.
int answer_on_output(std::string_view text, const console::Streams& streams) {
  if (console::write_all(streams.out, text)) return exit_status::Completed;
  console::use_streams(streams);
  report_unwritable_output();
  return exit_status::Failure;
}

// A command line that is not run: only standard output or standard error is
// written, and nothing is opened or drawn.
int answer_without_run(const CommandLine& line, const console::Streams& streams) {
  switch (line.action) {
    case CommandLine::Action::Help:
      return answer_on_output(help_text(), streams);
    case CommandLine::Action::Version:
      return answer_on_output("kavlor " KAVLOR_VERSION "\n", streams);
    case CommandLine::Action::Refused:
      console::use_streams(streams);
      console::error_message(line.refusal);
      console::write_all(streams.err, HelpHint);
      return exit_status::Usage;
    default:
      console::use_streams(streams);
      console::error_message(line.refusal);
      console::write_all(streams.out, UsageLine);
      return exit_status::Usage;
  }
}

// The outputs of a dry run given no OUTFILE, which writes nothing: unnamed
// files in the temporary directory, under a name of this process that
// nothing is ever moved to.
std::string unwritten_outputs_name() {
  std::string directory = temporary_directory();
  if (!is_path_separator(directory.back())) directory += '/';
  return directory + "kavlor-check-" + std::to_string(process_number());
}

void name_files_from_arguments(const std::string& in_file, const std::string& out_file, bool keep_extension,
                               bool into_directory, const console::Streams& streams) {
  console::clrscr();
  State.InPath = in_file;
  if (in_file == "-") State.InputDescriptor = streams.in;
  OutputArgument out = out_file.empty()
                           ? OutputArgument{unwritten_outputs_name(), {}}
                           : output_argument_for(in_file, out_file, keep_extension, into_directory);
  if (!out.refusal.empty()) fail(out.refusal);
  OutputExtensions extensions = extensions_of(State.Options.format);
  OutputNames names = output_names(out.name, extensions.vector, extensions.documentation);
  if (!names.refusal.empty()) fail("The output file name \"" + out.name + "\" " + names.refusal);
  State.Size = static_cast<std::ptrdiff_t>(names.kept);
  State.VecOutPath = names.first;
  State.DvcOutPath = names.second;
}

void name_files_interactively() {
  Intro();
  Get_Filenames(1);
  // Every refusal asks for another directory and name.
  while (State.OutFilenameOK != 'Y') Get_Filenames(-1);
}

// The dialogue's names are DOS names (C:\DATA\ROADS.VEC); the summary
// names the files as this host does, so that they can be typed into a shell.
void name_files_as_the_host_does() {
  for (std::string* name : {&State.InPath, &State.VecOutPath, &State.DvcOutPath}) {
    if (name->empty()) continue;
    HostPath host = name == &State.InPath ? host_path_for(*name) : host_path_for_output(*name);
    if (host.error.empty()) *name = host.path;
  }
}

void read_input() {
  if (State.File_ID == 'P')
    Point_Read();
  else
    Line_Read();
}

void convert() {
  Recover_Out_Files();
  Open_In_File();
  Open_Out_File();
  read_input();
  Make_DVC();
  Finalize();
}

// Everything a conversion reads and checks, and nothing written.
void check() {
  Open_In_File();
  Open_Discarding_Out_Files();
  read_input();
  console::textmode(2);
  console::clrscr();
}

// What a run tells of each file besides the conversion itself.
struct Reports {
  bool line = false;
  bool json = false;
  // JSON for standard output, kept back while the screen is drawn on it.
  std::string json_kept_back;
  // Standard output took no more: what a pipeline reads of the run is
  // incomplete, so the run fails, and says so once.
  bool output_failed = false;
};

// Whether the JSON went out (or is kept back to go out at the end).
bool write_json(Reports& reports, const std::string& json, const console::Streams& streams) {
  if (reports.output_failed) return false;
  if (console::write_all(streams.out, json)) return true;
  reports.output_failed = true;
  report_unwritable_output();
  return false;
}

// False when the JSON could not be written.
bool report(Reports& reports, SummaryKind kind, const std::string& failure, const console::Streams& streams) {
  if (reports.line && kind != SummaryKind::Failed) console::error_message(summary_line(kind));
  if (!reports.json) return true;
  std::string json = summary_json(kind, failure);
  if (!console::drawing()) return write_json(reports, json, streams);
  reports.json_kept_back += json;
  return true;
}

// One file, from the naming to the closed outputs, on a fresh conversion
// state; null `in_file`: named through the dialogue, else the input at
// `at` of the command line. Returns its exit status.
int run_one(const CommandLine& line, const std::string* in_file, std::size_t at, Reports& reports,
            const console::Streams& streams) {
  State = ConversionState{};
  State.Options = line.options;
  int status = exit_status::Completed;
  std::string failure;
  try {
    try {
      if (in_file != nullptr)
        name_files_from_arguments(*in_file, line.out_file, line.extension_kept[at], line.in_files.size() > 1,
                                  streams);
      else
        name_files_interactively();
      if (line.dry_run)
        check();
      else
        convert();
    } catch (const std::bad_alloc&) {
      // Tables and buffers grow with the input; a file beyond what memory
      // holds fails like any other, with its temporary outputs removed.
      fail("There is not enough memory to convert " +
           (State.InPath.empty() ? std::string("the file") : State.InPath));
    }
  } catch (const RunEnd& ending) {
    status = ending.status;
    failure = ending_text(ending);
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
  if (in_file != nullptr && State.InPath.empty()) State.InPath = *in_file;
  if (in_file == nullptr) name_files_as_the_host_does();
  SummaryKind kind = status != exit_status::Completed ? SummaryKind::Failed
                     : line.dry_run                   ? SummaryKind::Checked
                                                      : SummaryKind::Converted;
  if (!report(reports, kind, failure, streams)) status = exit_status::Failure;
  return status;
}

// The name of the first output of the file at `at` of a batch in the
// outputs' directory, spelt as it is given: where the pair before it hands
// its lock on to.
std::string first_output_name(const CommandLine& line, std::size_t at) {
  if (line.dry_run || at >= line.in_files.size() || line.in_files[at] == "-") return {};
  std::string name(last_part(line.in_files[at]));
  if (line.extension_kept[at]) name = extension_in_stem(name);
  OutputExtensions extensions = extensions_of(line.options.format);
  OutputNames names = output_names(name, extensions.vector, extensions.documentation);
  return names.first;
}

// Each file converts or fails on its own, and the run fails if any did; of
// several, each failure is said to have been skipped, and the last line
// counts them.
int run_each(const CommandLine& line, Reports& reports, const console::Streams& streams) {
  const bool several = line.in_files.size() > 1;
  int status = exit_status::Completed;
  std::size_t failed = 0;
  for (std::size_t at = 0; at < line.in_files.size(); ++at) {
    const std::string& in_file = line.in_files[at];
    if (several) tell_next_pair(first_output_name(line, at + 1));
    int file_status = run_one(line, &in_file, at, reports, streams);
    if (several) settle_handed_on_lock();
    if (file_status == exit_status::Completed) continue;
    ++failed;
    if (several) console::error_message(in_file + " was skipped");
    if (status == exit_status::Completed) status = file_status;
  }
  tell_next_pair({});
  release_handed_on_lock();
  if (several)
    console::error_message(std::to_string(line.in_files.size() - failed) +
                           (line.dry_run ? " checked, " : " converted, ") + std::to_string(failed) +
                           " failed");
  return status;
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

  // A run given every answer asks nothing, and leaves the terminal alone.
  console::open(streams, line.asks());
  for (const std::string& note : line.notes) console::error_message(note);
  Reports reports;
  int status = exit_status::Completed;
  if (line.action == CommandLine::Action::Interactive) {
    // The person at the screen sees what was written once it is restored.
    reports.line = line.verbose || console::drawing();
    reports.json = line.json;
    status = run_one(line, nullptr, 0, reports, streams);
  } else {
    // A dry run's summary is what it is run for: the line, unless the JSON
    // is asked for instead.
    reports.line = line.verbose || (line.dry_run && !line.json);
    reports.json = line.json;
    status = run_each(line, reports, streams);
  }
  console::close();
  if (!reports.json_kept_back.empty() && !write_json(reports, reports.json_kept_back, streams))
    status = exit_status::Failure;
  return status;
}
