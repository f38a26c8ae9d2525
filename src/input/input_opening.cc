#include "input/input_opening.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/input_file.h"
#include "host/retry.h"
#include "input/entry_layout.h"
#include "input/kind_detection.h"
#include "state/conversion_state.h"

namespace {

constexpr std::size_t CopyChunk = std::size_t{256} * 1024;

const char* not_regular_reason(mode_t mode) {
  return S_ISDIR(mode) ? "It is a directory, not a file." : "It is not a regular file.";
}

// A pipe, a FIFO or a socket gives its data once: the kind is told from the
// end of the input, so such an input is read whole into a copy first.
bool read_once(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode); }

// An unnamed file for the copy, in `directory`: it goes with its last
// descriptor, however the run ends. -1 when none can be made there.
int unnamed_file_in(const std::string& directory) {
  int fd = host_files().open(directory.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd >= 0 || directory.empty()) return fd;
  // A file system without unnamed files: a named one, removed at once.
  std::string pattern = directory + "/.kavlor-input-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) host_files().unlink(pattern.c_str());
  return fd;
}

// Beside the outputs, where there is room for them, else in the temporary
// directory.
int unnamed_file_for_copy() {
  HostPath out = host_path_for(State.VecOutPath);
  if (out.error.empty() && !out.path.empty()) {
    int fd = unnamed_file_in(directory_of(out.path));
    if (fd >= 0) return fd;
  }
  const char* tmpdir = std::getenv("TMPDIR");
  return unnamed_file_in(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
}

// Ends the run with the reason, closing the descriptors given (-1: none).
[[noreturn]] void fail_copying(int source, int copy, const std::string& reason) {
  if (source >= 0) host_files().close(source);
  if (copy >= 0) host_files().close(copy);
  fail("The input " + State.InPath + " could not be copied to a temporary file: " + reason);
}

// The next bytes of `source`, a pipe that may have been left without
// blocking: waits for them, or for the end (every writer gone). Ends the run
// when it cannot be read.
ssize_t read_waiting(int source, char* buffer, int copy) {
  for (;;) {
    ssize_t got = retry_interrupted([&] { return host_files().read(source, buffer, CopyChunk); });
    if (got >= 0) return got;
    if (errno != EAGAIN && errno != EWOULDBLOCK) fail_copying(source, copy, std::strerror(errno));
    pollfd ready{source, POLLIN, 0};
    if (retry_interrupted([&] { return ::poll(&ready, 1, -1); }) < 0)
      fail_copying(source, copy, std::strerror(errno));
  }
}

// Reads all of `source` into an unnamed file and returns that, closing
// `source`.
int copy_of(int source) {
  int copy = unnamed_file_for_copy();
  if (copy < 0) fail_copying(source, copy, std::strerror(errno));
  std::unique_ptr<char[]> buffer(new char[CopyChunk]);
  for (;;) {
    ssize_t got = read_waiting(source, buffer.get(), copy);
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = retry_interrupted([&] {
        return host_files().write(copy, buffer.get() + done, static_cast<std::size_t>(got - done));
      });
      if (put <= 0) fail_copying(source, copy, put < 0 ? std::strerror(errno) : "nothing was written");
      done += put;
    }
  }
  host_files().close(source);
  if (::lseek(copy, 0, SEEK_SET) != 0) fail_copying(-1, copy, std::strerror(errno));
  return copy;
}

// Describes the input open on `fd`, or closes it and ends the run saying
// why it cannot be.
int described(int fd, struct stat& info) {
  if (fd < 0) fail_not_opened(State.InPath, std::strerror(errno), false);
  if (host_files().fstat(fd, &info) != 0) {
    std::string reason = std::strerror(errno);
    host_files().close(fd);
    fail_not_opened(State.InPath, reason, false);
  }
  return fd;
}

// Opens `path` and describes what it opened, or ends the run saying why.
int open_described(const std::string& path, int flags, struct stat& info) {
  // A FIFO waits here for its writer, and a signal may cut the wait short.
  return described(retry_interrupted([&] { return host_files().open(path.c_str(), flags, 0); }), info);
}

// The descriptor of the input, open for reading, and its description.
int open_descriptor(struct stat& info) {
  if (State.Input && (State.InputDescriptor >= 0 || State.InputCopied)) {
    // A second reader of an input already open, which has no name to open
    // it by: the same file again, with a position of its own.
    std::string open_file = "/proc/self/fd/" + std::to_string(State.Input->descriptor());
    return open_described(open_file, O_RDONLY, info);
  }
  if (State.InputDescriptor >= 0) {
    // Standard input itself stays open for the console.
    return described(::fcntl(State.InputDescriptor, F_DUPFD_CLOEXEC, 0), info);
  }
  HostPath host = host_path_for(State.InPath);
  if (!host.error.empty()) fail_not_opened(State.InPath, host.error, false);
  // A FIFO is opened as any reader opens it, waiting for its writer; for
  // anything else O_NONBLOCK keeps a device from holding the open, and the
  // device is then refused.
  struct stat named {};
  bool fifo = host_files().stat(host.path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
  return open_described(host.path, fifo ? O_RDONLY : O_RDONLY | O_NONBLOCK, info);
}

// Opens the input for reading, or ends the run saying why it cannot be.
std::unique_ptr<InputFile> open_input() {
  struct stat info {};
  int fd = open_descriptor(info);
  // Standard input read on from where a script left it is read as a copy
  // too, so that its end is found where its reading starts.
  bool moved_on = State.InputDescriptor >= 0 && S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) > 0;
  if (read_once(info.st_mode) || moved_on) {
    fd = copy_of(fd);
    State.InputCopied = true;
    if (host_files().fstat(fd, &info) != 0) fail_copying(-1, fd, std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    host_files().close(fd);
    const char* reason = State.InputDescriptor >= 0 && ::isatty(State.InputDescriptor) == 1
                             ? "It is a terminal: give the data through a pipe or a file."
                             : not_regular_reason(info.st_mode);
    fail_not_opened(State.InPath, reason, false);
  }
  return std::make_unique<InputFile>(fd, State.InPath, info);
}

[[noreturn]] void refuse_tail(bool beyond_limit) {
  std::string reason = beyond_limit ? "the last lines that are not blank do not begin within the last " +
                                          std::to_string(TailLimit / (1024 * 1024)) + " MiB of the input"
                                    : "the last line that is not blank must begin with END";
  fail_on_status_line("End of File reached...exiting program",
                      State.InPath + ": End of File reached...exiting program (" + reason + ")");
}

// How the entries are to be read, from the input's start, where it stands:
// State.Polygons and State.ThreeD. Whether a line file holds polygons takes
// its whole first entry, which is read on a copy of the input opened for
// the purpose, so that the input itself stays at its start.
void decide_layout(char kind) {
  InputFile& input = *State.Input;
  std::string_view start = input.ahead(InputFile::MaxFieldLength);
  bool whole_input = start.size() < InputFile::MaxFieldLength;
  if (kind == 'P') {
    State.ThreeD = has_3d_layout(start, whole_input, EntryShape::Points);
    return;
  }
  if (first_line_holds_three_numbers(start, whole_input)) {
    bool three_d = has_3d_layout(start, whole_input, EntryShape::Polygons);
    std::unique_ptr<InputFile> copy = open_input();
    if (copy->device() != input.device() || copy->inode() != input.inode())
      fail(State.InPath + ": the file was replaced while it was being opened");
    copy->pass_byte_order_mark();
    if (first_entry_is_polygon(*copy, three_d)) {
      State.Polygons = true;
      State.ThreeD = three_d;
      return;
    }
  }
  State.ThreeD = has_3d_layout(start, whole_input, EntryShape::Lines);
}

const char* processing_text(char kind) {
  if (kind == 'P') return "Processing point file... ";
  return State.Polygons ? "Processing polygon file... " : "Processing line file... ";
}

}  // namespace

void Open_In_File() {
  State.Input = open_input();
  DetectedKind detected = detect_kind(State.Input->descriptor(), State.Input->byte_size(), State.InPath);
  char kind = detected.kind;
  State.Input->pass_byte_order_mark();

  console::window(1, 1, console::Screen::Columns, 1);
  console::textcolor(console::Red);
  console::textbackground(console::LightGray);
  if (kind == 0) refuse_tail(detected.beyond_limit);
  decide_layout(kind);
  console::cprintf("%s", processing_text(kind));
  console::delay(2000);
  State.File_ID = kind;
  console::clrscr();
}

bool look_at_marker(InputFile& input) {
  if (!spells_end(input.ahead(3))) return false;
  input.pass_over_line();
  return true;
}
