#include "input/input_opening.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "entries/entries.h"
#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/input_file.h"
#include "host/input_source.h"
#include "input/entry_layout.h"
#include "input/kind_detection.h"
#include "numbers/char_classes.h"
#include "state/conversion_state.h"

namespace {

// Opens the input for reading, or ends the run saying why it cannot be. A
// copy of an input that gives its data once goes beside the outputs.
std::unique_ptr<InputFile> open_input() {
  InputRequest request;
  request.shown = State.InPath;
  request.descriptor = State.InputDescriptor;
  HostPath out = output_host_path(State.VecOutPath);
  if (out.error.empty() && !out.path.empty()) request.copy_directory = directory_of(out.path);
  OpenedInput opened = open_input_file(request);
  if (opened.copied) State.InputCopied = true;
  return std::move(opened.file);
}

// Whether `text` holds a byte that no text file has: a NUL, or a control
// character other than white space and the Ctrl-Z of a DOS file's end.
bool holds_binary(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 && class_of(ch) == CharClass::Field && ch != CtrlZ;
  });
}

// The last line of the input that is not blank, trimmed, as far as its last
// few bytes hold it.
std::string last_line_text(const InputFile& input) {
  char tail[64];
  off_t start = std::max<off_t>(0, input.byte_size() - static_cast<off_t>(sizeof tail));
  ssize_t count = host_files().pread(input.descriptor(), tail,
                                     static_cast<std::size_t>(input.byte_size() - start), start);
  std::string_view text(tail, count > 0 ? static_cast<std::size_t>(count) : 0);
  text = text.substr(0, text.find(CtrlZ));
  std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
  if (last == std::string_view::npos) return {};
  text = text.substr(0, last + 1);
  std::size_t line_start = text.find_last_of('\n');
  text = line_start == std::string_view::npos ? text : text.substr(line_start + 1);
  std::size_t first = text.find_first_not_of(" \t\r\v\f");
  return std::string(text.substr(first));
}

// Why an input whose last lines tell neither kind is no ungenerate file at
// all, for the files most often given by mistake: an IDRISI vector file (an
// output given as the input), a binary file, a text of other lines. An
// empty text when it may be an ungenerate file that lost its END.
std::string no_ungenerate_file(InputFile& input) {
  std::string_view start = input.ahead(512);
  if (holds_binary(start)) return "not an ungenerate file: it holds bytes that are no text";
  std::string last = last_line_text(input);
  if (last == "0 0") return "not an ungenerate file: its last line is 0 0, as an IDRISI vector file's is";
  std::size_t first = start.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  char ch = start[first];
  bool number_start = (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.';
  if (!number_start && !spells_end(start.substr(first, 3)))
    return "not an ungenerate file: its first line does not begin with a number or END";
  return {};
}

[[noreturn]] void refuse_tail(bool beyond_limit) {
  std::string other = no_ungenerate_file(*State.Input);
  std::string reason = !other.empty() ? other
                       : beyond_limit ? "the last lines that are not blank do not begin within the last " +
                                            std::to_string(TailLimit / (1024 * 1024)) + " MiB of the input"
                                      : "the last line that is not blank must begin with END";
  fail_on_status_line("End of File reached...exiting program",
                      State.InPath + ": End of File reached...exiting program (" + reason + ")");
}

// The answer to `question` from the whole input, read from its start,
// where it stands, to where the answer is known; then back to its start.
EntryFinding finding_of_whole_input(InputFile& input, EntryQuestion question, bool three_d) {
  EntryCheck check(question, three_d);
  for (bool last = false; !last && !check.settled();) {
    std::string_view span = input.next_span(last);
    check.read(span, last);
    input.pass(span.size(), static_cast<std::uint64_t>(std::count(span.begin(), span.end(), '\n')));
  }
  input.resume_at(0, 1);
  input.pass_byte_order_mark();
  return check.finding();
}

// How the entries are to be read, from the input's start, where it stands
// and stays: the kind `kind` from the tail or the command line, and what
// the first entries tell. The look-ahead tells, but for the rare first
// entry that goes on behind it, and a point file laid out as lines there,
// which the whole input is read for. A point file that is a line file
// without its final END is refused.
entries::Layout layout_of_input(char kind) {
  InputFile& input = *State.Input;
  GivenLayout given;
  given.tail_lines = kind == 'L';
  given.kind = State.Options.kind;
  given.three_d = State.Options.three_d;
  std::string_view start = input.ahead(LayoutLookAhead);
  LayoutDecision decision = decide_layout(start, start.size() < LayoutLookAhead, given);
  if (decision.ask != EntryQuestion::None) {
    given.found = finding_of_whole_input(input, decision.ask, decision.ask_three_d);
    start = input.ahead(LayoutLookAhead);
    decision = decide_layout(start, start.size() < LayoutLookAhead, given);
  }
  if (decision.lost_final_end)
    fail_at(input.name(), decision.lost_final_end->last_line, "the final END", "the end of the input",
            entries::LineFileHint);
  return decision.layout;
}

// The one place the layout becomes the run's: the kind, and how its
// entries are read.
void take_layout(const entries::Layout& layout) {
  State.File_ID = layout.lines ? 'L' : 'P';
  State.Polygons = layout.polygons;
  State.ThreeD = layout.three_d;
}

// The kind the command line names, or the kind the input's last lines tell:
// 'P' or 'L', or 0 when they tell neither.
DetectedKind input_kind() {
  if (State.Options.kind) return {*State.Options.kind == InputKind::Points ? 'P' : 'L', false};
  return detect_kind(State.Input->descriptor(), State.Input->byte_size(), State.InPath);
}

const char* processing_text(const entries::Layout& layout) {
  if (!layout.lines) return "Processing point file... ";
  return layout.polygons ? "Processing polygon file... " : "Processing line file... ";
}

}  // namespace

void Open_In_File() {
  State.Input = open_input();
  DetectedKind detected = input_kind();
  char kind = detected.kind;
  State.Input->pass_byte_order_mark();

  console::window(1, 1, console::Screen::Columns, 1);
  console::textcolor(console::Red);
  console::textbackground(console::LightGray);
  if (kind == 0) refuse_tail(detected.beyond_limit);
  entries::Layout layout = layout_of_input(kind);
  console::cprintf("%s", processing_text(layout));
  console::delay(2000);
  take_layout(layout);
  console::clrscr();
}
