// The host's file calls, through one table that tests can replace to make a
// call fail (a full disk, a failed close or rename, a vanished directory).
// Input and output reach the file system only through these.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>

struct HostFileCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buffer, size_t size)> read;
  std::function<ssize_t(int fd, void* buffer, size_t size, off_t offset)> pread;
  std::function<ssize_t(int fd, const void* buffer, size_t size)> write;
  std::function<int(int fd)> close;
  std::function<int(int fd, struct stat* info)> fstat;
  std::function<int(const char* path, struct stat* info)> stat;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* from, const char* to)> link;
  std::function<int(const char* path)> unlink;
  std::function<int(int fd, mode_t mode)> fchmod;
};

// The calls in force: the host's own unless a test has replaced some.
HostFileCalls& host_files();
// The host's own calls, for a test to restore or to wrap.
HostFileCalls real_host_files();
