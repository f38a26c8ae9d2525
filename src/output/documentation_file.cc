#include "output/documentation_file.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "answers/answers.h"
#include "console/console.h"
#include "failure/run_end.h"
#include "output/output_files.h"
#include "state/conversion_state.h"

namespace {

void show_span_prompt() {
  console::cprintf("\r\nEnter the ground distance spanned by a co-ord distance of 1:   ");
}

// Typed at the terminal, a line that is not a number (or one out of range)
// is refused with its reason on the screen and asked again, rather than
// writing a span that nobody meant. From a script the span is the next line
// that is not blank, and nothing but a number.
double ask_span() {
  double CoordSpan = 0;
  if (!console::answers_typed()) {
    show_span_prompt();
    std::string answer = console::scan_line(true, "the span");
    std::string refusal = read_span(answer, CoordSpan);
    if (!refusal.empty()) fail(refusal);
    return CoordSpan;
  }
  for (;;) {
    show_span_prompt();
    std::string answer = console::scan_line(true, "the span");
    SpanProblem problem = span_problem(answer, CoordSpan);
    if (problem == SpanProblem::None) return CoordSpan;
    console::cprintf("\"%s\" %s\r\n", answer.c_str(), span_reason(problem).c_str());
  }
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
    const char* CoordUnit = unit_for_key(console::tolower(console::getch()));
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

// One "key : value" line of the binary vector file's documentation.
void add_line(std::string& text, std::string_view key, std::string_view value) {
  std::string line(key);
  line.resize(12, ' ');
  line += ": ";
  line += value;
  // GDAL takes a value with its blanks: none may trail.
  line.erase(line.find_last_not_of(' ') + 1);
  text += line + "\r\n";
}

// The reference system latlong, in any case.
bool names_latlong(std::string_view name) {
  constexpr std::string_view Latlong = "latlong";
  if (name.size() != Latlong.size()) return false;
  for (std::size_t at = 0; at < name.size(); ++at)
    if (console::tolower(static_cast<unsigned char>(name[at])) != Latlong[at]) return false;
  return true;
}

}  // namespace

std::string scientific(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%E", value);
  return text;
}

std::string shortest(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

std::string binary_documentation(const BinaryDocumentation& documentation) {
  const binary_record::RecordBox& bounds = documentation.bounds;
  std::string text;
  add_line(text, "file format", "IDRISI Vector A.1");
  add_line(text, "file title", "Conversion of " + title_of(documentation.input_path));
  add_line(text, "id type", "integer");
  add_line(text, "file type", "binary");
  add_line(text, "object type", documentation.object_type);
  add_line(text, "ref. system", documentation.ref_system);
  add_line(text, "ref. units", documentation.ref_units);
  add_line(text, "unit dist.", shortest(documentation.unit_distance));
  add_line(text, "min. X", shortest(bounds.min_x));
  add_line(text, "max. X", shortest(bounds.max_x));
  add_line(text, "min. Y", shortest(bounds.min_y));
  add_line(text, "max. Y", shortest(bounds.max_y));
  add_line(text, "pos'n error", "unknown");
  add_line(text, "resolution", "unknown");
  return text;
}

void Make_DVC() {
  console::textmode(2);
  console::clrscr();
  console::textcolor(console::Green);
  console::textbackground(console::Black);
  // Answers given with the command line's options are not asked for.
  double CoordSpan = State.Options.span ? *State.Options.span : ask_span();
  const char* CoordUnit = State.Options.unit != nullptr ? State.Options.unit : ask_unit();

  if (!State.DvcOutput) fail("Internal error: the documentation file is not open");
  if (State.Options.format == OutputFormat::Binary) {
    const std::string ref_system = State.Options.ref_system.value_or("plane");
    // A unit given with the options was told of before the run.
    if (State.Options.unit == nullptr && std::string_view(CoordUnit) != "deg" && names_latlong(ref_system))
      console::error_message(State.InPath + ": the unit answered is " + CoordUnit +
                             ", and latlong data are usually in degrees");
    State.DvcOutput->write(binary_documentation(
        {State.InPath, object_type(), ref_system, CoordUnit, CoordSpan, binary_vector_file().bounds()}));
    return;
  }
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
