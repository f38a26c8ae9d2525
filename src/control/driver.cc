#include "control/driver.h"

#include <new>
#include <string>
#include <string_view>

#include "control/failure_report.h"
#include "dialogue/dialogue.h"
#include "failure/run_end.h"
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

// Exactly one argument: the usage line (or the version), no screen at all.
int answer_single_argument(std::string_view argument, const console::Streams& streams) {
  if (argument == "--version") {
    console::write_all(streams.out, "kavlor " KAVLOR_VERSION "\n");
    return exit_status::Completed;
  }
  console::write_all(streams.out, UsageLine);
  bool asked_for_help = argument == "-h" || argument == "--help";
  return asked_for_help ? exit_status::Completed : exit_status::Usage;
}

void name_files_from_arguments(const char* in_file, const char* out_file) {
  console::clrscr();
  State.InPath = in_file;
  std::string out = out_file;
  if (out.size() < 4) {
    fail("The output file name \"" + out + "\" is too short to take the .VEC and .DVC extensions");
  }
  State.Size = static_cast<std::ptrdiff_t>(out.size()) - 4;
  State.VecOutPath = out.substr(0, out.size() - 4) + ".VEC";
  State.DvcOutPath = out.substr(0, out.size() - 4) + ".DVC";
}

void name_files_interactively() {
  Intro();
  Get_Filenames(1);
  if (State.OutFilenameOK != 'Y') Get_Filenames(-1);
}

void convert() {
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
  if (argc == 2) return answer_single_argument(argv[1], streams);

  State = ConversionState{};
  console::open(streams);
  int status = exit_status::Completed;
  try {
    try {
      if (argc >= 3)
        name_files_from_arguments(argv[1], argv[2]);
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
