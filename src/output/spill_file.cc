/*
 * Keeps a record's bytes on disk until its end, then copies them into the output. append() makes
 * the file when first needed and writes at size_, the count of valid bytes, which also bounds
 * copy_to(). Once clear() has zeroed it, later bytes overwrite the old ones in the same file.
 */
#include "output/spill_file.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/retry.h"
#include "host/system.h"
#include "state/conversion_state.h"

namespace {

int unnamed_spill_file() {
  HostPath out = output_host_path(State.VecOutPath);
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

SpillFile::~SpillFile() {
  if (fd_ >= 0) host_files().close(fd_);
}

void SpillFile::append(std::string_view bytes) {
  if (fd_ < 0) {
    fd_ = unnamed_spill_file();
    if (fd_ < 0) fail_spilling(error_text(errno).c_str());
  }
  int error = write_all(bytes, [&](const char* at, std::size_t size, std::size_t done) {
    return host_files().pwrite(fd_, at, size, static_cast<off_t>(size_ + done));
  });
  if (error != 0) fail_spilling(error_text(error).c_str());
  // Advanced only after the whole write, since `done` is counted from the old size_.
  size_ += bytes.size();
}

void SpillFile::copy_to(StagedOutput& file) const {
  constexpr std::size_t Block = std::size_t{256} * 1024;
  static_assert(Block <= StagedOutput::BufferSize);
  for (std::uint64_t at = 0; at < size_;) {
    auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(Block, size_ - at));
    char* out = file.reserve(wanted);
    ssize_t got =
        retry_interrupted([&] { return host_files().pread(fd_, out, wanted, static_cast<off_t>(at)); });
    // A read of 0 would leave `at` unchanged and loop forever, so it fails too; a short read just
    // goes round again.
    if (got <= 0) fail_spilling(got < 0 ? error_text(errno).c_str() : "it became shorter");
    file.advance(out + got);
    at += static_cast<std::uint64_t>(got);
  }
}
