#include "output/output_files.h"

#include <cstring>
#include <optional>
#include <string>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "numbers/number_format.h"
#include "numbers/record_text.h"
#include "state/conversion_state.h"

namespace {

using number_format::write_integer;
using number_format::write_unsigned;

// Room enough for a record's first line: two numbers, a blank, CR LF.
constexpr std::size_t HeaderRoom = 2 * number_format::MaxIntegerLength + 3;

char* put(char* out, const char* text, std::size_t size) {
  std::memcpy(out, text, size);
  return out + size;
}

const CoordinateText NoText{};

StagedOutput& vector_file() {
  if (!State.VecOutput) fail("Internal error: the vector file is not open");
  return *State.VecOutput;
}

// A slot past the end of a table is a reader's mistake; it must not become
// a read out of bounds.
void require_slots(std::size_t count, std::size_t table_size) {
  if (count >= table_size) fail("Internal error: a record names a slot past the end of its table");
}

std::unique_ptr<StagedOutput> create_output(const std::string& path) {
  HostPath host = host_path_for(path);
  if (!host.error.empty()) fail_not_opened(path, host.error, /*black_background=*/true);
  std::optional<FileIdentity> input;
  if (State.Input) input = FileIdentity{State.Input->device(), State.Input->inode()};
  std::string reason;
  auto file = StagedOutput::create(path, host.path, input, reason);
  if (!file) fail_not_opened(path, reason, /*black_background=*/true);
  return file;
}

}  // namespace

void Open_Out_File() {
  State.VecOutput = create_output(State.VecOutPath);
  State.DvcOutput = create_output(State.DvcOutPath);
}

void Point_Rite(std::size_t PointCount) {
  bool texts = State.PointTextSlot == PointCount;
  State.PointTextSlot = 0;
  require_slots(PointCount, std::min(State.PointX.size(), State.PointY.size()));
  StagedOutput& vec = vector_file();
  char* out = vec.reserve(HeaderRoom + record_text::LineRoom);
  out = write_integer(out, State.Feature_ID);
  out = put(out, " 1\r\n", 4);
  const CoordinateText& x_text = texts ? State.PointXText : NoText;
  const CoordinateText& y_text = texts ? State.PointYText : NoText;
  vec.advance(record_text::write_coordinates(out, State.PointX[PointCount], x_text, State.PointY[PointCount],
                                             y_text));
}

void Line_Rite(std::size_t VertexCount) {
  bool texts = State.LineTextVertices == VertexCount;
  State.LineTextVertices = 0;
  require_slots(VertexCount, std::min(State.LineX.size(), State.LineY.size()));
  StagedOutput& vec = vector_file();
  char* out = vec.reserve(HeaderRoom);
  out = write_integer(out, State.Feature_ID);
  *out++ = ' ';
  out = write_unsigned(out, VertexCount);
  vec.advance(put(out, "\r\n", 2));
  if (texts) {
    vec.write(State.LineText.text());
    return;
  }
  for (std::size_t Counter = 1; Counter <= VertexCount; ++Counter) {
    out = vec.reserve(record_text::LineRoom + 1);
    *out++ = ' ';
    vec.advance(
        record_text::write_coordinates(out, State.LineX[Counter], NoText, State.LineY[Counter], NoText));
  }
}

void Terminator_Rite() { vector_file().write("0 0\r\n"); }

void Close_Out_Files() {
  if (!State.VecOutput || !State.DvcOutput) fail("Internal error: the output files are not open");
  State.VecOutput->finish();
  State.DvcOutput->finish();
  std::string failure = move_into_place(*State.VecOutput, *State.DvcOutput);
  if (!failure.empty()) fail(failure);
  State.VecOutput.reset();
  State.DvcOutput.reset();
}
