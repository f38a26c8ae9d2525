// An outputs' directory on this host, open by its descriptor: the moves
// journal's calls made through the host's file calls, and the rule of
// whose files a run acts on there. Everything found is opened or looked
// at without following a link, and judged by what the host says of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/output_directory.h"
#include "host/output_place.h"

// The owners whose files a run acts on in one directory: the running
// user's; as root, whose files root's runs leave there too (a replaced
// file's owner, whom its staged file is given to, and the directory's).
class Trust {
 public:
  // For the directory open as `directory` and the targets named there.
  static Trust of(int directory, const std::vector<std::string>& targets);
  bool trusts(uid_t owner) const;
  // Why a file of `owner` is not trusted.
  static std::string refusal(uid_t owner);

 private:
  std::vector<uid_t> owners_;
};

class PosixOutputDirectory final : public OutputDirectory {
 public:
  // `fd` stays the caller's. Nothing that is `input` is ever ours.
  PosixOutputDirectory(int fd, std::string path, Trust trust, std::optional<FileIdentity> input = {});

  const std::string& path() const override { return path_; }
  EntryFacts look(const std::string& name) override;
  DirectoryResult read_small(const std::string& name, std::size_t limit, std::string& text) override;
  DirectoryResult write_new(const std::string& name, std::string_view text) override;
  DirectoryResult rename(const std::string& from, const std::string& to) override;
  DirectoryResult link(const std::string& from, const std::string& to) override;
  DirectoryResult remove(const std::string& name) override;

  // The record of the moves named `record` is kept in the file open as
  // `fd` (the lock of the first target's name, held across the moves and
  // what is recovered of them), not in a file of its own: a file made and
  // removed for each pair costs its directory more than the record's few
  // bytes written over the lock's. The record's name then stands for it,
  // for the journal above as for a file.
  void keep_record_in(const std::string& record, int fd);

  // Where staged files have hidden names from the start (a file system
  // without unnamed files), a run killed before its moves leaves them in
  // their slots. Removes those of `targets` that no living run holds
  // locked, under the locks of the targets' names.
  void remove_abandoned(const std::vector<std::string>& targets);
  // Whether `name` is a staged file of ours that no living run holds.
  bool abandoned(const std::string& name);

 private:
  // Why `info`, found at `name`, is not a file of ours; empty if it is.
  std::string refusal_of(const std::string& name, const FileStatus& info) const;
  static DirectoryResult failure(int error_number);

  // The record kept in a lock file, as keep_record_in() set it.
  bool is_kept_record(const std::string& name) const { return record_fd_ >= 0 && name == record_; }
  DirectoryResult read_kept_record(std::size_t limit, std::string& text) const;
  DirectoryResult write_kept_record(std::string_view text) const;

  int fd_;
  std::string path_;
  Trust trust_;
  std::optional<FileIdentity> input_;
  std::string record_;
  int record_fd_ = -1;
};
