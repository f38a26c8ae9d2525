#include "host/staged_output.h"

#include <dirent.h>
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
#include <vector>

#include "failure/run_end.h"
#include "host/host_files.h"
#include "host/interrupt_hold.h"
#include "host/retry.h"

namespace {

// Temporary names live in static storage so that a signal handler can remove
// the files with unlinkat() alone. A slot is written only while its flag is
// clear and interrupts are held.
constexpr int TemporarySlots = 4;

struct TemporarySlot {
  std::atomic<bool> taken{false};
  int directory = -1;
  char name[NAME_MAX + 1];
};
static_assert(std::atomic<bool>::is_always_lock_free);

TemporarySlot temporary_slots[TemporarySlots];

std::atomic<bool> outputs_placed{false};

int claim_slot(int directory, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < TemporarySlots; ++i) {
    TemporarySlot& slot = temporary_slots[i];
    if (slot.taken.load()) continue;
    slot.directory = directory;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.taken.store(true);
    return i;
  }
  return -1;
}

std::string reason_of(int error_number) { return std::strerror(error_number); }

constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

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
  std::string suffix(6, ' ');
  for (char& ch : suffix) {
    ch = Alphabet[z % (sizeof Alphabet - 1)];
    z /= sizeof Alphabet - 1;
  }
  return suffix;
}

// ".ROADS.VEC.kavlor-" for the target "ROADS.VEC": what the hidden names of
// its staged files, its backup and its record of moves begin with, in its
// directory, so that rename() can move them into place and the next run
// into the name finds them. The name is cut short where the whole would
// pass the longest name a directory takes, so that any name the file
// system takes can be an output.
constexpr std::string_view Marker = ".kavlor-";
constexpr std::size_t SuffixSize = 6;
std::string hidden_prefix(const std::string& name) {
  constexpr std::size_t Room = NAME_MAX - 1 - Marker.size() - SuffixSize;
  std::string prefix(1, '.');
  prefix.append(name, 0, std::min(name.size(), Room));
  prefix.append(Marker);
  return prefix;
}
// ".ROADS.VEC.kavlor-Xy12Ab".
std::string hidden_name(const std::string& name) { return hidden_prefix(name) + random_suffix(); }
// The record of a pair's moves, beside the first target, and the mark that
// they are being undone. A '~' is never part of a random suffix.
std::string record_name(const std::string& name) { return hidden_prefix(name) + "~moves"; }
std::string undo_mark_name(const std::string& name) { return hidden_prefix(name) + "~undo~"; }

constexpr int NameAttempts = 100;

// Makes `make_link(name)` link a file under a fresh hidden name for the
// target `name`; returns the hidden name, or empty with errno set by the
// last attempt.
template <typename MakeLink>
std::string link_under_hidden_name(const std::string& name, MakeLink make_link) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    std::string hidden = hidden_name(name);
    if (make_link(hidden) == 0) return hidden;
    if (errno != EEXIST) return {};
  }
  return {};
}

// An unnamed file gets a name. Linking by its descriptor alone needs a
// privilege; its entry under /proc/self/fd does the same for anyone.
int link_unnamed(int fd, int directory, const std::string& name) {
  HostFileCalls& host = host_files();
  if (host.linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT) return -1;
  std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  return host.linkat(AT_FDCWD, by_descriptor.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW);
}

// A file system without hard links refuses a second name; the backup of the
// file replaced is then made by moving it aside.
bool refuses_links(int error_number) {
  return error_number == EPERM || error_number == ENOSYS || error_number == EOPNOTSUPP;
}

// Removes `name` from `directory`; one already gone is no failure.
bool remove_entry(int directory, const std::string& name) {
  return host_files().unlink(directory, name.c_str()) == 0 || errno == ENOENT;
}

bool entry_exists(int directory, const std::string& name) {
  struct stat info {};
  return host_files().fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Where an output goes: a target that is a symbolic link is followed to the
// file it points to, as cp and the shell's redirections write through it.
struct Place {
  std::string path;
  std::string error;
};
Place place_of(const std::string& target) {
  std::string path = target;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {path, {}};
    if (links == 40) return {{}, reason_of(ELOOP)};
    std::string pointed(PATH_MAX, '\0');
    ssize_t size = ::readlink(path.c_str(), pointed.data(), pointed.size());
    if (size < 0) return {{}, reason_of(errno)};
    pointed.resize(static_cast<std::size_t>(size));
    if (pointed.empty()) return {{}, reason_of(ENOENT)};
    if (pointed.front() == '/') {
      path = std::move(pointed);
    } else {
      std::string directory = directory_of(path);
      path = directory.append("/").append(pointed);
    }
  }
}

// Why an existing `target` may not be replaced, or empty if it may.
std::string refusal_of_existing(const std::string& target, const struct stat& existing,
                                const std::optional<FileIdentity>& refused) {
  if (refused) {
    // An input read from a descriptor has no name to compare.
    bool input = refused->path.empty()
                     ? existing.st_dev == refused->info.st_dev && existing.st_ino == refused->info.st_ino
                     : same_file(target, existing, refused->path, refused->info);
    if (input) return "It is the input file";
  }
  if (S_ISDIR(existing.st_mode)) return reason_of(EISDIR);
  if (!S_ISREG(existing.st_mode)) return "It is not a regular file";
  // Opening for writing without truncating changes nothing, and tells
  // whether the operator could have written the file.
  int probe = host_files().open(AT_FDCWD, target.c_str(), O_WRONLY | O_NOCTTY, 0);
  if (probe < 0) return reason_of(errno);
  host_files().close(probe);
  return {};
}

// Two runs putting outputs of the same names in place at once could leave
// the vector file of one beside the documentation file of the other. Each
// holds an advisory lock on the targets' directories across its moves, and
// across what it recovers of a killed run's, so the pair in place is always
// one run's. Where a directory cannot be locked (a file system without
// locks) the moves go on without.
class DirectoryLocks {
 public:
  explicit DirectoryLocks(int first, int second = -1) {
    HostFileCalls& host = host_files();
    for (int fd : {first, second}) {
      struct stat info {};
      if (fd < 0 || host.fstat(fd, &info) != 0 || (count_ == 1 && same_directory(info))) continue;
      locks_[count_++] = {fd, info.st_dev, info.st_ino};
    }
    // Always in the same order, so that two runs never wait for each other.
    if (count_ == 2 &&
        std::pair(locks_[1].device, locks_[1].inode) < std::pair(locks_[0].device, locks_[0].inode))
      std::swap(locks_[0], locks_[1]);
    // An interrupt while waiting ends the run like any other.
    for (int i = 0; i < count_; ++i) retry_interrupted([&] { return host.flock(locks_[i].fd, LOCK_EX); });
  }
  ~DirectoryLocks() {
    for (int i = 0; i < count_; ++i) host_files().flock(locks_[i].fd, LOCK_UN);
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

// One target of a pair's moves.
struct Target {
  int directory;
  const std::string& name;
  const std::string& shown;
};

// The record of a pair's moves, written before the first of them: the
// hidden names of the two staged files and of the first target's backup
// (empty: none). It holds only what follows the names' common beginning,
// which any name can be spelt by. A record cut short was never acted on.
struct MovesRecord {
  std::string first;
  std::string second;
  std::string backup;
};
constexpr std::string_view RecordHeading = "kavlor moves\n";
constexpr std::string_view RecordEnd = "end\n";

std::string suffix_of(const std::string& hidden) {
  return hidden.size() < SuffixSize ? std::string("-") : hidden.substr(hidden.size() - SuffixSize);
}

std::string record_text(const MovesRecord& record) {
  return std::string(RecordHeading) + suffix_of(record.first) + "\n" + suffix_of(record.second) + "\n" +
         (record.backup.empty() ? "-" : suffix_of(record.backup)) + "\n" + std::string(RecordEnd);
}

// Writes `text` as the new file `name`: true, or false with errno set and
// nothing left.
bool write_new_file(int directory, const std::string& name, const std::string& text) {
  HostFileCalls& host = host_files();
  int fd = host.open(directory, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::string_view left = text;
  while (!left.empty()) {
    ssize_t written = retry_interrupted([&] { return host.write(fd, left.data(), left.size()); });
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      int error = errno;
      host.close(fd);
      remove_entry(directory, name);
      errno = error;
      return false;
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  if (host.close(fd) != 0) {
    int error = errno;
    remove_entry(directory, name);
    errno = error;
    return false;
  }
  return true;
}

bool is_suffix(std::string_view text) {
  return text.size() == SuffixSize &&
         text.find_first_not_of(std::string_view(Alphabet, sizeof Alphabet - 1)) == std::string_view::npos;
}

// The record of `first`'s pair, when there is a whole one; `present` tells
// whether there is one at all.
std::optional<MovesRecord> read_record(const Target& first, const Target& second, bool& present) {
  HostFileCalls& host = host_files();
  int fd = host.open(first.directory, record_name(first.name).c_str(), O_RDONLY | O_NOFOLLOW, 0);
  present = fd >= 0;
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[256];
  for (;;) {
    ssize_t got = retry_interrupted([&] { return host.read(fd, buffer, sizeof buffer); });
    if (got <= 0 || text.size() > 4096) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  host.close(fd);
  std::string_view rest = text;
  if (rest.substr(0, RecordHeading.size()) != RecordHeading) return std::nullopt;
  rest.remove_prefix(RecordHeading.size());
  std::string_view lines[3];
  for (std::string_view& line : lines) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
  }
  if (rest != RecordEnd || !is_suffix(lines[0]) || !is_suffix(lines[1]) ||
      !(lines[2] == "-" || is_suffix(lines[2])))
    return std::nullopt;
  return MovesRecord{hidden_prefix(first.name) + std::string(lines[0]),
                     hidden_prefix(second.name) + std::string(lines[1]),
                     lines[2] == "-" ? std::string() : hidden_prefix(first.name) + std::string(lines[2])};
}

std::string move_failure(const Target& target, int error_number) {
  return target.shown + " could not be put in place: " + reason_of(error_number);
}

// Ends the moves of a record: both staged files in place, the backup and
// the record gone. A file already moved is passed over.
std::string roll_forward(const Target& first, const Target& second, const MovesRecord& record) {
  HostFileCalls& host = host_files();
  for (auto [target, staged] : {std::pair(&first, &record.first), std::pair(&second, &record.second)}) {
    if (host.rename(target->directory, staged->c_str(), target->directory, target->name.c_str()) != 0 &&
        errno != ENOENT)
      return move_failure(*target, errno);
  }
  if (!record.backup.empty()) remove_entry(first.directory, record.backup);
  remove_entry(first.directory, record_name(first.name));
  return {};
}

// Undoes the moves of a record whose second move failed: the first target
// as it was before, no staged file left. Empty, or the reason it failed.
std::string roll_back(const Target& first, const Target& second, const MovesRecord& record) {
  HostFileCalls& host = host_files();
  // The first staged file gone means it stands in place.
  bool first_moved = !entry_exists(first.directory, record.first);
  remove_entry(first.directory, record.first);
  if (first_moved) {
    if (!record.backup.empty()) {
      if (host.rename(first.directory, record.backup.c_str(), first.directory, first.name.c_str()) != 0 &&
          errno != ENOENT)
        return reason_of(errno);
    } else if (!remove_entry(first.directory, first.name)) {
      return reason_of(errno);
    }
  }
  remove_entry(second.directory, record.second);
  remove_entry(first.directory, record_name(first.name));
  remove_entry(first.directory, undo_mark_name(first.name));
  return {};
}

// Removes the hidden files of `name` that no living run holds: a run killed
// while it staged them. A living run holds its own locked, or holds the
// directory's lock while they are not, as this run does now.
void remove_abandoned(int directory, const std::vector<std::string>& names) {
  HostFileCalls& host = host_files();
  int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> prefixes;
  prefixes.reserve(names.size());
  for (const std::string& name : names) prefixes.push_back(hidden_prefix(name));
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view entry_name = entry->d_name;
    for (const std::string& prefix : prefixes) {
      if (entry_name.size() == prefix.size() + SuffixSize && entry_name.rfind(prefix, 0) == 0 &&
          is_suffix(entry_name.substr(prefix.size()))) {
        found.emplace_back(entry_name);
        break;
      }
    }
  }
  ::closedir(dir);
  for (const std::string& hidden : found) {
    int fd = host.open(directory, hidden.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (fd < 0) continue;
    bool abandoned = host.flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) host.unlink(directory, hidden.c_str());
    host.close(fd);
  }
}

// What a killed run left of its moves into `first` and `second`: finished
// when their record is whole, undone where it was undoing them. Under the
// directories' lock. Empty, or the message of a failure.
std::string recover_moves(const Target& first, const Target& second) {
  bool present = false;
  std::optional<MovesRecord> record = read_record(first, second, present);
  if (!present) {
    remove_entry(first.directory, undo_mark_name(first.name));
    return {};
  }
  // A record cut short: no move had been made.
  if (!record) {
    if (!remove_entry(first.directory, record_name(first.name))) return move_failure(first, errno);
    return {};
  }
  if (!entry_exists(first.directory, undo_mark_name(first.name))) return roll_forward(first, second, *record);
  std::string failure = roll_back(first, second, *record);
  if (!failure.empty()) return first.shown + " could not be put back: " + failure;
  return {};
}

int open_directory(const std::string& path) {
  return host_files().open(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY, 0);
}

}  // namespace

std::unique_ptr<StagedOutput> StagedOutput::create(std::string shown_name, const std::string& target,
                                                   const std::optional<FileIdentity>& refused,
                                                   std::string& reason) {
  HostFileCalls& host = host_files();
  outputs_placed.store(false);
  Place place = place_of(target);
  if (!place.error.empty()) {
    reason = place.error;
    return nullptr;
  }
  struct stat existing {};
  bool exists = host.stat(place.path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) {
    reason = reason_of(errno);
    return nullptr;
  }
  if (exists) {
    reason = refusal_of_existing(place.path, existing, refused);
    if (!reason.empty()) return nullptr;
  }
  std::string directory = directory_of(place.path);
  int directory_fd = open_directory(directory);
  if (directory_fd < 0) {
    reason = reason_of(errno);
    return nullptr;
  }
  // From here on the destructor closes what is open and removes what has a
  // name.
  std::unique_ptr<StagedOutput> file(new StagedOutput(std::move(shown_name), std::move(directory),
                                                      name_in_directory(place.path), directory_fd));
  // An unnamed file in the target's directory: nothing to remove, whatever
  // ends the run.
  file->fd_ = host.open(directory_fd, ".", O_TMPFILE | O_WRONLY, 0666);
  if (file->fd_ < 0) {
    // Refused (an older system, a file system without them): a hidden name,
    // made and locked while no other run looks for abandoned ones.
    DirectoryLocks locked(directory_fd);
    InterruptsHeld held;
    file->unnamed_ = false;
    for (int attempt = 0; file->fd_ < 0; ++attempt) {
      std::string temporary = hidden_name(file->name_);
      file->fd_ = host.open(directory_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (file->fd_ >= 0) {
        file->slot_ = claim_slot(directory_fd, temporary);
        file->temporary_ = std::move(temporary);
      } else if (errno != EEXIST || attempt + 1 == NameAttempts) {
        reason = reason_of(errno);
        return nullptr;
      }
    }
    if (file->slot_ < 0) {
      reason = "Too many temporary files";
      return nullptr;
    }
    file->lock_fd_ = host.open(directory_fd, file->temporary_.c_str(), O_RDONLY | O_NOFOLLOW, 0);
    if (file->lock_fd_ >= 0) host.flock(file->lock_fd_, LOCK_EX | LOCK_NB);
  }
  file->replaces_ = exists;
  if (exists) {
    // A replacement keeps the owner and group of the file it replaces where
    // the process may give them (root may, others only a group of theirs),
    // then its permissions.
    if (host.fchown(file->fd_, existing.st_uid, existing.st_gid) != 0)
      host.fchown(file->fd_, static_cast<uid_t>(-1), existing.st_gid);
    // A file system without permissions (FAT) may refuse them.
    if (host.fchmod(file->fd_, existing.st_mode & 0777) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
      reason = reason_of(errno);
      return nullptr;
    }
  }
  return file;
}

StagedOutput::StagedOutput(std::string shown_name, std::string directory, std::string name, int directory_fd)
    : shown_name_(std::move(shown_name)),
      directory_(std::move(directory)),
      name_(std::move(name)),
      directory_fd_(directory_fd),
      buffer_(new char[BufferSize]) {
  next_ = buffer_.get();
  limit_ = next_ + BufferSize;
}

StagedOutput::~StagedOutput() {
  HostFileCalls& host = host_files();
  if (fd_ >= 0) host.close(fd_);
  if (!temporary_.empty()) host.unlink(directory_fd_, temporary_.c_str());
  forget_temporary();
  if (lock_fd_ >= 0) host.close(lock_fd_);
  host.close(directory_fd_);
}

void StagedOutput::forget_temporary() {
  temporary_.clear();
  if (slot_ >= 0) temporary_slots[slot_].taken.store(false);
  slot_ = -1;
}

void StagedOutput::write(std::string_view text) {
  // A large text goes out from where it stands, with no copy.
  if (text.size() >= BufferSize / 2) {
    flush();
    write_out(text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    if (next_ == limit_) flush();
    std::size_t size = std::min(text.size(), static_cast<std::size_t>(limit_ - next_));
    std::memcpy(next_, text.data(), size);
    next_ += size;
    text.remove_prefix(size);
  }
}

void StagedOutput::flush() {
  const char* data = buffer_.get();
  auto left = static_cast<std::size_t>(next_ - data);
  next_ = buffer_.get();
  write_out(data, left);
}

void StagedOutput::write_out(const char* data, std::size_t left) {
  if (discards_) return;
  while (left > 0) {
    ssize_t written = retry_interrupted([&] { return host_files().write(fd_, data, left); });
    if (written < 0) fail_writing(reason_of(errno));
    if (written == 0) fail_writing("Nothing more could be written");
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void StagedOutput::write_at(std::uint64_t offset, std::string_view bytes) {
  flush();
  if (discards_) return;
  while (!bytes.empty()) {
    ssize_t written = retry_interrupted(
        [&] { return host_files().pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
    if (written < 0) fail_writing(reason_of(errno));
    if (written == 0) fail_writing("Nothing more could be written");
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::uint64_t>(written);
  }
}

void StagedOutput::finish() {
  flush();
  // A rename over an existing file makes some file systems (ext4) start
  // writing the new file's data first: started now, the moves into place
  // follow each other at once. Nothing waits for the disk, and a file
  // system that cannot be told to start says so, which changes nothing.
  // A new file is left to the kernel's own write-back, as any program's
  // output is: its rename waits for nothing.
  if (replaces_ && host_files().write_back(fd_) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
    fail_writing(reason_of(errno));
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
    std::string name = link_under_hidden_name(
        name_, [&](const std::string& link) { return link_unnamed(fd_, directory_fd_, link); });
    if (name.empty()) return shown_name_ + " could not be put in place: " + reason_of(errno);
    if ((slot_ = claim_slot(directory_fd_, name)) < 0) {
      host_files().unlink(directory_fd_, name.c_str());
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
  DirectoryLocks locked(first.directory_fd_, second.directory_fd_);
  const Target one{first.directory_fd_, first.name_, first.shown_name_};
  const Target two{second.directory_fd_, second.name_, second.shown_name_};
  {
    InterruptsHeld held;
    std::string failure = recover_moves(one, two);
    if (!failure.empty()) return failure;
  }
  // Named only now, so that a run killed while it waited leaves nothing.
  for (StagedOutput* file : {&first, &second}) {
    if (!file->unnamed_) continue;
    std::string failure = file->give_hidden_name();
    if (!failure.empty()) return failure;
  }
  InterruptsHeld held;
  // An existing first target gets a second name first: should the second
  // move fail, it is renamed back over the new file. Another program may
  // replace the target between looking and linking; the link then meets a
  // file that has just lost its last name, and is tried again.
  MovesRecord record{first.temporary_, second.temporary_, {}};
  bool moved_aside = false;
  for (int attempt = 0;; ++attempt) {
    if (!entry_exists(one.directory, one.name)) break;
    record.backup = link_under_hidden_name(one.name, [&](const std::string& link) {
      return host.link(one.directory, one.name.c_str(), one.directory, link.c_str());
    });
    if (!record.backup.empty()) break;
    if (refuses_links(errno)) {
      // Moved aside instead, once the moves are written down.
      record.backup = hidden_name(one.name);
      moved_aside = true;
      break;
    }
    if (errno != ENOENT || attempt + 1 == NameAttempts)
      return first.shown_name_ + " could not be replaced: " + reason_of(errno);
  }
  auto drop_backup = [&] {
    if (!record.backup.empty() && !moved_aside) remove_entry(one.directory, record.backup);
  };
  if (!write_new_file(one.directory, record_name(one.name), record_text(record))) {
    std::string message = first.shown_name_ + " could not be put in place: " + reason_of(errno);
    drop_backup();
    return message;
  }
  auto drop_record = [&] { remove_entry(one.directory, record_name(one.name)); };
  if (moved_aside &&
      host.rename(one.directory, one.name.c_str(), one.directory, record.backup.c_str()) != 0) {
    std::string message = first.shown_name_ + " could not be replaced: " + reason_of(errno);
    drop_record();
    return message;
  }

  // The two moves, one right after the other.
  if (host.rename(one.directory, first.temporary_.c_str(), one.directory, one.name.c_str()) != 0) {
    std::string message = move_failure(one, errno);
    if (moved_aside) host.rename(one.directory, record.backup.c_str(), one.directory, one.name.c_str());
    drop_backup();
    drop_record();
    return message;
  }
  first.forget_temporary();
  if (host.rename(two.directory, second.temporary_.c_str(), two.directory, two.name.c_str()) != 0) {
    std::string message = move_failure(two, errno);
    // Marked first, so that a run killed while it puts the first target back
    // is undone, not finished, by the next.
    write_new_file(one.directory, undo_mark_name(one.name), {});
    std::string failure = roll_back(one, two, record);
    second.forget_temporary();
    if (!failure.empty()) {
      message += "; " + first.shown_name_ + " has been replaced";
      if (!record.backup.empty())
        message += ", its former content is kept as " + first.directory_ + "/" + record.backup;
    }
    return message;
  }
  second.forget_temporary();
  drop_backup();
  if (moved_aside) remove_entry(one.directory, record.backup);
  drop_record();
  outputs_placed.store(true);
  return {};
}

std::string recover_outputs(const std::string& first_shown, const std::string& first,
                            const std::string& second_shown, const std::string& second) {
  Place first_place = place_of(first);
  Place second_place = place_of(second);
  if (!first_place.error.empty() || !second_place.error.empty()) return {};
  // A directory that cannot be opened holds nothing of an earlier run's.
  int first_directory = open_directory(directory_of(first_place.path));
  if (first_directory < 0) return {};
  int second_directory = open_directory(directory_of(second_place.path));
  std::string failure;
  if (second_directory >= 0) {
    std::string first_name = name_in_directory(first_place.path);
    std::string second_name = name_in_directory(second_place.path);
    DirectoryLocks locked(first_directory, second_directory);
    InterruptsHeld held;
    failure = recover_moves({first_directory, first_name, first_shown},
                            {second_directory, second_name, second_shown});
    if (failure.empty()) {
      struct stat first_info {};
      struct stat second_info {};
      bool one_directory = host_files().fstat(first_directory, &first_info) == 0 &&
                           host_files().fstat(second_directory, &second_info) == 0 &&
                           first_info.st_dev == second_info.st_dev && first_info.st_ino == second_info.st_ino;
      if (one_directory) {
        remove_abandoned(first_directory, {first_name, second_name});
      } else {
        remove_abandoned(first_directory, {first_name});
        remove_abandoned(second_directory, {second_name});
      }
    }
    host_files().close(second_directory);
  }
  host_files().close(first_directory);
  return failure;
}

bool outputs_in_place() noexcept { return outputs_placed.load(); }

void remove_temporary_files_from_signal() noexcept {
  for (TemporarySlot& slot : temporary_slots)
    if (slot.taken.load()) unlinkat(slot.directory, slot.name, 0);
}
