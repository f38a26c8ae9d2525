#include "dialogue/dialogue.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "console/utf8.h"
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

// The answers of a round, as typed: the first one that shared its line
// with more words, and those words; empty while none has. An unquoted name
// with a blank reads as two words, the second answering the next question,
// so this is what the operator may have meant as one name.
using SharedLine = std::string;

void note_shared_line(const std::string& word, SharedLine& shared) {
  std::string rest = console::pending_words();
  if (!shared.empty() || rest.empty()) return;
  shared = word + ' ' + rest;
  std::replace(shared.begin(), shared.end(), '\t', ' ');
}

// A word, or nothing when `may_decline` and the operator declines (Esc, or
// Enter alone).
bool read_upper_cased_word(bool may_decline, std::string& word, SharedLine& shared) {
  if (!may_decline)
    word = console::scan_word();
  else if (!console::scan_word_or_nothing(word))
    return false;
  note_shared_line(word, shared);
  word = upper_cased(word);
  return true;
}

// After an answer is refused, the words typed behind it answer nothing;
// where an answer shared its line with more words, the operator learns how
// a name with blanks is typed.
void after_refusal(SharedLine& shared) {
  console::drop_pending_words();
  if (shared.empty()) return;
  console::cprintf("\r\nIf \"%s\" is one name, type it in double quotes.", shared.c_str());
  shared.clear();
}

// A name that cannot take the extensions (".UNG") is asked for again.
bool read_name(const char* direction, bool may_decline, std::string& name, OutputNames& names,
               SharedLine& shared) {
  for (;;) {
    if (!read_upper_cased_word(may_decline, name, shared)) return false;
    OutputExtensions extensions = extensions_of(State.Options.format);
    names = output_names(name, extensions.vector, extensions.documentation);
    if (names.refusal.empty()) return true;
    console::cprintf("\"%s\" %s.", name.c_str(), names.refusal.c_str());
    after_refusal(shared);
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

// The cells a text takes on the screen: one a whole UTF-8 character, one a
// byte that is none; the offset each begins at.
std::vector<std::size_t> cell_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    char32_t code = 0;
    std::size_t length =
        static_cast<unsigned char>(text[i]) < 0x80 ? 0 : console::utf8::character_at(text.substr(i), code);
    i += std::max<std::size_t>(length, 1);
  }
  return starts;
}

// The proposal's own text takes 51 columns around the path; the cursor
// waits behind it on the same row.
constexpr std::size_t ProposalPathRoom = console::Screen::Columns - 1 - 51;
constexpr std::string_view Elision = "...";

// The path as the proposal shows it: whole where it fits, else its start
// and its end (the file's name) with "..." between them.
std::string fitted(const std::string& path) {
  std::vector<std::size_t> starts = cell_starts(path);
  if (starts.size() <= ProposalPathRoom) return path;
  std::size_t name_start = path.find_last_of("\\/");
  std::size_t name_cells =
      static_cast<std::size_t>(starts.end() - std::lower_bound(starts.begin(), starts.end(), name_start));
  std::size_t tail = std::min(name_cells, ProposalPathRoom - Elision.size() - 6);
  std::size_t head = ProposalPathRoom - Elision.size() - tail;
  return path.substr(0, starts[head]) + std::string(Elision) + path.substr(starts[starts.size() - tail]);
}

// The key that switches the format, its text as long in either format so
// that one covers the other when the proposal is written again.
constexpr std::string_view ToBinaryKey =
    "Press B for the binary .vct and .vdc that QGIS and GDAL open instead.";
constexpr std::string_view ToTextKey = "Press B for the text .VEC and .DVC of IDRISI for DOS instead.";

std::string format_key_text() {
  std::string text(State.Options.format == OutputFormat::Binary ? ToTextKey : ToBinaryKey);
  text.resize(std::max(ToBinaryKey.size(), ToTextKey.size()), ' ');
  return text;
}

// Rows a text takes from the left column, with room for the cursor's wrap
// behind a full row.
int rows_of(std::string_view text) {
  return static_cast<int>(cell_starts(text).size()) / console::Screen::Columns + 1;
}

// Below the proposal, whose end the cursor stands at: the path in full
// where it was cut, and the key that switches the format; left out where
// the screen has no room for them. The cursor goes back where it was.
void write_below_proposal() {
  int col = console::wherex();
  int row = console::wherey();
  std::vector<std::string> lines;
  if (fitted(State.VecOutPath) != State.VecOutPath) lines.push_back("In full: " + State.VecOutPath);
  lines.push_back(format_key_text());
  int last = row + 1;
  for (const std::string& line : lines) last += rows_of(line) + 1;
  if (last - 1 > console::Screen::Rows) return;
  int next = row + 2;
  for (const std::string& line : lines) {
    console::gotoxy(1, next);
    console::cprintf("%s", line.c_str());
    next += rows_of(line) + 1;
  }
  console::gotoxy(col, row);
}

// The proposal, two rows below the cursor, the cursor left behind it.
void write_proposal() {
  console::cprintf("\r\n\r\nAccept default Output path and filename: \"%s\" (Y/N)? ",
                   fitted(State.VecOutPath).c_str());
  write_below_proposal();
}

// Every output name ends in the extension its format gives it.
void replace_extension(std::string& name, std::string_view extension) {
  name.replace(name.size() - extension.size(), extension.size(), extension);
}

// B at the proposal, behind which the cursor waits: the other format's
// extensions, the proposal written again where it stands (its text is as
// long in either format).
void switch_format() {
  State.Options.format =
      State.Options.format == OutputFormat::Binary ? OutputFormat::Text : OutputFormat::Binary;
  OutputExtensions extensions = extensions_of(State.Options.format);
  for (std::string* name : {&State.VecOutName, &State.VecOutPath})
    replace_extension(*name, extensions.vector);
  for (std::string* name : {&State.DvcOutName, &State.DvcOutPath})
    replace_extension(*name, extensions.documentation);
  console::gotoxy(1, console::wherey() - 2);
  write_proposal();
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
  OutputExtensions extensions = extensions_of(State.Options.format);
  console::cprintf("\r\n generated IDRISI vector file (%s) and documentation file (%s).          ",
                   extensions.vector, extensions.documentation);
  console::cprintf("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  // The options, in the blank rows between the description and the key.
  int row = console::wherey();
  console::textcolor(console::Cyan);
  console::textbackground(console::Black);
  console::gotoxy(1, row - 9);
  console::cprintf(" Options on the command line choose the output format, the span and its unit");
  console::cprintf("\r\n and more: kavlor --help lists them. At the proposal of the output files, B");
  console::cprintf("\r\n switches between .VEC/.DVC (IDRISI for DOS) and .vct/.vdc (QGIS, GDAL).");
  console::gotoxy(1, row);
  console::textcolor(console::Red);
  console::textbackground(console::Black);
  console::cprintf("                         Press any key to continue...");
  console::getch();
}

namespace {

// The two prompts and their answers, the names built from them; false when
// the operator declines one (only when `may_decline`).
bool ask_path_and_name(int InOut, bool may_decline, SharedLine& shared) {
  const char* direction = InOut > 0 ? "input" : "output";
  shared.clear();
  console::textcolor(console::Green);
  console::textbackground(console::Black);
  console::cprintf("\r\n\r\nEnter the full path to the %s filename: ", direction);
  std::string path;
  if (!read_upper_cased_word(may_decline, path, shared)) return false;
  console::cprintf("\r\n\r\nEnter the %s filename (and extension): ", direction);
  std::string name;
  OutputNames names;
  if (!read_name(direction, may_decline, name, names, shared)) return false;
  build_names(InOut, path, name, names);
  return true;
}

// A refused answer: its message in red at the top of a clear screen, what
// the operator may do about it, and the two prompts again; declining ends
// the run with `end`.
template <typename End>
void ask_again(int InOut, const std::string& message, SharedLine& shared, End end) {
  console::clrscr();
  console::textcolor(console::Red);
  console::cprintf("%s", message.c_str());
  console::textcolor(console::Green);
  after_refusal(shared);
  console::cprintf("\r\nType the directory and the name again, or press Esc to end.");
  if (!ask_path_and_name(InOut, /*may_decline=*/true, shared)) {
    console::clrscr();
    end();
  }
}

// An input that cannot be opened is said so at once, and its directory and
// name are asked for again; declining ends the run as the failure to open
// it would.
void ask_until_input_opens(SharedLine& shared) {
  for (std::string problem; !(problem = input_problem(State.InPath)).empty();) {
    ask_again(1, State.InPath + " was not opened! " + problem, shared,
              [&] { fail_not_opened(State.InPath, problem, false); });
  }
}

// The outputs' directory is checked as soon as it is named, as the input
// is: the names are asked for again, and declining ends the run as the
// failure to create the outputs would.
void ask_until_output_directory_exists(SharedLine& shared) {
  for (;;) {
    std::size_t end = State.VecOutPath.find_last_of("\\/");
    std::string directory = State.VecOutPath.substr(0, std::max<std::size_t>(end, 1));
    DirectoryProblem problem = output_directory_problem(directory);
    if (problem.reason.empty()) return;
    std::string message = problem.missing ? "The directory " + directory + " was not found! " + problem.reason
                                          : directory + " is not a directory!";
    ask_again(-1, message, shared, [&] { fail_not_opened(State.VecOutPath, problem.reason, false); });
  }
}

}  // namespace

void Propose_Names(int InOut) {
  console::clrscr();
  SharedLine shared;
  ask_path_and_name(InOut, /*may_decline=*/false, shared);
  if (InOut > 0)
    ask_until_input_opens(shared);
  else
    ask_until_output_directory_exists(shared);
  write_proposal();
}

void Get_Filenames(int InOut) {
  Propose_Names(InOut);
  int key = console::toupper(console::getch());
  for (; key == 'B'; key = console::toupper(console::getch())) switch_format();
  State.OutFilenameOK = static_cast<char>(key);
  console::clrscr();
}
