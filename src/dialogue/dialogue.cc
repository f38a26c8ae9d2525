#include "dialogue/dialogue.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "state/conversion_state.h"

namespace {

// The extension that ".VEC" and ".DVC" replace: a full stop and three letters.
constexpr std::size_t ExtensionLength = 4;

std::string upper_cased(std::string word) {
  for (char& ch : word) ch = static_cast<char>(console::toupper(static_cast<unsigned char>(ch)));
  return word;
}

std::string read_upper_cased_word() { return upper_cased(console::scan_word()); }

// A name too short for the extension would have its new extension start
// before the name itself; such a name is asked for again.
std::string read_name(const char* direction) {
  for (;;) {
    std::string name = read_upper_cased_word();
    if (name.size() >= ExtensionLength) return name;
    console::cprintf("\"%s\" is too short to take the .VEC and .DVC extensions.", name.c_str());
    console::cprintf("\r\n\r\nEnter the %s filename (and extension): ", direction);
  }
}

void build_names(int InOut, const std::string& path, const std::string& name) {
  if (InOut > 0) {
    State.InName = name;
    State.InPath = path + '\\' + name;
  }
  State.Size = static_cast<std::ptrdiff_t>(name.size() - ExtensionLength);
  std::string_view stem = std::string_view(name).substr(0, name.size() - ExtensionLength);
  State.VecOutName = std::string(stem) + ".VEC";
  State.DvcOutName = std::string(stem) + ".DVC";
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
  console::cprintf("\r\n generated IDRISI vector file (.VEC) and documentation file (.DVC).          ");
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
  std::string name = read_name(direction);
  build_names(InOut, path, name);

  console::cprintf("\r\n\r\nAccept default Output path and filename: \"%s\" (Y/N)? ",
                   State.VecOutPath.c_str());
}

void Get_Filenames(int InOut) {
  Propose_Names(InOut);
  State.OutFilenameOK = static_cast<char>(console::toupper(console::getch()));
  console::clrscr();
}
