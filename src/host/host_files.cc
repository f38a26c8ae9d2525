#include "host/host_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

HostFileCalls real_host_files() {
  HostFileCalls calls;
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags | O_CLOEXEC, mode); };
  calls.read = [](int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); };
  calls.pread = [](int fd, void* buffer, size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
  };
  calls.write = [](int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); };
  calls.close = [](int fd) { return ::close(fd); };
  calls.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
  calls.stat = [](const char* path, struct stat* info) { return ::stat(path, info); };
  calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  calls.link = [](const char* from, const char* to) { return ::link(from, to); };
  calls.linkat = [](int from_directory, const char* from, int to_directory, const char* to, int flags) {
    return ::linkat(from_directory, from, to_directory, to, flags);
  };
  calls.unlink = [](const char* path) { return ::unlink(path); };
  calls.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  calls.flock = [](int fd, int operation) { return ::flock(fd, operation); };
  return calls;
}

HostFileCalls& host_files() {
  static HostFileCalls calls = real_host_files();
  return calls;
}
