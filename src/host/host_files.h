// The host's file calls, through one table that tests can replace to make a
// call fail (a full disk, a failed close or rename, a vanished directory, a
// file system that refuses unnamed files).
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
  std::function<int(int from_directory, const char* from, int to_directory, const char* to, int flags)>
      linkat;
  std::function<int(const char* path)> unlink;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd, int operation)> flock;
};

// The calls in force: the host's own unless a test has replaced some.
HostFileCalls& host_files();
// The host's own calls, for a test to restore or to wrap.
HostFileCalls real_host_files();

#include <string>
#include <string_view>

// A name as the operator gave it, given its DOS meaning on this host: both
// '\' and '/' separate the parts of a path; a path that exists as written is
// used as written; otherwise each part that does not exist as written is
// matched against its directory's entries without regard to case, and a
// single match is used; a part that matches none is kept as written, so a
// file to be created gets the name it was given. `error` is set (and `path`
// left empty) when such a part matches several entries.
struct HostPath {
  std::string path;
  std::string error;
};
HostPath host_path_for(std::string_view dos_path);

// The separators of a DOS name's parts on this host.
inline bool is_path_separator(char ch) { return ch == '\\' || ch == '/'; }

// The directory of a host path: "." for a bare name, "/" for one at the root.
std::string directory_of(const std::string& path);
