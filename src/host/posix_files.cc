// The host's file calls on a POSIX system. The portable calls serve every
// such system; where the build has the Linux-only ones (KAVLOR_LINUX_CALLS)
// an unnamed file and the early write-back use them, and the portable
// forms stay for the `posix` build, which is what macOS and the BSDs get.
#include <dirent.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "host/host_files.h"

namespace {

// A named file, removed at once: it has no name left to find it by, and goes
// with its last descriptor.
int portable_unnamed_file(const char* directory) {
  std::string pattern = std::string(directory) + "/.kavlor-unnamed-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return -1;
  ::unlink(pattern.c_str());
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    int error_number = errno;
    ::close(fd);
    errno = error_number;
    return -1;
  }
  return fd;
}

#ifdef KAVLOR_LINUX_CALLS
// A file system without unnamed files (FUSE's, say) gets the named one.
int linux_unnamed_file(const char* directory) {
  int fd = ::open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  return fd >= 0 ? fd : portable_unnamed_file(directory);
}
#endif

bool free_space(int fd, const char* path, std::uint64_t& bytes) {
  struct statvfs info {};
  if ((fd >= 0 ? ::fstatvfs(fd, &info) : ::statvfs(path, &info)) != 0) return false;
  bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

std::string full_path(const char* path) {
  char resolved[PATH_MAX];
  return ::realpath(path, resolved) != nullptr ? std::string(resolved) : std::string();
}

bool list_directory(const char* path, const std::function<void(const char* name)>& entry) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path), ::closedir);
  if (!dir) return false;
  while (const dirent* found = ::readdir(dir.get())) entry(found->d_name);
  return true;
}

int wait_readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, -1) < 0 ? -1 : 0;
}

}  // namespace

HostFileCalls real_host_files() {
  HostFileCalls calls;
  calls.open = [](int directory, const char* path, int flags, mode_t mode) {
#ifndef KAVLOR_LINUX_CALLS
    // Refused as a Linux file system without unnamed files refuses it.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
#endif
    return ::openat(directory, path, flags | O_CLOEXEC, mode);
  };
  calls.read = [](int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); };
  calls.pread = [](int fd, void* buffer, size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
  };
  calls.write = [](int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); };
#ifdef KAVLOR_LINUX_CALLS
  calls.write_back = [](int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); };
#else
  // Nothing starts the writing early here: the close and the moves into
  // place report what fails.
  calls.write_back = [](int) { return 0; };
#endif
  calls.pwrite = [](int fd, const void* buffer, size_t size, off_t offset) {
    return ::pwrite(fd, buffer, size, offset);
  };
  calls.close = [](int fd) { return ::close(fd); };
  calls.fstat = [](int fd, FileStatus* info) { return ::fstat(fd, info); };
  calls.stat = [](const char* path, FileStatus* info) { return ::stat(path, info); };
  calls.fstatat = [](int directory, const char* path, FileStatus* info, int flags) {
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
#ifdef KAVLOR_LINUX_CALLS
  calls.unnamed_file = linux_unnamed_file;
#else
  calls.unnamed_file = portable_unnamed_file;
#endif
  calls.duplicate = [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); };
  calls.seek = [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); };
  calls.wait_readable = wait_readable;
  calls.free_space = free_space;
  calls.full_path = full_path;
  calls.list_directory = list_directory;
  calls.is_terminal = [](int fd) { return ::isatty(fd) == 1; };
  calls.readlink = [](int directory, const char* path, char* buffer, size_t size) {
    return ::readlinkat(directory, path, buffer, size);
  };
  calls.pause = [](unsigned microseconds) { return ::usleep(microseconds); };
  return calls;
}

void remove_from_interrupt(int directory, const char* name) noexcept { ::unlinkat(directory, name, 0); }

HostFileCalls& host_files() {
  static HostFileCalls calls = real_host_files();
  return calls;
}

std::string name_in_directory(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
