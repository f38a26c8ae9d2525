#include "dialogue/dialogue.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "host/output_names.h"
#include "state/conversion_state.h"

namespace {

std::string upper_cased(std::string word) {
  for (char& ch : word) ch = static_cast<char>(console::toupper(static_cast<unsigned char>(ch)));
  return word;
}

std::string read_upper_cased_word() { return upper_cased(console::scan_word()); }

// A name that cannot take the extensions (".UNG") is asked for again.
std::string read_name(const char* direction, OutputNames& names) {
  for (;;) {
    std::string name = read_upper_cased_word();
    OutputExtensions extensions = extensions_of(State.Format);
    names = output_names(name, extensions.vector, extensions.documentation);
    if (names.refusal.empty()) return name;
    console::cprintf("\"%s\" %s.", name.c_str(), names.refusal.c_str());
    console::cprintf("\r\n\r\nEnter the %s filename (and extension): ", direction);
  }
}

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

void Propose_Names(int InOut) {
  const char* direction = InOut > 0 ? "input" : "output";
  console::clrscr();
  console::textcolor(console::Green);
  console::textbackground(console::Black);

  console::cprintf("\r\n\r\nEnter the full path to the %s filename: ", direction);
  std::string path = read_upper_cased_word();
  console::cprintf("\r\n\r\nEnter the %s filename (and extension): ", direction);
  OutputNames names;
  std::string name = read_name(direction, names);
  build_names(InOut, path, name, names);

  console::cprintf("\r\n\r\nAccept default Output path and filename: \"%s\" (Y/N)? ",
                   State.VecOutPath.c_str());
}

void Get_Filenames(int InOut) {
  Propose_Names(InOut);
  State.OutFilenameOK = static_cast<char>(console::toupper(console::getch()));
  console::clrscr();
}
