#include "host/name_locks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "host/cleanup_slots.h"
#include "host/host_files.h"
#include "host/interrupt_hold.h"
#include "host/moves_journal.h"
#include "host/retry.h"
#include "host/system.h"

namespace {

std::function<void(const std::string&)>& wait_notice() {
  static std::function<void(const std::string&)> notice;
  return notice;
}

// How long a wait goes untold, and how often the lock is tried meanwhile.
constexpr unsigned UntoldMicroseconds = 1'000'000;
constexpr unsigned TryEveryMicroseconds = 5'000;

bool same_file(const FileStatus& a, const FileStatus& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_directory(int a, const FileStatus& b) {
  FileStatus info{};
  return host_files().fstat(a, &info) == 0 && same_file(info, b);
}

std::string& next_pair() {
  static std::string name;
  return name;
}

// The lock handed on to a next pair, held, with its own descriptor of its
// directory, which it is written down under for an interrupt.
struct HandedOn {
  int directory = -1;
  FileStatus directory_info{};
  std::string name;
  int fd = -1;
  int slot = -1;
  // Handed on during the file now converted, for the next.
  bool fresh = false;
};

HandedOn& handed_on() {
  static HandedOn lock;
  return lock;
}

// Waits until `fd` is locked: tried again and again for a second, then
// told, then waited for. No interrupt is held, so that one ends the run.
void wait_for(int fd, const std::string& shown, const std::string& lock_path) {
  HostFileCalls& host = host_files();
  for (unsigned waited = 0; waited < UntoldMicroseconds; waited += TryEveryMicroseconds) {
    host.pause(TryEveryMicroseconds);
    if (host.flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  }
  if (wait_notice())
    wait_notice()("waiting for another run that writes " + shown + " (it holds " + lock_path + ")");
  retry_interrupted([&] { return host.flock(fd, LOCK_EX); });
}

}  // namespace

void tell_lock_waits_with(std::function<void(const std::string&)> notice) {
  wait_notice() = std::move(notice);
}

void tell_next_pair(std::string first_target) { next_pair() = std::move(first_target); }

void release_handed_on_lock() {
  HandedOn& lock = handed_on();
  if (lock.fd < 0) return;
  HostFileCalls& host = host_files();
  InterruptsHeld held;
  // Removed while still held, as every lock is.
  release_cleanup_slot(lock.slot);
  host.unlink(lock.directory, lock.name.c_str());
  host.close(lock.fd);
  host.close(lock.directory);
  lock = HandedOn{};
}

void settle_handed_on_lock() {
  HandedOn& lock = handed_on();
  if (lock.fresh)
    lock.fresh = false;
  else
    release_handed_on_lock();
}

bool is_handed_on_lock(int directory, const std::string& lock_name) {
  const HandedOn& lock = handed_on();
  return lock.fd >= 0 && lock.name == lock_name && same_directory(directory, lock.directory_info);
}

void NameLocks::hand_on(int directory, const std::string& directory_path, const std::string& target) {
  if (next_pair().empty()) return;
  HostFileCalls& host = host_files();
  const std::string from = hidden_names::lock(target);
  const std::string to = hidden_names::lock(next_pair());
  auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& lock) {
    return lock.directory == directory && lock.name == from;
  });
  if (held == held_.end() || to == from) return;
  release_handed_on_lock();
  InterruptsHeld interrupts;
  HandedOn lock;
  lock.directory = host.open(AT_FDCWD, directory_path.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (lock.directory < 0) return;
  // A second name first, which fails where the name is taken (another
  // run's lock) or the file system has no hard links: the lock is then
  // removed as every other is.
  if (host.fstat(lock.directory, &lock.directory_info) != 0 ||
      !same_directory(directory, lock.directory_info) ||
      host.link(directory, from.c_str(), directory, to.c_str()) != 0) {
    host.close(lock.directory);
    return;
  }
  lock.slot = claim_cleanup_slot(lock.directory, to);
  if (lock.slot < 0) {
    host.unlink(directory, to.c_str());
    host.close(lock.directory);
    return;
  }
  // The old name goes as when a lock is let go: a run waiting for it finds
  // it gone once it has it.
  release_cleanup_slot(held->slot);
  host.unlink(directory, from.c_str());
  lock.name = to;
  lock.fd = held->fd;
  lock.fresh = true;
  held_.erase(held);
  handed_on() = std::move(lock);
}

NameLocks::~NameLocks() { unlock(); }

void NameLocks::unlock() {
  HostFileCalls& host = host_files();
  InterruptsHeld held;
  // Removed while still held: a run that waits for it finds its name gone
  // once it has it, and makes a new one.
  for (const Held& lock : held_) {
    release_cleanup_slot(lock.slot);
    host.unlink(lock.directory, lock.name.c_str());
    host.close(lock.fd);
  }
  held_.clear();
}

int NameLocks::fd_of(int directory, const std::string& target) const {
  const std::string name = hidden_names::lock(target);
  for (const Held& lock : held_)
    if (lock.directory == directory && lock.name == name) return lock.fd;
  return -1;
}

std::string NameLocks::lock(const std::vector<LockedName>& names) {
  HostFileCalls& host = host_files();
  // Ordered by directory, then lock; a lock twice (a name given twice, or
  // both names of a pair) is taken once, for the name given first.
  std::vector<std::pair<std::tuple<dev_t, ino_t, std::string>, const LockedName*>> order;
  for (const LockedName& name : names) {
    FileStatus info{};
    if (host.fstat(name.directory, &info) != 0) continue;
    order.emplace_back(std::tuple(info.st_dev, info.st_ino, hidden_names::lock(name.target)), &name);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  order.erase(std::unique(order.begin(), order.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              order.end());
  std::vector<bool> held(order.size(), false);
  for (;;) {
    std::size_t busy = order.size();
    for (std::size_t i = 0; i < order.size() && busy == order.size(); ++i) {
      if (held[i]) continue;
      Taking taking = take(*order[i].second, /*wait=*/false);
      if (taking == Taking::Failed) {
        unlock();
        return failure_;
      }
      if (taking == Taking::Busy) busy = i;
      held[i] = taking == Taking::Held;
    }
    if (busy == order.size()) return {};
    // Nothing is held while this run waits, so that a run killed meanwhile
    // leaves no lock behind and no run waits for one that waits.
    unlock();
    release_handed_on_lock();
    held.assign(order.size(), false);
    if (take(*order[busy].second, /*wait=*/true) == Taking::Failed) return failure_;
    held[busy] = true;
  }
}

NameLocks::Taking NameLocks::take(const LockedName& name, bool wait) {
  HostFileCalls& host = host_files();
  const std::string lock_name = hidden_names::lock(name.target);
  const std::string lock_path = name.directory_path + "/" + lock_name;
  if (is_handed_on_lock(name.directory, lock_name)) {
    // The lock handed on to this pair by the one before it: this run's own.
    HandedOn& handed = handed_on();
    InterruptsHeld held;
    FileStatus opened{};
    FileStatus named{};
    if (host.fstat(handed.fd, &opened) == 0 &&
        host.fstatat(name.directory, lock_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(opened, named)) {
      held_.push_back({name.directory, lock_name, handed.fd, claim_cleanup_slot(name.directory, lock_name)});
      release_cleanup_slot(handed.slot);
      host.close(handed.directory);
      handed = HandedOn{};
      return Taking::Held;
    }
    release_handed_on_lock();
  }
  Trust trust = Trust::of(name.directory, {name.target});
  auto in_the_way = [&](const std::string& why) {
    failure_ = name.shown + " could not be locked: " + lock_path + " stands in the way: " + why;
    return Taking::Failed;
  };
  for (;;) {
    std::optional<InterruptsHeld> held(std::in_place);
    int fd = host.open(name.directory, lock_name.c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
      int error = errno;
      FileStatus info{};
      bool taken = host.fstatat(name.directory, lock_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
      // A directory this user may not write holds nothing a run of
      // theirs could change: nothing to wait for.
      if (!taken && (error == EACCES || error == EROFS || error == EPERM)) return Taking::Held;
      if (taken && S_ISLNK(info.st_mode)) return in_the_way("it is a symbolic link");
      if (taken && !trust.trusts(info.st_uid)) return in_the_way(Trust::refusal(info.st_uid));
      return in_the_way(error_text(error));
    }
    FileStatus opened{};
    if (host.fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !trust.trusts(opened.st_uid)) {
      host.close(fd);
      return in_the_way(!S_ISREG(opened.st_mode) ? std::string("it is not a regular file")
                                                 : Trust::refusal(opened.st_uid));
    }
    // Else a file system without locks: the moves go on without.
    if (host.flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      if (!wait) {
        host.close(fd);
        return Taking::Busy;
      }
      held.reset();
      wait_for(fd, name.shown, lock_path);
      held.emplace();
    }
    // The holder before this run removed the name before it let go: this
    // run holds a file no other run finds, and tries again.
    FileStatus named{};
    if (host.fstatat(name.directory, lock_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(named, opened)) {
      host.close(fd);
      continue;
    }
    held_.push_back({name.directory, lock_name, fd, claim_cleanup_slot(name.directory, lock_name)});
    return Taking::Held;
  }
}
