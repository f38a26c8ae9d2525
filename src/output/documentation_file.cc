#include "output/documentation_file.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "failure/run_end.h"
#include "numbers/numbers.h"
#include "state/conversion_state.h"

namespace {

void show_span_prompt() {
  console::cprintf("\r\nEnter the ground distance spanned by a co-ord distance of 1:   ");
}

// Typed at the terminal, a line that gives no number (or one out of range)
// asks again, rather than writing a span that nobody typed. From a script the
// span is the next line that is not blank, and nothing but a number.
double ask_span() {
  double CoordSpan = 0;
  if (!console::answers_typed()) {
    show_span_prompt();
    std::string answer = console::scan_line(true, "the span");
    std::string refusal = read_span(answer, CoordSpan);
    if (!refusal.empty()) fail(refusal);
    return CoordSpan;
  }
  do show_span_prompt();
  while (!console::scan_number(CoordSpan));
  return CoordSpan;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view Blanks = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (console::tolower(static_cast<unsigned char>(a[i])) !=
        console::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void show_unit_prompt() {
  struct Piece {
    int color;
    const char* text;
  };
  static constexpr Piece Pieces[] = {
      {console::Green, "\r\n\r\nEnter the units of this measurement ("},
      {console::Red, " m"},
      {console::Green, ", "},
      {console::Red, "f"},
      {console::Green, "t, "},
      {console::Red, "k"},
      {console::Green, "m, m"},
      {console::Red, "i, d"},
      {console::Green, "eg, "},
      {console::Red, "r"},
      {console::Green, "ad): "},
  };
  for (const Piece& piece : Pieces) {
    console::textcolor(piece.color);
    console::cprintf("%s", piece.text);
  }
}

const char* unit_for(int CoordCode) {
  switch (CoordCode) {
    case 'm':
      return "m";
    case 'f':
      return "ft";
    case 'k':
      return "km";
    case 'i':
      return "mi";
    case 'd':
      return "deg";
    case 'r':
      return "rad";
    default:
      return nullptr;
  }
}

// At the terminal a key that names no unit asks again; from a script the
// unit is the next line, which must name one.
const char* ask_unit() {
  if (!console::answers_typed()) {
    show_unit_prompt();
    std::string answer = console::scan_line(false, "the unit");
    const char* CoordUnit = unit_named(answer);
    if (CoordUnit == nullptr) fail(unit_refusal(answer));
    return CoordUnit;
  }
  for (;;) {
    show_unit_prompt();
    const char* CoordUnit = unit_for(console::tolower(console::getch()));
    if (CoordUnit != nullptr) return CoordUnit;
  }
}

// The input path as the title line shows it: a control character (a line
// end in a file name) as '?', so that the title stays one line.
std::string title_of(std::string_view path) {
  std::string title(path);
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = '?';
  return title;
}

const char* object_type() {
  if (State.File_ID == 'P') return "point";
  return State.Polygons ? "polygon" : "line";
}

}  // namespace

std::string read_span(std::string_view answer, double& span) {
  double value = 0;
  switch (parse_coordinate(trimmed(answer), value)) {
    case NumberStatus::Ok:
      span = value;
      return {};
    case NumberStatus::OutOfRange:
      return "the span \"" + std::string(answer) + "\" is too large";
    case NumberStatus::NotANumber:
      break;
  }
  return "the span \"" + std::string(answer) + "\" is not a number";
}

const char* unit_named(std::string_view answer) {
  std::string_view name = trimmed(answer);
  if (name.size() == 1) return unit_for(console::tolower(static_cast<unsigned char>(name[0])));
  for (const char* unit : {"ft", "km", "mi", "deg", "rad"})
    if (same_letters(name, unit)) return unit;
  return nullptr;
}

std::string unit_refusal(std::string_view answer) {
  return "the unit \"" + std::string(answer) + "\" is not one of m, ft, km, mi, deg, rad";
}

std::string scientific(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%E", value);
  return text;
}

void Make_DVC() {
  console::textmode(2);
  console::clrscr();
  console::textcolor(console::Green);
  console::textbackground(console::Black);
  // Answers given with the command line's options are not asked for.
  double CoordSpan = State.GivenSpan ? *State.GivenSpan : ask_span();
  const char* CoordUnit = State.GivenUnit != nullptr ? State.GivenUnit : ask_unit();

  if (!State.DvcOutput) fail("Internal error: the documentation file is not open");
  std::string text = "title       : Conversion of " + title_of(State.InPath) + "\r\n";
  text += "data type   : integer\r\n";
  text += "file type   : ascii\r\n";
  text += std::string("object type : ") + object_type() + "\r\n";
  text += "coord. span :   " + scientific(CoordSpan) + "\r\n";
  text += std::string("coord. unit : ") + CoordUnit + "\r\n";
  text += "min X       : " + scientific(State.MinX) + "\r\n";
  text += "max X       : " + scientific(State.MaxX) + "\r\n";
  text += "min Y       : " + scientific(State.MinY) + "\r\n";
  text += "max Y       : " + scientific(State.MaxY) + "\r\n";
  State.DvcOutput->write(text);
}
