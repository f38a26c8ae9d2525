// An output file is staged beside its target and moved into place only when
// the whole run has succeeded, so a failed or interrupted run leaves no
// output and replaces no file that was there. Where the file system allows
// it the staged file has no name at all until the end, so that not even a
// run killed outright leaves it behind; elsewhere it has a hidden name. The
// moves into place are the journal's (host/moves_journal.h), under the
// locks of the targets' names (host/name_locks.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/output_directory.h"
#include "host/output_place.h"
#include "numbers/write_room.h"

class StagedOutput : public WriteRoom<StagedOutput> {
 public:
  static constexpr std::size_t BufferSize = std::size_t{512} * 1024;

  // Creates the staged file for `target` (a host path); `shown_name` is the
  // name the messages give. A target that is a symbolic link stands for the
  // file it points to (see place_of()), which is staged in its own
  // directory. Refuses a target that is `refused`, is not a regular file,
  // or exists and may not be written. On failure returns null with
  // `reason` set.
  static std::unique_ptr<StagedOutput> create(std::string shown_name, const std::string& target,
                                              const std::optional<FileIdentity>& refused,
                                              std::string& reason);
  // A file not moved into place takes its staged file with it.
  ~StagedOutput();
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // From now on what is written is dropped, for a run that only checks
  // that it could write: such a file is never moved into place.
  void discard_writes() { discards_ = true; }

  // Whether the staged file has no name (until its moves give it one).
  bool unnamed() const { return unnamed_; }
  // Whether `other` goes to the same file: one name in one directory.
  bool same_place(const StagedOutput& other) const;

  // reserve() and advance() of WriteRoom, `size` at most BufferSize.
  void write(std::string_view text);
  // Writes `bytes` over what the file holds from `offset` on, which has
  // been written already: a header's field known only at the end.
  void write_at(std::uint64_t offset, std::string_view bytes);

  // Writes out what is buffered and starts its writing to the disk, and
  // closes a file that has a name: the moves into place then start none. A failed
  // write or close ends the run with a message.
  void finish();

  // Moves two finished files into place, `first` then `second`. A run
  // moving outputs into the same names is waited for first, and what a
  // killed run left of its moves into these names is finished or undone.
  // Returns an empty text, or the message of a failure after which neither
  // target has changed.
  friend std::string move_into_place(StagedOutput& first, StagedOutput& second);

 private:
  StagedOutput(std::string shown_name, std::string directory, std::string name, int directory_fd);
  friend class WriteRoom<StagedOutput>;
  void make_room(std::size_t /*size*/) { flush(); }
  void flush();
  void write_out(const char* data, std::size_t left);
  // Empty, or the reason a hidden name could not be made.
  std::string make_named();
  // The file, unnamed, gets the hidden name `name` and is closed; or none
  // is left (see StagedPiece::name_it).
  DirectoryResult give_hidden_name(const std::string& name);
  [[noreturn]] void fail_writing(const std::string& reason) const;
  // The temporary has become the target, or is gone: nothing to remove.
  void forget_temporary();

  std::string shown_name_;
  // The target's directory as a path (for the messages) and open, and its
  // name there.
  std::string directory_;
  std::string name_;
  int directory_fd_;
  // The hidden name in that directory, empty while there is none.
  std::string temporary_;
  int fd_ = -1;
  // A hidden name is held locked from a second descriptor while the run
  // lives, so that the next run into the same names tells it from one
  // that a killed run left.
  int lock_fd_ = -1;
  int slot_ = -1;
  bool unnamed_ = true;
  bool discards_ = false;
  // A file stood at the target when this one was made.
  bool replaces_ = false;
  std::uint64_t size_ = 0;
  // What the run must not touch: the input.
  std::optional<FileIdentity> refused_;
  std::unique_ptr<char[]> buffer_;
};

std::string move_into_place(StagedOutput& first, StagedOutput& second);

// Before a run reads its input: what a run killed while it staged or moved
// outputs into the targets `first` and `second` (host paths) left there is
// finished or undone, under the locks that the moves take, so that the pair
// in place is one run's, whole, and no staged file of theirs remains.
// Nothing that is `input` is touched. Returns an empty text, or the message
// of a failure.
std::string recover_outputs(const std::string& first_shown, const std::string& first,
                            const std::string& second_shown, const std::string& second,
                            const std::optional<FileIdentity>& input);

// Whether the last pair has been moved into place, with no output staged
// since: the run has then completed, whatever arrives after. Safe to call
// from a signal handler.
bool outputs_in_place() noexcept;

// From a signal handler: removes every temporary output file that has a
// name, with async-signal-safe calls only.
void remove_temporary_files_from_signal() noexcept;
