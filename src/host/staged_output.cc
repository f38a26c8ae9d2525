#include "host/staged_output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/interrupt_hold.h"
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

std::atomic<bool> outputs_placed{false};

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

// Where the name part of a host path begins.
std::size_t name_start(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// ".ROADS.VEC.kavlor-Xy12Ab" in the directory of "ROADS.VEC": hidden, and on
// the same file system, so that rename() can move it into place. The target's
// name is cut short where the whole would pass the longest name a directory
// takes, so that any name the file system takes can be an output.
std::string hidden_name_beside(const std::string& target) {
  constexpr std::string_view Marker = ".kavlor-";
  constexpr std::size_t Room = NAME_MAX - 1 - Marker.size() - 6;
  std::size_t start = name_start(target);
  return target.substr(0, start) + "." + target.substr(start, Room) + std::string(Marker) + random_suffix();
}

constexpr int NameAttempts = 100;

// Makes `make_link(name)` link a file under a fresh hidden name beside
// `target`; returns the name, or empty with errno set by the last attempt.
template <typename MakeLink>
std::string link_under_hidden_name(const std::string& target, MakeLink make_link) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string name = hidden_name_beside(target);
    if (make_link(name) == 0) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

// An unnamed file gets a name. Linking by its descriptor alone needs a
// privilege; its entry under /proc/self/fd does the same for anyone.
int link_unnamed(int fd, const std::string& name) {
  HostFileCalls& host = host_files();
  if (host.linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT) return -1;
  std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  return host.linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

// The existing `target` under a second name, so it can be put back: the
// name, empty when there is nothing to keep, or an error. Another program
// may replace the target between looking and linking; the link then meets
// a file that has just lost its last name, and is tried again.
struct Backup {
  std::string name;
  int error = 0;
};
Backup keep_existing(const std::string& target) {
  HostFileCalls& host = host_files();
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    struct stat existing {};
    if (host.stat(target.c_str(), &existing) != 0) return {{}, errno == ENOENT ? 0 : errno};
    std::string name = link_under_hidden_name(
        target, [&](const std::string& link) { return host.link(target.c_str(), link.c_str()); });
    if (!name.empty()) return {name, 0};
    if (errno != ENOENT) return {{}, errno};
  }
  return {{}, ENOENT};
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

// Two runs putting outputs of the same names in place at once could leave
// the vector file of one beside the documentation file of the other. Each
// holds an advisory lock on the targets' directories across its moves, so
// the pair in place is always one run's. Where a directory cannot be locked
// (a file system without locks) the moves go on without.
class DirectoryLocks {
 public:
  DirectoryLocks(const std::string& first, const std::string& second) {
    HostFileCalls& host = host_files();
    for (const std::string& target : {first, second}) {
      int fd = host.open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY, 0);
      if (fd < 0) continue;
      struct stat info {};
      if (host.fstat(fd, &info) != 0 || (count_ == 1 && same_directory(info))) {
        host.close(fd);
        continue;
      }
      locks_[count_++] = {fd, info.st_dev, info.st_ino};
    }
    // Always in the same order, so that two runs never wait for each other.
    if (count_ == 2 &&
        std::pair(locks_[1].device, locks_[1].inode) < std::pair(locks_[0].device, locks_[0].inode))
      std::swap(locks_[0], locks_[1]);
    // An interrupt while waiting ends the run like any other.
    for (int i = 0; i < count_; ++i) retry_interrupted([&] { return host.flock(locks_[i].fd, LOCK_EX); });
  }
  // Closing the directories gives the locks up.
  ~DirectoryLocks() {
    for (int i = 0; i < count_; ++i) host_files().close(locks_[i].fd);
  }
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

 private:
  struct Lock {
    int fd;
    dev_t device;
    ino_t inode;
  };
  bool same_directory(const struct stat& info) const {
    return info.st_dev == locks_[0].device && info.st_ino == locks_[0].inode;
  }

  Lock locks_[2] = {};
  int count_ = 0;
};

}  // namespace

std::unique_ptr<StagedOutput> StagedOutput::create(std::string shown_name, std::string target,
                                                   std::optional<FileIdentity> refused, std::string& reason) {
  HostFileCalls& host = host_files();
  outputs_placed.store(false);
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

  std::unique_ptr<StagedOutput> file;
  // An unnamed file in the target's directory: nothing to remove, whatever
  // ends the run.
  int fd = host.open(directory_of(target).c_str(), O_TMPFILE | O_WRONLY, 0666);
  if (fd >= 0) {
    file.reset(new StagedOutput(std::move(shown_name), std::move(target), {}, fd, -1));
  } else {
    // Refused (an older system, a file system without them): a hidden name.
    InterruptsHeld held;
    std::string temporary;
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
    file.reset(new StagedOutput(std::move(shown_name), std::move(target), std::move(temporary), fd, slot));
    if (slot < 0) {
      reason = "Too many temporary files";
      return nullptr;
    }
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
      unnamed_(temporary_.empty()),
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
  // An unnamed file would be lost with its descriptor.
  if (unnamed_) return;
  int closed = host_files().close(fd_);
  fd_ = -1;
  if (closed != 0) fail_writing(reason_of(errno));
}

// The whole file is written: it gets the hidden name that the moves into
// place rename, and that an interrupt from now on removes, and is closed.
std::string StagedOutput::give_hidden_name() {
  {
    InterruptsHeld held;
    std::string name =
        link_under_hidden_name(target_, [&](const std::string& link) { return link_unnamed(fd_, link); });
    if (name.empty()) return shown_name_ + " could not be put in place: " + reason_of(errno);
    if (name.size() >= TemporaryPathSize || (slot_ = claim_slot(name)) < 0) {
      host_files().unlink(name.c_str());
      return shown_name_ + " could not be put in place: Too many temporary files";
    }
    temporary_ = std::move(name);
    unnamed_ = false;
  }
  int closed = host_files().close(fd_);
  fd_ = -1;
  if (closed != 0) return shown_name_ + " could not be written: " + reason_of(errno);
  return {};
}

void StagedOutput::fail_writing(const std::string& reason) const {
  fail(shown_name_ + " could not be written: " + reason);
}

std::string move_into_place(StagedOutput& first, StagedOutput& second) {
  HostFileCalls& host = host_files();
  // Waiting for another run comes before the interrupts are held, so that
  // the operator can still end this one meanwhile.
  DirectoryLocks locked(first.target_, second.target_);
  // Named only now, so that a run killed while it waited leaves nothing.
  for (StagedOutput* file : {&first, &second}) {
    if (!file->unnamed_) continue;
    std::string failure = file->give_hidden_name();
    if (!failure.empty()) return failure;
  }
  InterruptsHeld held;
  // An existing first target gets a second name first: should the second
  // move fail, it is renamed back over the new file.
  Backup backup = keep_existing(first.target_);
  if (backup.error != 0) return first.shown_name_ + " could not be replaced: " + reason_of(backup.error);

  if (host.rename(first.temporary_.c_str(), first.target_.c_str()) != 0) {
    std::string message = first.shown_name_ + " could not be put in place: " + reason_of(errno);
    if (!backup.name.empty()) host.unlink(backup.name.c_str());
    return message;
  }
  first.forget_temporary();

  if (host.rename(second.temporary_.c_str(), second.target_.c_str()) != 0) {
    std::string message = second.shown_name_ + " could not be put in place: " + reason_of(errno);
    bool put_back = backup.name.empty() ? host.unlink(first.target_.c_str()) == 0
                                        : host.rename(backup.name.c_str(), first.target_.c_str()) == 0;
    if (!put_back) {
      message += "; " + first.shown_name_ + " has been replaced";
      if (!backup.name.empty()) message += ", its former content is kept as " + backup.name;
    }
    return message;
  }
  second.forget_temporary();
  if (!backup.name.empty()) host.unlink(backup.name.c_str());
  outputs_placed.store(true);
  return {};
}

bool outputs_in_place() noexcept { return outputs_placed.load(); }

void remove_temporary_files_from_signal() noexcept {
  for (TemporarySlot& slot : temporary_slots)
    if (slot.taken.load()) unlink(slot.path);
}
