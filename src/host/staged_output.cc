#include "host/staged_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/retry.h"

namespace {

// Temporary names live in static storage so that a signal handler can remove
// the files with unlink() alone. A slot's path is written only while its flag
// is clear and interrupts are held.
constexpr int TemporarySlots = 4;
constexpr std::size_t TemporaryPathSize = 4096;

struct TemporarySlot {
  std::atomic<bool> taken{false};
  char path[TemporaryPathSize];
};
static_assert(std::atomic<bool>::is_always_lock_free);

TemporarySlot temporary_slots[TemporarySlots];

int claim_slot(const std::string& path) {
  for (int i = 0; i < TemporarySlots; ++i) {
    TemporarySlot& slot = temporary_slots[i];
    if (slot.taken.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.taken.store(true);
    return i;
  }
  return -1;
}

// SIGINT, SIGTERM and SIGHUP wait while an instance lives: a temporary file
// is never left unnamed in the registry, and the two moves into place are
// not torn apart.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal_number);
    pthread_sigmask(SIG_BLOCK, &interrupts, &saved_);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t saved_;
};

std::string reason_of(int error_number) { return std::strerror(error_number); }

std::string random_suffix() {
  static std::uint64_t state =
      static_cast<std::uint64_t>(getpid()) ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // splitmix64
  state += 0x9E3779B97F4A7C15;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
  z ^= z >> 31;
  constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, ' ');
  for (char& ch : suffix) {
    ch = Alphabet[z % (sizeof Alphabet - 1)];
    z /= sizeof Alphabet - 1;
  }
  return suffix;
}

// ".ROADS.VEC.kavlor-Xy12Ab" in the directory of "ROADS.VEC": hidden, and on
// the same file system, so that rename() can move it into place.
std::string hidden_name_beside(const std::string& target) {
  std::size_t base = target.rfind('/');
  base = base == std::string::npos ? 0 : base + 1;
  return target.substr(0, base) + "." + target.substr(base) + ".kavlor-" + random_suffix();
}

constexpr int NameAttempts = 100;

// A second name for the existing `target`, so it can be put back. Empty
// with `reason` set when none could be made.
std::string link_beside(const std::string& target, std::string& reason) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string name = hidden_name_beside(target);
    if (host_files().link(target.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) {
      reason = reason_of(errno);
      return {};
    }
  }
  reason = reason_of(EEXIST);
  return {};
}

// Why an existing `target` may not be replaced, or empty if it may.
std::string refusal_of_existing(const std::string& target, const struct stat& existing,
                                std::optional<FileIdentity> refused) {
  if (refused && existing.st_dev == refused->device && existing.st_ino == refused->inode)
    return "It is the input file";
  if (S_ISDIR(existing.st_mode)) return reason_of(EISDIR);
  if (!S_ISREG(existing.st_mode)) return "It is not a regular file";
  // Opening for writing without truncating changes nothing, and tells
  // whether the operator could have written the file.
  int probe = host_files().open(target.c_str(), O_WRONLY | O_NOCTTY, 0);
  if (probe < 0) return reason_of(errno);
  host_files().close(probe);
  return {};
}

}  // namespace

std::unique_ptr<StagedOutput> StagedOutput::create(std::string shown_name, std::string target,
                                                   std::optional<FileIdentity> refused, std::string& reason) {
  HostFileCalls& host = host_files();
  struct stat existing {};
  bool exists = host.stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) {
    reason = reason_of(errno);
    return nullptr;
  }
  if (exists) {
    reason = refusal_of_existing(target, existing, refused);
    if (!reason.empty()) return nullptr;
  }

  InterruptsHeld held;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary = hidden_name_beside(target);
    if (temporary.size() >= TemporaryPathSize) {
      reason = reason_of(ENAMETOOLONG);
      return nullptr;
    }
    fd = host.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && (errno != EEXIST || attempt + 1 == NameAttempts)) {
      reason = reason_of(errno);
      return nullptr;
    }
  }
  int slot = claim_slot(temporary);
  // From here on the destructor closes and removes the temporary file.
  std::unique_ptr<StagedOutput> file(
      new StagedOutput(std::move(shown_name), std::move(target), std::move(temporary), fd, slot));
  if (slot < 0) {
    reason = "Too many temporary files";
    return nullptr;
  }
  // A replacement keeps the permissions of the file it replaces.
  if (exists && host.fchmod(fd, existing.st_mode & 0777) != 0) {
    reason = reason_of(errno);
    return nullptr;
  }
  return file;
}

StagedOutput::StagedOutput(std::string shown_name, std::string target, std::string temporary, int fd,
                           int slot)
    : shown_name_(std::move(shown_name)),
      target_(std::move(target)),
      temporary_(std::move(temporary)),
      fd_(fd),
      slot_(slot),
      buffer_(new char[BufferSize]) {}

StagedOutput::~StagedOutput() {
  if (fd_ >= 0) host_files().close(fd_);
  if (!temporary_.empty()) host_files().unlink(temporary_.c_str());
  forget_temporary();
}

void StagedOutput::forget_temporary() {
  temporary_.clear();
  if (slot_ >= 0) temporary_slots[slot_].taken.store(false);
  slot_ = -1;
}

void StagedOutput::write(std::string_view text) {
  while (!text.empty()) {
    if (used_ == BufferSize) flush();
    std::size_t size = std::min(text.size(), BufferSize - used_);
    std::memcpy(buffer_.get() + used_, text.data(), size);
    used_ += size;
    text.remove_prefix(size);
  }
}

void StagedOutput::flush() {
  const char* data = buffer_.get();
  std::size_t left = used_;
  used_ = 0;
  while (left > 0) {
    ssize_t written = retry_interrupted([&] { return host_files().write(fd_, data, left); });
    if (written < 0) fail_writing(reason_of(errno));
    if (written == 0) fail_writing("Nothing more could be written");
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void StagedOutput::finish() {
  flush();
  int closed = host_files().close(fd_);
  fd_ = -1;
  if (closed != 0) fail_writing(reason_of(errno));
}

void StagedOutput::fail_writing(const std::string& reason) const {
  fail(shown_name_ + " could not be written: " + reason);
}

std::string move_into_place(StagedOutput& first, StagedOutput& second) {
  HostFileCalls& host = host_files();
  InterruptsHeld held;
  // An existing first target gets a second name first: should the second
  // move fail, it is renamed back over the new file.
  std::string backup;
  struct stat existing {};
  if (host.stat(first.target_.c_str(), &existing) == 0) {
    std::string reason;
    backup = link_beside(first.target_, reason);
    if (backup.empty()) return first.shown_name_ + " could not be replaced: " + reason;
  } else if (errno != ENOENT) {
    return first.shown_name_ + " could not be replaced: " + reason_of(errno);
  }

  if (host.rename(first.temporary_.c_str(), first.target_.c_str()) != 0) {
    std::string message = first.shown_name_ + " could not be put in place: " + reason_of(errno);
    if (!backup.empty()) host.unlink(backup.c_str());
    return message;
  }
  first.forget_temporary();

  if (host.rename(second.temporary_.c_str(), second.target_.c_str()) != 0) {
    std::string message = second.shown_name_ + " could not be put in place: " + reason_of(errno);
    bool put_back = backup.empty() ? host.unlink(first.target_.c_str()) == 0
                                   : host.rename(backup.c_str(), first.target_.c_str()) == 0;
    if (!put_back) {
      message += "; " + first.shown_name_ + " has been replaced";
      if (!backup.empty()) message += ", its former content is kept as " + backup;
    }
    return message;
  }
  second.forget_temporary();
  if (!backup.empty()) host.unlink(backup.c_str());
  return {};
}

void remove_temporary_files_from_signal() noexcept {
  for (TemporarySlot& slot : temporary_slots)
    if (slot.taken.load()) unlink(slot.path);
}
