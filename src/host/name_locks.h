// Two runs putting outputs of the same names in place at once could leave
// the vector file of one beside the documentation file of the other. Each
// holds a lock on every target name it writes, across its moves and across
// what it recovers of a killed run's, so the pair in place is always one
// run's; runs into other names of the directory pass. A lock is a hidden
// file beside its target, made and removed by its holder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/posix_output_directory.h"

// Where a wait for a lock is told, once it has lasted a second: standard
// error, as the program's notes are. Unset: not told.
void tell_lock_waits_with(std::function<void(const std::string&)> notice);

// A batch converts file after file into one directory, and each pair's lock
// would be a file made and removed: a file system pays for each (ext4 passes
// over the inodes just freed when it allocates the next ones). The lock of a
// pair whose moves are done is handed on instead, still held, to the name of
// the next pair's lock, where that name is free, and the next pair takes it
// as its own; a run into those names meanwhile waits for the batch, which
// is about to write them.
//
// The name of the next pair's first target, in the directory of the pair
// being moved; empty where there is none.
void tell_next_pair(std::string first_target);
// At the end of a file of the batch: a lock handed on during an earlier
// file that its pair has not taken (that file failed before its moves, or
// was named otherwise) is let go.
void settle_handed_on_lock();
// Lets go of a lock handed on, whoever was to take it.
void release_handed_on_lock();
// Whether `lock_name` in `directory` is the lock handed on to a next pair,
// held by this run, not one that another run left.
bool is_handed_on_lock(int directory, const std::string& lock_name);

// The name of a target to lock: its directory, open and as a path, its name
// there, and the name the messages give it.
struct LockedName {
  int directory;
  std::string directory_path;
  std::string target;
  std::string shown;
};

class NameLocks {
 public:
  NameLocks() = default;
  ~NameLocks();
  NameLocks(const NameLocks&) = delete;
  NameLocks& operator=(const NameLocks&) = delete;

  // Takes the lock of each name, in an order every run keeps, so that two
  // runs never wait for each other; waits for a run that holds one, and an
  // interrupt ends the wait like the run. Empty, or the message of a
  // failure (a file not ours stands at a lock's name) with none held.
  std::string lock(const std::vector<LockedName>& names);
  // Lets go of every lock held, before their directories are closed.
  void unlock();
  // The lock file held for `target` in `directory` (the descriptor given
  // to lock()), open for reading and writing; -1 where none is held (a
  // directory this user may not write).
  int fd_of(int directory, const std::string& target) const;
  // After the moves of the pair whose first target is `target` in
  // `directory` (at `directory_path`): its lock is handed on to the next
  // pair's name (see tell_next_pair()), where it is free.
  void hand_on(int directory, const std::string& directory_path, const std::string& target);

 private:
  struct Held {
    int directory;
    std::string name;
    int fd;
    int slot;
  };
  enum class Taking { Held, Busy, Failed };
  // Takes one lock, waiting for it or not; a failure's message is kept.
  Taking take(const LockedName& name, bool wait);

  std::vector<Held> held_;
  std::string failure_;
};
