// An outputs' directory as the moves journal sees it: entries found and
// changed by name alone, relative to one open directory, with what the
// host tells of each reduced to what the journal decides by. Each host
// implements it once; the journal above it makes no system call of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How a call on the directory went.
enum class DirectoryFault {
  None,
  // The name has no entry.
  Missing,
  // The name is taken.
  Taken,
  // The file system refuses a second name for a file.
  NoHardLinks,
  // An entry stands there that no run of this user made, or that is not a
  // regular file: it is left alone.
  NotOurs,
  Other,
};

struct DirectoryResult {
  DirectoryFault fault = DirectoryFault::None;
  // The host's reason, or why an entry is not this user's.
  std::string reason;

  bool ok() const { return fault == DirectoryFault::None; }
  bool missing() const { return fault == DirectoryFault::Missing; }
};

// What a look at a name found, without following a link.
struct EntryFacts {
  bool exists = false;
  // A regular file that a run of this user made (by the host's rule of
  // who that is), and not the input: the journal acts on no other.
  bool ours = false;
  std::uint64_t size = 0;
  // Why it is not ours, when it exists and is not.
  std::string refusal;
};

class OutputDirectory {
 public:
  virtual ~OutputDirectory() = default;

  // The directory as a path, for the messages.
  virtual const std::string& path() const = 0;
  virtual EntryFacts look(const std::string& name) = 0;
  // The text of a file of ours of at most `limit` bytes, opened so that
  // neither a link is followed nor a pipe or device waits.
  virtual DirectoryResult read_small(const std::string& name, std::size_t limit, std::string& text) = 0;
  // A new file of ours holding `text`; nothing is left when it fails.
  virtual DirectoryResult write_new(const std::string& name, std::string_view text) = 0;
  virtual DirectoryResult rename(const std::string& from, const std::string& to) = 0;
  // A second name for the file `from` (the backup of a file replaced).
  virtual DirectoryResult link(const std::string& from, const std::string& to) = 0;
  virtual DirectoryResult remove(const std::string& name) = 0;
};
