/*
 * Carries out the moves journal's file operations inside one open directory, with names taken
 * relative to its descriptor, and turns errno values into the faults the journal acts on. look(),
 * read_small() and abandoned() pass what they find through refusal_of(), which asks Trust about
 * the owner; rename(), link() and remove() make no such check themselves. Once keep_record_in()
 * has been called, one name stands for bytes inside a lock file instead of a directory entry, so
 * look(), read_small(), write_new() and remove() test for that name first.
 */
#include "host/posix_output_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/host_files.h"
#include "host/moves_journal.h"
#include "host/retry.h"
#include "host/system.h"

// For user 1000 the list is just {1000}. For root, in a directory of user 1000 with a target of
// user 1001, it is {0, 1000, 1001}. A target that is missing or is a link adds nobody, and a
// repeated owner does no harm to the search in trusts().
Trust Trust::of(int directory, const std::vector<std::string>& targets) {
  Trust trust;
  trust.owners_.push_back(running_user());
  if (running_user() != 0) return trust;
  HostFileCalls& host = host_files();
  FileStatus info{};
  if (host.fstat(directory, &info) == 0) trust.owners_.push_back(info.st_uid);
  for (const std::string& target : targets)
    if (host.fstatat(directory, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      trust.owners_.push_back(info.st_uid);
  return trust;
}

// A default-made Trust has an empty list and so trusts nobody, not even the running user.
bool Trust::trusts(uid_t owner) const {
  return std::find(owners_.begin(), owners_.end(), owner) != owners_.end();
}

std::string Trust::refusal(uid_t owner) {
  return "it belongs to another user (" + std::to_string(owner) + ")";
}

PosixOutputDirectory::PosixOutputDirectory(int fd, std::string path, Trust trust,
                                           std::optional<FileIdentity> input)
    : fd_(fd), path_(std::move(path)), trust_(std::move(trust)), input_(std::move(input)) {}

DirectoryResult PosixOutputDirectory::failure(int error_number) {
  DirectoryFault fault = DirectoryFault::Other;
  if (error_number == ENOENT) fault = DirectoryFault::Missing;
  if (error_number == EEXIST) fault = DirectoryFault::Taken;
  // A file system without hard links refuses a second name.
  if (error_number == EPERM || error_number == ENOSYS || error_number == EOPNOTSUPP)
    fault = DirectoryFault::NoHardLinks;
  return {fault, error_text(error_number)};
}

// `info` must come from a lookup that did not follow links, or the first test could not see one.
// `name` serves only the comparison with the input's path.
std::string PosixOutputDirectory::refusal_of(const std::string& name, const FileStatus& info) const {
  if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  if (!trust_.trusts(info.st_uid)) return Trust::refusal(info.st_uid);
  if (is_refused_file(path_ + "/" + name, info, input_)) return "it is the input file";
  return {};
}

namespace {

// A record kept in a lock file is written from its start and ended by a
// NUL, so that what is left of a longer record behind it is never read;
// a NUL alone there, or nothing (a new lock), holds none.
constexpr std::size_t RecordRoom = 512;

}  // namespace

// The descriptor is borrowed: nothing in this class closes it, so it must stay open for as long as
// the record is used.
void PosixOutputDirectory::keep_record_in(const std::string& record, int fd) {
  record_ = record;
  record_fd_ = fd;
}

// `text` must come in empty, as its size is also the offset of the next read. A lock file holding
// "new", a NUL and "older" gives "new".
DirectoryResult PosixOutputDirectory::read_kept_record(std::size_t limit, std::string& text) const {
  char buffer[RecordRoom];
  for (;;) {
    ssize_t got = retry_interrupted([&] {
      return host_files().pread(record_fd_, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    });
    if (got < 0) return failure(errno);
    text.append(buffer, static_cast<std::size_t>(got));
    // A read short of the buffer met the file's end.
    if (got < static_cast<ssize_t>(sizeof buffer) || text.size() > limit ||
        text.find('\0') != std::string::npos)
      break;
  }
  // Without a NUL, find() gives npos, the largest size, and the text keeps its full length.
  text.resize(std::min(text.size(), text.find('\0')));
  if (text.empty()) return {DirectoryFault::Missing, error_text(ENOENT)};
  return {};
}

// The longest record is 511 bytes, which with its NUL fills the 512 of one read. An empty `text`
// writes the NUL alone, which clears the record.
DirectoryResult PosixOutputDirectory::write_kept_record(std::string_view text) const {
  if (text.size() >= RecordRoom) return failure(ENAMETOOLONG);
  std::string ended(text);
  ended += '\0';
  int error = write_all(ended, [&](const char* at, std::size_t size, std::size_t done) {
    return host_files().pwrite(record_fd_, at, size, static_cast<off_t>(done));
  });
  if (error != 0) return failure(error);
  return {};
}

// A failed lookup, whatever its reason, leaves `exists` false. A kept record exists only while its
// text is not empty.
EntryFacts PosixOutputDirectory::look(const std::string& name) {
  FileStatus info{};
  EntryFacts facts;
  if (is_kept_record(name)) {
    std::string text;
    facts.exists = read_kept_record(RecordRoom, text).ok();
    facts.ours = facts.exists;
    facts.size = text.size();
    return facts;
  }
  if (host_files().fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return facts;
  facts.exists = true;
  facts.refusal = refusal_of(name, info);
  facts.ours = facts.refusal.empty();
  facts.size = static_cast<std::uint64_t>(info.st_size);
  return facts;
}

// The limit stops the reading but is no error: with a limit of 1000 and a longer file, two reads
// leave 1024 bytes in `text` and the result is still a success. The caller tells an oversized file
// by the size of `text`.
DirectoryResult PosixOutputDirectory::read_small(const std::string& name, std::size_t limit,
                                                 std::string& text) {
  if (is_kept_record(name)) return read_kept_record(limit, text);
  HostFileCalls& host = host_files();
  // Neither a link followed nor a pipe waited for: what is opened is then
  // looked at.
  int fd = host.open(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) {
    if (errno == ELOOP) return {DirectoryFault::NotOurs, "it is a symbolic link"};
    return failure(errno);
  }
  FileStatus info{};
  DirectoryResult result;
  // The open descriptor is judged, not the name, so the file checked is the file read even if the
  // name is given to another meanwhile.
  if (host.fstat(fd, &info) != 0) {
    result = failure(errno);
  } else if (std::string refusal = refusal_of(name, info); !refusal.empty()) {
    result = {DirectoryFault::NotOurs, refusal};
  } else {
    char buffer[512];
    for (;;) {
      ssize_t got = retry_interrupted([&] { return host.read(fd, buffer, sizeof buffer); });
      if (got < 0) result = failure(errno);
      if (got <= 0 || text.size() > limit) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  host.close(fd);
  return result;
}

// A name already taken fails with EEXIST in both forms, and a new file that could not be written
// whole is removed again.
DirectoryResult PosixOutputDirectory::write_new(const std::string& name, std::string_view text) {
  if (is_kept_record(name)) {
    std::string held;
    if (read_kept_record(RecordRoom, held).ok()) return failure(EEXIST);
    return write_kept_record(text);
  }
  HostFileCalls& host = host_files();
  int fd = host.open(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return failure(errno);
  int error = write_all(
      text, [&](const char* at, std::size_t size, std::size_t /*done*/) { return host.write(fd, at, size); });
  if (error != 0) {
    DirectoryResult result = failure(error);
    host.close(fd);
    host.unlink(fd_, name.c_str());
    return result;
  }
  if (host.close(fd) != 0) {
    // The result is made before the unlink, which may change errno.
    DirectoryResult result = failure(errno);
    host.unlink(fd_, name.c_str());
    return result;
  }
  return {};
}

// Replaces whatever file has the name `to`, where link() fails with EEXIST and so reports Taken.
DirectoryResult PosixOutputDirectory::rename(const std::string& from, const std::string& to) {
  if (host_files().rename(fd_, from.c_str(), fd_, to.c_str()) != 0) return failure(errno);
  return {};
}

DirectoryResult PosixOutputDirectory::link(const std::string& from, const std::string& to) {
  if (host_files().link(fd_, from.c_str(), fd_, to.c_str()) != 0) return failure(errno);
  return {};
}

// Removing a kept record only blanks it, and the lock file stays. With no record there the result
// is Missing, as for a file that is not there.
DirectoryResult PosixOutputDirectory::remove(const std::string& name) {
  if (is_kept_record(name)) {
    std::string held;
    DirectoryResult read = read_kept_record(RecordRoom, held);
    return read.ok() ? write_kept_record({}) : read;
  }
  if (host_files().unlink(fd_, name.c_str()) != 0) return failure(errno);
  return {};
}

// The lock taken as a test goes with the close, so the answer holds only while the caller keeps
// other runs away from the name. Whatever cannot be opened or checked counts as not abandoned.
bool PosixOutputDirectory::abandoned(const std::string& name) {
  HostFileCalls& host = host_files();
  int fd = host.open(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return false;
  // A living run holds its staged files locked.
  FileStatus info{};
  bool left =
      host.fstat(fd, &info) == 0 && refusal_of(name, info).empty() && host.flock(fd, LOCK_EX | LOCK_NB) == 0;
  host.close(fd);
  return left;
}

void PosixOutputDirectory::remove_abandoned(const std::vector<std::string>& targets) {
  for (const std::string& target : targets) {
    for (int slot = 0; slot < hidden_names::StagedSlots; ++slot) {
      std::string name = hidden_names::staged(target, slot);
      // A failed unlink is passed over, and the slot just stays taken.
      if (look(name).exists && abandoned(name)) host_files().unlink(fd_, name.c_str());
    }
  }
}
