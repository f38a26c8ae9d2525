#include "input/pending_line.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/retry.h"
#include "host/system.h"
#include "output/output_files.h"
#include "state/conversion_state.h"

namespace {

// An unnamed file beside the outputs, else in the temporary directory: it
// goes with its descriptor, however the run ends.
int unnamed_spill_file() {
  HostPath out = host_path_for_output(State.VecOutPath);
  if (out.error.empty() && !out.path.empty()) {
    int fd = host_files().unnamed_file(directory_of(out.path).c_str());
    if (fd >= 0) return fd;
  }
  return host_files().unnamed_file(temporary_directory().c_str());
}

[[noreturn]] void fail_spilling(const char* reason) {
  fail(std::string("A line too long to be held in memory could not be put in a temporary file: ") + reason);
}

}  // namespace

PendingLine::~PendingLine() {
  if (fd_ >= 0) host_files().close(fd_);
}

void PendingLine::append(std::string_view bytes) {
  text_.append(bytes);
  if (text_.size() >= MemoryBound) spill();
}

void PendingLine::clear() {
  text_.clear();
  spilled_ = 0;
}

void PendingLine::spill() {
  if (fd_ < 0) {
    fd_ = unnamed_spill_file();
    if (fd_ < 0) fail_spilling(error_text(errno).c_str());
  }
  std::string_view text = text_.text();
  while (!text.empty()) {
    ssize_t written = retry_interrupted(
        [&] { return host_files().pwrite(fd_, text.data(), text.size(), static_cast<off_t>(spilled_)); });
    if (written <= 0) fail_spilling(written < 0 ? error_text(errno).c_str() : "nothing was written");
    spilled_ += static_cast<std::uint64_t>(written);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  text_.clear();
}

void PendingLine::write_record(std::uint64_t vertices) {
  if (spilled_ == 0) {
    Line_Text_Rite(vertices, text_.text());
    clear();
    return;
  }
  Line_Text_Rite(vertices, {});
  constexpr std::size_t Block = std::size_t{256} * 1024;
  std::unique_ptr<char[]> block(new char[Block]);
  for (std::uint64_t at = 0; at < spilled_;) {
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(Block, spilled_ - at));
    ssize_t got = retry_interrupted(
        [&] { return host_files().pread(fd_, block.get(), wanted, static_cast<off_t>(at)); });
    if (got <= 0) fail_spilling(got < 0 ? error_text(errno).c_str() : "it became shorter");
    Records_Rite({block.get(), static_cast<std::size_t>(got)});
    at += static_cast<std::uint64_t>(got);
  }
  Records_Rite(text_.text());
  clear();
}
