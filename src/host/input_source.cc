#include "host/input_source.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/retry.h"
#include "host/system.h"

namespace {

constexpr std::size_t CopyChunk = std::size_t{256} * 1024;

const char* not_regular_reason(mode_t mode) {
  return S_ISDIR(mode) ? "It is a directory, not a file." : "It is not a regular file.";
}

// A pipe, a FIFO or a socket gives its data once.
bool read_once(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

bool disk_full(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }

// The bytes still free on the file system of `fd`, or of `directory`; the
// most there can be when the host does not say of `fd`, none when it does
// not say of `directory`.
std::uint64_t room_left(int fd) {
  std::uint64_t bytes = 0;
  return host_files().free_space(fd, nullptr, bytes) ? bytes : UINT64_MAX;
}
std::uint64_t room_in(const std::string& directory) {
  std::uint64_t bytes = 0;
  return host_files().free_space(-1, directory.c_str(), bytes) ? bytes : 0;
}

// A directory as the messages name it: whole, from the root.
std::string shown(const std::string& directory) {
  std::string full = host_files().full_path(directory.c_str());
  return full.empty() ? directory : full;
}

// The copy of an input that gives its data once, as it grows.
class InputCopy {
 public:
  InputCopy(const InputRequest& request, int source) : request_(request), source_(source) {
    if (!request.copy_directory.empty()) {
      directory_ = request.copy_directory;
      fd_ = host_files().unnamed_file(directory_.c_str());
    }
    if (fd_ < 0) open_in_temporary_directory();
  }

  // Appends `size` bytes. When the disk beside the outputs is full, the copy
  // moves to the temporary directory and goes on there.
  void append(const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t put = retry_interrupted([&] { return host_files().write(fd_, data, size); });
      if (put < 0 && disk_full(errno) && !in_temporary_directory_) {
        full_directory_ = directory_;
        move_to_temporary_directory();
        continue;
      }
      if (put <= 0) fail_here(put < 0 ? errno : ENOSPC);
      data += put;
      size -= static_cast<std::size_t>(put);
      size_ += static_cast<std::size_t>(put);
    }
  }

  // The finished copy, at its start; the source is closed. A copy that
  // leaves less room beside the outputs than it takes itself would leave
  // too little for them: it goes to the temporary directory where that has
  // the room.
  int take() {
    host_files().close(source_);
    source_ = -1;
    if (!in_temporary_directory_ && room_left(fd_) < size_ && room_in(temporary_directory()) > size_) {
      full_directory_ = directory_;
      move_to_temporary_directory();
    }
    if (host_files().seek(fd_, 0, SEEK_SET) != 0) fail_here(errno);
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  [[noreturn]] void fail_here(int error_number) {
    std::string reason = error_text(error_number);
    if (!directory_.empty()) reason += " in " + shown(directory_);
    if (!full_directory_.empty()) reason += ", and the disk of " + shown(full_directory_) + " is full";
    fail_with(reason);
  }

  [[noreturn]] void fail_with(const std::string& reason) {
    if (source_ >= 0) host_files().close(source_);
    if (fd_ >= 0) host_files().close(fd_);
    fail("The input " + request_.shown + " could not be copied to a temporary file: " + reason);
  }

 private:
  void open_in_temporary_directory() {
    in_temporary_directory_ = true;
    directory_ = temporary_directory();
    fd_ = host_files().unnamed_file(directory_.c_str());
    if (fd_ < 0) fail_here(errno);
  }

  // What was copied so far goes with it.
  void move_to_temporary_directory() {
    int full = fd_;
    fd_ = -1;
    open_in_temporary_directory();
    std::unique_ptr<char[]> buffer(new char[CopyChunk]);
    for (std::size_t at = 0; at < size_;) {
      ssize_t got = retry_interrupted([&] {
        return host_files().pread(full, buffer.get(), std::min(CopyChunk, size_ - at),
                                  static_cast<off_t>(at));
      });
      if (got <= 0) {
        int error = got < 0 ? errno : EIO;
        host_files().close(full);
        fail_here(error);
      }
      int error = write_all({buffer.get(), static_cast<std::size_t>(got)},
                            [&](const char* data, std::size_t size, std::size_t /*done*/) {
                              return host_files().write(fd_, data, size);
                            });
      if (error != 0) {
        host_files().close(full);
        fail_here(error);
      }
      at += static_cast<std::size_t>(got);
    }
    host_files().close(full);
  }

  const InputRequest& request_;
  int source_;
  int fd_ = -1;
  std::string directory_;
  std::string full_directory_;
  bool in_temporary_directory_ = false;
  std::size_t size_ = 0;
};

// The next bytes of `source`, a pipe that may have been left without
// blocking: waits for them, or for the end (every writer gone).
ssize_t read_waiting(int source, char* buffer, InputCopy& copy) {
  for (;;) {
    ssize_t got = retry_interrupted([&] { return host_files().read(source, buffer, CopyChunk); });
    if (got >= 0) return got;
    if (errno != EAGAIN && errno != EWOULDBLOCK) copy.fail_with(error_text(errno));
    if (retry_interrupted([&] { return host_files().wait_readable(source); }) < 0)
      copy.fail_with(error_text(errno));
  }
}

// Reads all of `source` into an unnamed file and returns that, closing
// `source`.
int copy_of(int source, const InputRequest& request) {
  InputCopy copy(request, source);
  std::unique_ptr<char[]> buffer(new char[CopyChunk]);
  for (;;) {
    ssize_t got = read_waiting(source, buffer.get(), copy);
    if (got == 0) break;
    copy.append(buffer.get(), static_cast<std::size_t>(got));
  }
  return copy.take();
}

// The input named on the command line was not opened: which of the names
// it is, for arguments given the wrong way round, is said behind the reason.
[[noreturn]] void not_opened(const InputRequest& request, const std::string& reason) {
  bool named = request.descriptor < 0;
  fail_not_opened(request.shown, named ? reason + " (the input)" : reason, false);
}

// Describes the input open on `fd`, or closes it and ends the run saying
// why it cannot be.
int described(int fd, FileStatus& info, const InputRequest& request) {
  if (fd < 0) not_opened(request, error_text(errno));
  if (host_files().fstat(fd, &info) != 0) {
    std::string reason = error_text(errno);
    host_files().close(fd);
    not_opened(request, reason);
  }
  return fd;
}

// Opens `path` and describes what it opened, or ends the run saying why.
int open_described(const std::string& path, int flags, FileStatus& info, const InputRequest& request) {
  // A FIFO waits here for its writer, and a signal may cut the wait short.
  return described(retry_interrupted([&] { return host_files().open(AT_FDCWD, path.c_str(), flags, 0); }),
                   info, request);
}

// The descriptor of the input, open for reading, its description, and the
// host path it was opened by.
int open_descriptor(const InputRequest& request, FileStatus& info, std::string& host_path) {
  if (request.descriptor >= 0) {
    // Standard input itself stays open for the console.
    return described(host_files().duplicate(request.descriptor), info, request);
  }
  HostPath host = host_path_for(request.shown);
  if (!host.error.empty()) not_opened(request, host.error);
  std::string missing = missing_directory(request.shown);
  if (!missing.empty()) not_opened(request, "The directory " + missing + " does not exist");
  host_path = host.path;
  // A FIFO is opened as any reader opens it, waiting for its writer; for
  // anything else O_NONBLOCK keeps a device from holding the open, and the
  // device is then refused.
  FileStatus named{};
  bool fifo = host_files().stat(host.path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
  return open_described(host.path, fifo ? O_RDONLY : O_RDONLY | O_NONBLOCK, info, request);
}

}  // namespace

OpenedInput open_input_file(const InputRequest& request) {
  FileStatus info{};
  std::string host_path;
  int fd = open_descriptor(request, info, host_path);
  // Standard input read on from where a script left it is read as a copy
  // too, so that its end is found where its reading starts.
  bool moved_on = request.descriptor >= 0 && S_ISREG(info.st_mode) && host_files().seek(fd, 0, SEEK_CUR) > 0;
  bool copied = false;
  if (read_once(info.st_mode) || moved_on) {
    fd = copy_of(fd, request);
    copied = true;
    host_path.clear();
    if (host_files().fstat(fd, &info) != 0) {
      std::string reason = error_text(errno);
      host_files().close(fd);
      fail("The input " + request.shown + " could not be copied to a temporary file: " + reason);
    }
  }
  if (!S_ISREG(info.st_mode)) {
    host_files().close(fd);
    const char* reason = request.descriptor >= 0 && host_files().is_terminal(request.descriptor)
                             ? "It is a terminal: give the data through a pipe or a file."
                             : not_regular_reason(info.st_mode);
    not_opened(request, reason);
  }
  return {std::make_unique<InputFile>(fd, request.shown, info, host_path), copied};
}

std::string input_problem(const std::string& name) {
  HostPath host = host_path_for(name);
  if (!host.error.empty()) return host.error;
  std::string missing = missing_directory(name);
  if (!missing.empty()) return "The directory " + missing + " does not exist";
  FileStatus named{};
  if (host_files().stat(host.path.c_str(), &named) != 0) return error_text(errno);
  // A FIFO's open would wait for its writer: it is taken as it stands.
  if (read_once(named.st_mode)) return {};
  if (!S_ISREG(named.st_mode)) return not_regular_reason(named.st_mode);
  int fd = host_files().open(AT_FDCWD, host.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return error_text(errno);
  host_files().close(fd);
  return {};
}
