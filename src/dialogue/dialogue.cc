/*
 * Asks the operator for directories and file names and keeps the answers in State as capitals
 * joined by backslashes. Get_Filenames calls Propose_Names, which has both words read and checked
 * before any name in State changes. For an input this repeats until input_problem finds nothing to
 * report, and only then are the outputs proposed. State.Format must be set beforehand, since the
 * welcome text and the output names both take their extensions from it.
 */
#include "dialogue/dialogue.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "failure/run_end.h"
#include "host/input_source.h"
#include "host/output_names.h"
#include "state/conversion_state.h"

namespace {

std::string upper_cased(std::string word) {
  // The inner cast keeps bytes above 0x7f from being passed on as negative numbers where char is
  // signed.
  for (char& ch : word) ch = static_cast<char>(console::toupper(static_cast<unsigned char>(ch)));
  return word;
}

// A word, or nothing when `may_decline` and the operator declines (Esc, or
// Enter alone).
bool read_upper_cased_word(bool may_decline, std::string& word) {
  if (!may_decline) {
    word = upper_cased(console::scan_word());
    return true;
  }
  if (!console::scan_word_or_nothing(word)) return false;
  word = upper_cased(word);
  return true;
}

// A name that cannot take the extensions (".UNG") is asked for again.
bool read_name(const char* direction, bool may_decline, std::string& name, OutputNames& names) {
  for (;;) {
    if (!read_upper_cased_word(may_decline, name)) return false;
    OutputExtensions extensions = extensions_of(State.Format);
    names = output_names(name, extensions.vector, extensions.documentation);
    // Only the name is asked for again after a refusal; the directory typed before it stands.
    if (names.refusal.empty()) return true;
    console::cprintf("\"%s\" %s.", name.c_str(), names.refusal.c_str());
    console::cprintf("\r\n\r\nEnter the %s filename (and extension): ", direction);
  }
}

// Input mode sets the input names and puts the outputs in the same directory: "C:\DATA" and
// "ROADS.UNG" give the input path "C:\DATA\ROADS.UNG". Output mode leaves the input names alone,
// but Size is replaced in both modes and then belongs to the name given last.
void build_names(int InOut, const std::string& path, const std::string& name, const OutputNames& names) {
  if (InOut > 0) {
    State.InName = name;
    State.InPath = path + '\\' + name;
  }
  State.Size = static_cast<std::ptrdiff_t>(names.kept);
  State.VecOutName = names.first;
  State.DvcOutName = names.second;
  State.VecOutPath = path + '\\' + State.VecOutName;
  State.DvcOutPath = path + '\\' + State.DvcOutName;
}

}  // namespace

void Intro() {
  console::clrscr();
  console::textcolor(console::LightMagenta);
  console::textbackground(console::DarkGray);
  console::cprintf("                                 Welcome to \r\n");
  console::cprintf("                                ** KAVLOR **\r\n\r\n");
  console::textcolor(console::Black);
  console::textbackground(console::Cyan);
  console::cprintf(" This program will translate ARC/Info \".UNG\" files (created from the UNGEN   ");
  console::cprintf("\r\n command) into IDRISI vector format files. The user must enter the path to   ");
  console::cprintf("\r\n the input file and then the filename itself (including extention). The user ");
  console::cprintf("\r\n may then accept the default, or change, the output path and filename of the ");
  OutputExtensions extensions = extensions_of(State.Format);
  console::cprintf("\r\n generated IDRISI vector file (%s) and documentation file (%s).          ",
                   extensions.vector, extensions.documentation);
  console::cprintf("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  console::textcolor(console::Red);
  console::textbackground(console::Black);
  console::cprintf("                         Press any key to continue...");
  console::getch();
}

namespace {

// The two prompts and their answers, the names built from them; false when
// the operator declines one (only when `may_decline`).
bool ask_path_and_name(int InOut, bool may_decline) {
  const char* direction = InOut > 0 ? "input" : "output";
  console::textcolor(console::Green);
  console::textbackground(console::Black);
  console::cprintf("\r\n\r\nEnter the full path to the %s filename: ", direction);
  std::string path;
  if (!read_upper_cased_word(may_decline, path)) return false;
  console::cprintf("\r\n\r\nEnter the %s filename (and extension): ", direction);
  std::string name;
  OutputNames names;
  if (!read_name(direction, may_decline, name, names)) return false;
  // State changes only once both answers are in, so declining either prompt leaves the earlier
  // names whole.
  build_names(InOut, path, name, names);
  return true;
}

// An input that cannot be opened is said so at once, and its directory and
// name are asked for again; declining ends the run as the failure to open
// it would.
void ask_until_input_opens() {
  // The problem found by the test is kept for the message in the body and for the failure if the
  // operator declines. Each new answer is tested in turn.
  for (std::string problem; !(problem = input_problem(State.InPath)).empty();) {
    console::clrscr();
    console::textcolor(console::Red);
    console::cprintf("%s was not opened! %s", State.InPath.c_str(), problem.c_str());
    console::textcolor(console::Green);
    console::cprintf("\r\nType the directory and the name again, or press Esc to end.");
    if (!ask_path_and_name(1, /*may_decline=*/true)) {
      console::clrscr();
      // InPath still names the file that problem describes, because a declined prompt changed
      // nothing. This call throws RunEnd and does not return to the loop.
      fail_not_opened(State.InPath, problem, false);
    }
  }
}

}  // namespace

void Propose_Names(int InOut) {
  console::clrscr();
  ask_path_and_name(InOut, /*may_decline=*/false);
  if (InOut > 0) ask_until_input_opens();
  // Asked after the retries, since each new input name also rebuilds the output paths.
  console::cprintf("\r\n\r\nAccept default Output path and filename: \"%s\" (Y/N)? ",
                   State.VecOutPath.c_str());
}

void Get_Filenames(int InOut) {
  Propose_Names(InOut);
  // A small y is stored as Y. Other keys are stored too, and what they mean is left to the reader
  // of OutFilenameOK.
  State.OutFilenameOK = static_cast<char>(console::toupper(console::getch()));
  console::clrscr();
}
