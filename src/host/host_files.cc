/*
 * Fills the table of host calls with thin wrappers round the system's own, and keeps the one table
 * the program shares. Results and errno pass through unchanged, so callers themselves deal with
 * short counts, interruptions and failures.
 */
#include "host/host_files.h"

#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

HostFileCalls real_host_files() {
  HostFileCalls calls;
  calls.open = [](int directory, const char* path, int flags, mode_t mode) {
    // Close-on-exec is added whatever flags the caller gives, so a program started by exec
    // inherits none of these descriptors.
    return ::openat(directory, path, flags | O_CLOEXEC, mode);
  };
  calls.read = [](int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); };
  calls.pread = [](int fd, void* buffer, size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
  };
  calls.write = [](int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); };
  // A length of 0 reaches from the offset to the end of the file, so this covers all of it.
  calls.write_back = [](int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); };
  calls.pwrite = [](int fd, const void* buffer, size_t size, off_t offset) {
    return ::pwrite(fd, buffer, size, offset);
  };
  calls.close = [](int fd) { return ::close(fd); };
  calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
  calls.stat = [](const char* path, struct stat* info) { return ::stat(path, info); };
  calls.fstatat = [](int directory, const char* path, struct stat* info, int flags) {
    return ::fstatat(directory, path, info, flags);
  };
  calls.rename = [](int from_directory, const char* from, int to_directory, const char* to) {
    return ::renameat(from_directory, from, to_directory, to);
  };
  calls.link = [](int from_directory, const char* from, int to_directory, const char* to) {
    return ::linkat(from_directory, from, to_directory, to, 0);
  };
  calls.linkat = [](int from_directory, const char* from, int to_directory, const char* to, int flags) {
    return ::linkat(from_directory, from, to_directory, to, flags);
  };
  calls.unlink = [](int directory, const char* path) { return ::unlinkat(directory, path, 0); };
  calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  calls.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
  calls.flock = [](int fd, int operation) { return ::flock(fd, operation); };
  return calls;
}

HostFileCalls& host_files() {
  // Built at the first call and shared from then on: an entry replaced through the reference stays
  // replaced for later callers until it is set back.
  static HostFileCalls calls = real_host_files();
  return calls;
}
