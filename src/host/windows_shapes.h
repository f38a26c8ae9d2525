// The shapes the host's file calls speak in, on Windows: the flags, modes,
// error numbers and file status of the POSIX calls that the C runtime here
// does not define, with values of this program's own. windows_files.cc gives
// them their meaning in terms of the Win32 calls.
#pragma once

#include <cerrno>
#include <cstdint>

using uid_t = std::uint32_t;
using gid_t = std::uint32_t;

// What GetFileInformationByHandle tells, in struct stat's names: the
// volume's serial number and the file's index stand for the device and the
// inode.
struct FileStatus {
  std::uint64_t st_dev = 0;
  std::uint64_t st_ino = 0;
  std::uint32_t st_mode = 0;
  std::uint32_t st_nlink = 0;
  uid_t st_uid = 0;
  gid_t st_gid = 0;
  std::uint64_t st_rdev = 0;
  std::int64_t st_size = 0;
  struct {
    std::int64_t tv_sec = 0;
    long tv_nsec = 0;
  } st_mtim;
};

// Flags of open() beyond the runtime's O_RDONLY to O_EXCL.
#define O_NONBLOCK 0x00010000
#define O_NOFOLLOW 0x00020000
#define O_DIRECTORY 0x00040000
#define O_CLOEXEC 0x00080000
#define O_TMPFILE 0x00100000

// The directory argument that stands for a path of the caller's own, and
// the flags of the calls that take one.
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_SYMLINK_FOLLOW 0x400
#define AT_EMPTY_PATH 0x1000

// flock()'s operations.
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

// The kinds of file the runtime does not name.
#define S_IFLNK 0xA000
#define S_IFSOCK 0xC000
#ifndef S_ISFIFO
#define S_ISFIFO(mode) (((mode)&S_IFMT) == _S_IFIFO)
#endif
#ifndef S_ISCHR
#define S_ISCHR(mode) (((mode)&S_IFMT) == S_IFCHR)
#endif
#define S_ISLNK(mode) (((mode)&S_IFMT) == S_IFLNK)
#define S_ISSOCK(mode) (((mode)&S_IFMT) == S_IFSOCK)

// The longest name in a directory, as the file systems here keep it.
#define NAME_MAX 255
// No device becomes a controlling terminal here.
#define O_NOCTTY 0
// The sticky bit, which the runtime does not name; files here never show it.
#define S_ISVTX 01000

// A quota is a full disk here.
#define EDQUOT 1122
