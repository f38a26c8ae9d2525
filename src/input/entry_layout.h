// How the entries of an input are laid out, decided once before the first
// is read, from the look-ahead of the input's start and what the command
// line and the input's tail have settled: a point or a line file, whether a
// line file holds polygons, whether the entries are 3D (a Z after every X
// and Y), and whether a point file is a line file that lost its final END.
// Pure: the same bytes give the same layout, whoever reads them. The fields
// are split as the entry grammar splits them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "entries/entries.h"
#include "host/input_file.h"
#include "state/conversion_state.h"

// The bytes of the input's start that the layout is decided from.
inline constexpr std::size_t LayoutLookAhead = InputFile::MostAhead;
// The lines looked at for the 3D layout, at most: those that are not blank,
// within the look-ahead.
inline constexpr int LayoutLines = 100;

// What the first entry of a line file, or every entry of a point file, is
// looked through for, where the look-ahead may end before they do.
enum class EntryQuestion {
  None,
  // The first entry is a polygon: an ID line of three numbers (the ID and
  // its label point) followed by a ring (of vertices of three numbers each
  // in 3D input): one of at least four vertices whose last is its first
  // (their values as read), or one that does not close, of at least three
  // vertices each alone on its line, whose last is not the point on the ID
  // line either (which would make it a closed line whose first vertex
  // stands on its ID line). Anything malformed is no polygon: the reader
  // will say what is wrong with it.
  FirstEntryIsPolygon,
  // The entries are laid out as 2D lines' or polygons' (a first line of
  // one number or three, then at least two lines of two numbers each, then
  // END) and nothing else, with only white space after the last END. Read
  // as points, such a file may come out as points without a fault, or fail
  // far from the cause: it is a line file that lost its final END.
  EntriesAreLines,
};

// The answer to an EntryQuestion, from the whole input.
struct EntryFinding {
  bool holds = false;
  std::uint64_t last_line = 1;  // the line the input ends on
};

// What is settled before the entries are looked at.
struct GivenLayout {
  bool tail_lines = false;            // the input's tail tells a line file
  std::optional<InputKind> kind;      // the command line's, over the tail's
  std::optional<bool> three_d;        // the command line's
  std::optional<EntryFinding> found;  // the answer asked for by a decision before
};

struct LayoutDecision {
  entries::Layout layout;
  // A point file that is a line file without its final END: refused, at
  // `lost_final_end.last_line`.
  std::optional<EntryFinding> lost_final_end;
  // The look-ahead ended before this could be answered: ask it of the whole
  // input (EntryCheck) and decide again with the finding in `given.found`.
  EntryQuestion ask = EntryQuestion::None;
  bool ask_three_d = false;  // the vertices of the first entry have a Z
};

// The layout of the input whose first bytes are `start` (at most
// LayoutLookAhead of them; `whole_input`: all of it).
LayoutDecision decide_layout(std::string_view start, bool whole_input, const GivenLayout& given);

// An EntryQuestion asked of the input from its start, read piece by piece.
class EntryCheck {
 public:
  EntryCheck(EntryQuestion question, bool three_d) : question_(question), three_d_(three_d) {}
  // Reads `text`, which goes on from the last text read and ends after a
  // line end or a blank, so that no field goes on behind it (`last`: the
  // input ends with it).
  void read(std::string_view text, bool last);
  // Whether the answer is known (the last text read, or an early one).
  bool settled() const { return settled_; }
  EntryFinding finding() const { return {holds_, line_ends_ + 1}; }

 private:
  void take(std::string_view field, std::uint64_t line_ends_before);
  void settle(bool holds) {
    settled_ = true;
    holds_ = holds;
  }
  void finish();
  // FirstEntryIsPolygon.
  void take_polygon_field(std::string_view field, bool after_line_end);
  void take_vertex_number(std::string_view field);
  bool ring_is_polygon() const;
  // EntriesAreLines.
  void take_lines_field(std::string_view field, bool after_line_end);
  void end_lines_line();

  EntryQuestion question_;
  bool three_d_;
  bool settled_ = false;
  bool holds_ = false;
  std::uint64_t line_ends_ = 0;
  bool line_end_behind_ = false;  // behind the last field of the last text read
  int line_fields_ = 0;           // the fields taken on the current line
  // FirstEntryIsPolygon: the ID line, then the ring's vertices.
  bool in_ring_ = false;
  bool label_is_number_[2] = {false, false};
  double label_[2] = {0, 0};
  std::uint64_t vertices_ = 0;
  int number_ = 0;  // of the vertex being read
  bool vertex_just_read_ = false;
  bool one_a_line_ = true;  // each vertex alone on its line
  double first_[2] = {0, 0};
  bool last_is_number_[2] = {false, false};
  double last_[2] = {0, 0};
  // EntriesAreLines.
  bool in_vertices_ = false;
  bool in_end_line_ = false;
  std::uint64_t entries_ = 0;
  int vertex_lines_ = 0;
};

// A number written with a decimal comma ("0,5", as the locales that write
// decimals so export them) on a line of two fields or more, among the lines
// of the input up to `line` (within its first MiB), none of which holds a
// full stop: its line and its text. A comma separates numbers in these
// files, so such an input fails, if at all, far from the cause.
struct DecimalComma {
  std::uint64_t line = 0;
  std::string text;
};
std::optional<DecimalComma> decimal_comma_up_to(const InputFile& input, std::uint64_t line);
