#include "host/staged_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "failure/run_end.h"
#include "host/cleanup_slots.h"
#include "host/host_files.h"
#include "host/interrupt_hold.h"
#include "host/moves_journal.h"
#include "host/name_locks.h"
#include "host/posix_output_directory.h"
#include "host/retry.h"
#include "host/system.h"

namespace {

std::atomic<bool> outputs_placed{false};

std::string reason_of(int error_number) { return error_text(error_number); }

// The buffers of files gone, for the next files of a batch: a buffer taken
// from the allocator anew has its pages given back to the kernel when it is
// freed, and faulted in again for the next file.
// Never destroyed, so that a file that outlives the others at the exit
// still has them to give its buffer back to.
struct SpareBuffers {
  static constexpr std::size_t Kept = 2;
  std::mutex guard;
  std::vector<std::unique_ptr<char[]>> buffers;
};
SpareBuffers& spare_buffers() {
  static auto* spares = new SpareBuffers;
  return *spares;
}

std::unique_ptr<char[]> take_buffer() {
  SpareBuffers& spares = spare_buffers();
  {
    std::lock_guard<std::mutex> guard(spares.guard);
    if (!spares.buffers.empty()) {
      std::unique_ptr<char[]> buffer = std::move(spares.buffers.back());
      spares.buffers.pop_back();
      return buffer;
    }
  }
  return std::unique_ptr<char[]>(new char[StagedOutput::BufferSize]);
}

void give_back(std::unique_ptr<char[]> buffer) {
  SpareBuffers& spares = spare_buffers();
  std::lock_guard<std::mutex> guard(spares.guard);
  if (spares.buffers.size() < SpareBuffers::Kept) spares.buffers.push_back(std::move(buffer));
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

int open_directory(const std::string& path) {
  return host_files().open(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY, 0);
}

bool same_directory(int a, int b) {
  FileStatus a_info{};
  FileStatus b_info{};
  return host_files().fstat(a, &a_info) == 0 && host_files().fstat(b, &b_info) == 0 &&
         a_info.st_dev == b_info.st_dev && a_info.st_ino == b_info.st_ino;
}

// The names of a pair in their directories, as the journal and the locks
// take them; one directory for both targets is trusted for both.
struct PairDirectories {
  PairDirectories(int first_fd, const std::string& first_path, const std::string& first_name, int second_fd,
                  const std::string& second_path, const std::string& second_name,
                  const std::optional<FileIdentity>& input)
      : shared(same_directory(first_fd, second_fd)),
        one(first_fd, first_path,
            Trust::of(first_fd, shared ? std::vector{first_name, second_name} : std::vector{first_name}),
            input),
        // Not used where both targets share one directory.
        two(second_fd, second_path, shared ? Trust() : Trust::of(second_fd, {second_name}), input) {}

  OutputDirectory& second() { return shared ? static_cast<OutputDirectory&>(one) : two; }

  // The record of the moves in the lock of the first name, where one is
  // held; else in a file of its own.
  void keep_record(const NameLocks& locks, int first_fd, const std::string& first_name) {
    int lock = locks.fd_of(first_fd, first_name);
    if (lock >= 0) one.keep_record_in(hidden_names::record(first_name), lock);
  }

  bool shared;
  PosixOutputDirectory one;
  PosixOutputDirectory two;
};

// Whether a run left anything under the hidden names of the pair, or holds
// one of their locks now.
bool anything_left(int first_directory, const std::string& first, int second_directory,
                   const std::string& second) {
  auto taken = [](int directory, const std::string& name) {
    FileStatus info{};
    return host_files().fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  };
  // The record of a pair's moves is kept in the lock of the first name.
  if (taken(first_directory, hidden_names::undo_mark(first)) ||
      taken(first_directory, hidden_names::backup(first)))
    return true;
  for (auto [directory, name] : {std::pair(first_directory, &first), std::pair(second_directory, &second)}) {
    // A lock left by a run killed while it held it is removed by the next;
    // the one this run holds for the pair, handed on by the pair before it
    // in a batch, is no other run's.
    const std::string lock = hidden_names::lock(*name);
    if (taken(directory, hidden_names::named(*name)) ||
        (taken(directory, lock) && !is_handed_on_lock(directory, lock)))
      return true;
    for (int slot = 0; slot < hidden_names::StagedSlots; ++slot)
      if (taken(directory, hidden_names::staged(*name, slot))) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<StagedOutput> StagedOutput::create(std::string shown_name, const std::string& target,
                                                   const std::optional<FileIdentity>& refused,
                                                   std::string& reason) {
  HostFileCalls& host = host_files();
  outputs_placed.store(false);
  OutputPlace place = place_of(target);
  if (!place.error.empty()) {
    reason = place.error;
    return nullptr;
  }
  FileStatus existing{};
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
  file->refused_ = refused;
  // An unnamed file in the target's directory: nothing to remove, whatever
  // ends the run.
  file->fd_ = host.open(directory_fd, ".", O_TMPFILE | O_WRONLY, 0666);
  if (file->fd_ < 0) {
    // Refused (an older system, a file system without them): a hidden name.
    reason = file->make_named();
    if (!reason.empty()) return nullptr;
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

// Made and locked under the lock of the target's name, while no other run
// looks for abandoned ones.
std::string StagedOutput::make_named() {
  HostFileCalls& host = host_files();
  NameLocks locks;
  std::string failure = locks.lock({{directory_fd_, directory_, name_, shown_name_}});
  if (!failure.empty()) return failure;
  InterruptsHeld held;
  unnamed_ = false;
  PosixOutputDirectory directory(directory_fd_, directory_, Trust::of(directory_fd_, {name_}), refused_);
  for (int slot = 0; slot < hidden_names::StagedSlots && fd_ < 0; ++slot) {
    std::string temporary = hidden_names::staged(name_, slot);
    auto make = [&] {
      fd_ = host.open(directory_fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      return fd_ >= 0 ? 0 : errno;
    };
    int error = make();
    // A slot that a killed run left is taken over; one of a living run's,
    // or of anyone else's, is passed by.
    if (error == EEXIST && directory.abandoned(temporary) && directory.remove(temporary).ok()) error = make();
    if (fd_ >= 0) {
      slot_ = claim_cleanup_slot(directory_fd_, temporary);
      temporary_ = std::move(temporary);
    } else if (error != EEXIST) {
      return reason_of(error);
    }
  }
  if (fd_ < 0) return "Every hidden name for its staged file is taken by other runs";
  if (slot_ < 0) return "Too many temporary files";
  lock_fd_ = host.open(directory_fd_, temporary_.c_str(), O_RDONLY | O_NOFOLLOW, 0);
  if (lock_fd_ >= 0) host.flock(lock_fd_, LOCK_EX | LOCK_NB);
  return {};
}

StagedOutput::StagedOutput(std::string shown_name, std::string directory, std::string name, int directory_fd)
    : shown_name_(std::move(shown_name)),
      directory_(std::move(directory)),
      name_(std::move(name)),
      directory_fd_(directory_fd),
      buffer_(take_buffer()) {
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
  give_back(std::move(buffer_));
}

void StagedOutput::forget_temporary() {
  temporary_.clear();
  release_cleanup_slot(slot_);
  slot_ = -1;
}

bool StagedOutput::same_place(const StagedOutput& other) const {
  return name_ == other.name_ && same_directory(directory_fd_, other.directory_fd_);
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
  int error = write_all({data, left}, [&](const char* at, std::size_t size, std::size_t /*done*/) {
    return host_files().write(fd_, at, size);
  });
  if (error != 0) fail_writing(reason_of(error));
  size_ += left;
}

void StagedOutput::write_at(std::uint64_t offset, std::string_view bytes) {
  flush();
  if (discards_) return;
  int error = write_all(bytes, [&](const char* at, std::size_t size, std::size_t done) {
    return host_files().pwrite(fd_, at, size, static_cast<off_t>(offset + done));
  });
  if (error != 0) fail_writing(reason_of(error));
  size_ = std::max(size_, offset + bytes.size());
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

DirectoryResult StagedOutput::give_hidden_name(const std::string& name) {
  HostFileCalls& host = host_files();
  if (link_unnamed(fd_, directory_fd_, name) != 0) {
    if (errno == EEXIST) return {DirectoryFault::Taken, reason_of(errno)};
    return {DirectoryFault::Other, shown_name_ + " could not be put in place: " + reason_of(errno)};
  }
  slot_ = claim_cleanup_slot(directory_fd_, name);
  temporary_ = name;
  unnamed_ = false;
  int closed = host.close(fd_);
  fd_ = -1;
  if (closed != 0) {
    std::string message = shown_name_ + " could not be written: " + reason_of(errno);
    host.unlink(directory_fd_, name.c_str());
    forget_temporary();
    return {DirectoryFault::Other, message};
  }
  if (slot_ < 0) {
    host.unlink(directory_fd_, name.c_str());
    forget_temporary();
    return {DirectoryFault::Other, shown_name_ + " could not be put in place: Too many temporary files"};
  }
  return {};
}

void StagedOutput::fail_writing(const std::string& reason) const {
  fail(shown_name_ + " could not be written: " + reason);
}

std::string move_into_place(StagedOutput& first, StagedOutput& second) {
  // Waiting for another run comes before the interrupts are held, so that
  // the operator can still end this one meanwhile.
  NameLocks locks;
  std::string failure =
      locks.lock({{first.directory_fd_, first.directory_, first.name_, first.shown_name_},
                  {second.directory_fd_, second.directory_, second.name_, second.shown_name_}});
  if (!failure.empty()) return failure;
  std::optional<InterruptsHeld> held(std::in_place);
  PairDirectories directories(first.directory_fd_, first.directory_, first.name_, second.directory_fd_,
                              second.directory_, second.name_, first.refused_);
  directories.keep_record(locks, first.directory_fd_, first.name_);
  MovesTarget one{directories.one, first.name_, first.shown_name_};
  MovesTarget two{directories.second(), second.name_, second.shown_name_};
  failure = recover_moves(one, two);
  if (!failure.empty()) return failure;

  auto piece = [](StagedOutput& file, const MovesTarget& target) {
    StagedPiece made{target, file.temporary_, file.size_, {}};
    if (file.unnamed_) {
      made.hidden = hidden_names::named(file.name_);
      made.name_it = [&file, name = made.hidden] { return file.give_hidden_name(name); };
    }
    return made;
  };
  StagedPiece first_piece = piece(first, one);
  StagedPiece second_piece = piece(second, two);
  // Until the moves begin, an interrupt that waits may end the run: the
  // record and the staged files' names are written down for its handler.
  auto named = [&] {
    int record_slot = claim_cleanup_slot(first.directory_fd_, hidden_names::record(first.name_));
    held.reset();
    held.emplace();
    release_cleanup_slot(record_slot);
  };
  failure = commit_moves(first_piece, second_piece, named);
  if (!failure.empty()) return failure;
  locks.hand_on(first.directory_fd_, first.directory_, first.name_);
  first.forget_temporary();
  second.forget_temporary();
  outputs_placed.store(true);
  return {};
}

std::string recover_outputs(const std::string& first_shown, const std::string& first,
                            const std::string& second_shown, const std::string& second,
                            const std::optional<FileIdentity>& input) {
  OutputPlace first_place = place_of(first);
  OutputPlace second_place = place_of(second);
  if (!first_place.error.empty() || !second_place.error.empty()) return {};
  // A directory that cannot be opened holds nothing of an earlier run's.
  int first_directory = open_directory(directory_of(first_place.path));
  if (first_directory < 0) return {};
  int second_directory = open_directory(directory_of(second_place.path));
  std::string failure;
  if (second_directory >= 0) {
    std::string first_name = name_in_directory(first_place.path);
    std::string second_name = name_in_directory(second_place.path);
    std::string first_path = directory_of(first_place.path);
    std::string second_path = directory_of(second_place.path);
    // Where no hidden name of the pair's is taken there is nothing to
    // recover, and nothing to wait for: the names are looked up first.
    if (!anything_left(first_directory, first_name, second_directory, second_name)) {
      host_files().close(second_directory);
      host_files().close(first_directory);
      return {};
    }
    NameLocks locks;
    failure = locks.lock({{first_directory, first_path, first_name, first_shown},
                          {second_directory, second_path, second_name, second_shown}});
    if (failure.empty()) {
      InterruptsHeld held;
      PairDirectories directories(first_directory, first_path, first_name, second_directory, second_path,
                                  second_name, input);
      directories.keep_record(locks, first_directory, first_name);
      failure = recover_moves({directories.one, first_name, first_shown},
                              {directories.second(), second_name, second_shown});
      if (failure.empty()) {
        if (directories.shared) {
          directories.one.remove_abandoned({first_name, second_name});
        } else {
          directories.one.remove_abandoned({first_name});
          directories.two.remove_abandoned({second_name});
        }
      }
    }
    locks.unlock();
    host_files().close(second_directory);
  }
  host_files().close(first_directory);
  return failure;
}

bool outputs_in_place() noexcept { return outputs_placed.load(); }

void remove_temporary_files_from_signal() noexcept { remove_cleanup_files_from_signal(); }
