// The host's file calls, through one table that tests can replace to make a
// call fail (a full disk, a failed close or rename, a vanished directory, a
// file system that refuses unnamed files or hard links) or to stop the
// program at any one of them.
// Input and output reach the file system only through these. Calls that
// take a directory descriptor take AT_FDCWD for a path of their own; the
// outputs are moved relative to their directory's descriptor, so that the
// longest path the host takes can be an output's.
// The calls keep the shape of the POSIX ones (descriptors, flags, errno);
// each host implements them in a file of its own (posix_files.cc, with the
// Linux-only calls where the build has them; windows_files.cc). No other
// file of the program includes a header of the operating system.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <sys/file.h>
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "host/windows_shapes.h"
#else
// What the host tells of a file: struct stat's members the program reads.
using FileStatus = struct stat;
#endif

// A host without Linux's unnamed files refuses an open that asks for one
// (EOPNOTSUPP), as a Linux file system without them does.
#ifndef O_TMPFILE
#define O_TMPFILE 0x40000000
#endif
#ifndef AT_EMPTY_PATH
#define AT_EMPTY_PATH 0x40000000
#endif

struct HostFileCalls {
  std::function<int(int directory, const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buffer, size_t size)> read;
  std::function<ssize_t(int fd, void* buffer, size_t size, off_t offset)> pread;
  std::function<ssize_t(int fd, const void* buffer, size_t size)> write;
  // Starts writing a file's data to its disk, without waiting for it.
  std::function<int(int fd)> write_back;
  std::function<ssize_t(int fd, const void* buffer, size_t size, off_t offset)> pwrite;
  std::function<int(int fd)> close;
  std::function<int(int fd, FileStatus* info)> fstat;
  std::function<int(const char* path, FileStatus* info)> stat;
  std::function<int(int directory, const char* path, FileStatus* info, int flags)> fstatat;
  std::function<int(int from_directory, const char* from, int to_directory, const char* to)> rename;
  // A second name for an existing file (linkat without flags): the backup
  // of a file being replaced. File systems without hard links refuse it.
  std::function<int(int from_directory, const char* from, int to_directory, const char* to)> link;
  // A name for a file open without one (linkat with AT_EMPTY_PATH or
  // AT_SYMLINK_FOLLOW).
  std::function<int(int from_directory, const char* from, int to_directory, const char* to, int flags)>
      linkat;
  std::function<int(int directory, const char* path)> unlink;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd, uid_t owner, gid_t group)> fchown;
  std::function<int(int fd, int operation)> flock;

  // A new file in `directory` that has no name and goes with its last
  // descriptor, open for reading and writing; -1 with errno set where none
  // can be made there.
  std::function<int(const char* directory)> unnamed_file;
  // A second descriptor sharing the position of `fd`.
  std::function<int(int fd)> duplicate;
  std::function<off_t(int fd, off_t offset, int whence)> seek;
  // Waits until `fd` (a pipe left without blocking) has bytes or its end.
  std::function<int(int fd)> wait_readable;
  // The bytes still free on the file system of `fd`, or of `path` when `fd`
  // is -1; false when the host does not say.
  std::function<bool(int fd, const char* path, std::uint64_t& bytes)> free_space;
  // `path` from the root, links and "." and ".." resolved; empty (errno
  // set) when it cannot be.
  std::function<std::string(const char* path)> full_path;
  // Calls `entry` with the name of each entry of the directory `path`;
  // false (errno set) when it cannot be read.
  std::function<bool(const char* path, const std::function<void(const char* name)>& entry)> list_directory;
  std::function<bool(int fd)> is_terminal;
  // The text of a symbolic link; its size, or -1.
  std::function<ssize_t(int directory, const char* path, char* buffer, size_t size)> readlink;
  // Sleeps a while: between tries of a lock that another run holds.
  std::function<int(unsigned microseconds)> pause;
};

// Removes `name` from `directory` from an interrupt: the host's own call,
// safe in a signal handler, whatever a test has put in the table.
void remove_from_interrupt(int directory, const char* name) noexcept;

// The calls in force: the host's own unless a test has replaced some.
HostFileCalls& host_files();
// The host's own calls, for a test to restore or to wrap.
HostFileCalls real_host_files();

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
// The same for an output, which is mostly new: its directory as above, and
// its last part, where it does not exist as written, matched against a few
// spellings (all small letters, all capitals, and either for the extension
// or the stem alone) by name, not against every entry of its directory, so
// that a run costs the same in a directory of any size.
HostPath host_path_for_output(std::string_view dos_path);

// The separators of a DOS name's parts on this host.
inline bool is_path_separator(char ch) { return ch == '\\' || ch == '/'; }
// The separators of a host path's parts: '/' on a POSIX host, '\\' and '/'
// on Windows.
inline bool is_host_separator(char ch) {
#ifdef _WIN32
  return ch == '\\' || ch == '/';
#else
  return ch == '/';
#endif
}

// The directory of a host path: "." for a bare name, "/" for one at the root.
std::string directory_of(const std::string& path);
// The directory part of `dos_path` as written, when the host has no such
// directory: the reason a file in it can be neither opened nor created. An
// empty text when it exists, when it cannot be told, and for a name
// without one.
std::string missing_directory(std::string_view dos_path);
// The last part of a host path.
std::string name_in_directory(const std::string& path);

// Whether two host paths that exist, described by `a_info` and `b_info`,
// name one file. Where the file system folds the case of names (exFAT,
// FAT, and drivers that give each spelling its own inode number) the
// inodes alone do not tell; the names are then compared as the directory
// entries spell them.
bool same_file(const std::string& a, const FileStatus& a_info, const std::string& b,
               const FileStatus& b_info);
