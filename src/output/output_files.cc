#include "output/output_files.h"

#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/name_locks.h"
#include "numbers/vector_records.h"
#include "state/conversion_state.h"

namespace {

// The binary vector file's writer, for the run whose outputs are open.
std::unique_ptr<BinaryVectorFile> binary_writer;

// File_ID and Polygons must be settled before Open_Out_File, which hands this type to the binary
// writer once, at its creation.
binary_record::ObjectType object_type_of_input() {
  if (State.File_ID == 'P') return binary_record::ObjectType::Point;
  return State.Polygons ? binary_record::ObjectType::Polygon : binary_record::ObjectType::Line;
}

StagedOutput& vector_file() {
  if (!State.VecOutput) fail("Internal error: the vector file is not open");
  return *State.VecOutput;
}

// An output that cannot be created: which of the files it is, for arguments
// given the wrong way round, is said behind the reason.
[[noreturn]] void not_created(const std::string& path, const std::string& reason) {
  fail_not_opened(path, reason + " (an output)", /*black_background=*/true);
}

std::unique_ptr<StagedOutput> create_output(const std::string& path) {
  HostPath host = output_host_path(path);
  if (!host.error.empty()) not_created(path, host.error);
  std::string missing = missing_directory(path);
  if (!missing.empty()) not_created(path, "The directory " + missing + " does not exist");
  std::optional<FileIdentity> input;
  if (State.Input) input = FileIdentity{State.Input->info(), State.Input->host_path()};
  std::string reason;
  auto file = StagedOutput::create(path, host.path, input, reason);
  if (!file) not_created(path, reason);
  return file;
}

// The input as named, before it is opened, so that what recovers a killed
// run's outputs never takes it for a file of that run's.
std::optional<FileIdentity> named_input() {
  if (State.InputDescriptor >= 0 || State.InPath.empty()) return std::nullopt;
  HostPath in = host_path_for(State.InPath);
  FileIdentity identity{{}, in.path};
  if (!in.error.empty() || host_files().stat(in.path.c_str(), &identity.info) != 0) return std::nullopt;
  return identity;
}

}  // namespace

void Recover_Out_Files() {
  HostPath vec = output_host_path(State.VecOutPath);
  HostPath dvc = output_host_path(State.DvcOutPath);
  if (!vec.error.empty() || !dvc.error.empty() || vec.path.empty() || dvc.path.empty()) return;
  tell_lock_waits_with([](const std::string& notice) { console::error_message(notice); });
  std::string failure =
      recover_outputs(State.VecOutPath, vec.path, State.DvcOutPath, dvc.path, named_input());
  if (!failure.empty()) fail(failure);
}

void Open_Out_File() {
  binary_writer.reset();
  tell_lock_waits_with([](const std::string& notice) { console::error_message(notice); });
  State.VecOutput = create_output(State.VecOutPath);
  State.DvcOutput = create_output(State.DvcOutPath);
  // A link from one output to the other would have both written into one.
  if (State.VecOutput->same_place(*State.DvcOutput))
    fail_not_opened(State.VecOutPath, "It is the same file as " + State.DvcOutPath,
                    /*black_background=*/true);
  if (State.Options.format == OutputFormat::Binary)
    binary_writer = std::make_unique<BinaryVectorFile>(*State.VecOutput, object_type_of_input());
}

BinaryVectorFile* binary_vector_writer() { return binary_writer.get(); }

BinaryVectorFile& binary_vector_file() {
  if (!binary_writer) fail("Internal error: the binary vector file is not open");
  return *binary_writer;
}

void Open_Discarding_Out_Files() {
  Open_Out_File();
  State.VecOutput->discard_writes();
  State.DvcOutput->discard_writes();
}

void Line_Text_Rite(std::int32_t FeatureId, std::size_t VertexCount, std::string_view vertex_lines) {
  StagedOutput& vec = vector_file();
  vec.advance(
      vector_record::write_line_header(vec.reserve(vector_record::HeaderRoom), FeatureId, VertexCount));
  vec.write(vertex_lines);
}

void Records_Rite(std::string_view records) { vector_file().write(records); }

void Terminator_Rite() {
  if (binary_writer) {
    binary_writer->finish(vector_file());
    // Islands are parts of their polygon's record, not features of their own.
    State.FeatureCount = binary_writer->features();
  } else {
    vector_file().write("0 0\r\n");
  }
}

void Close_Out_Files() {
  if (!State.VecOutput || !State.DvcOutput) fail("Internal error: the output files are not open");
  // Both files are finished before either is moved, and State lets go of them once the move has
  // reported no failure.
  State.VecOutput->finish();
  State.DvcOutput->finish();
  std::string failure = move_into_place(*State.VecOutput, *State.DvcOutput);
  if (!failure.empty()) fail(failure);
  binary_writer.reset();
  State.VecOutput.reset();
  State.DvcOutput.reset();
}
