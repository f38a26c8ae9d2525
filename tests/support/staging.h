// Test support: the two ways an output is staged. Where the file system
// offers unnamed files the outputs have no name until the end; where it
// refuses them they are written under hidden names. A test picks either by
// making the host refuse unnamed files or not.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace testing_support {

enum class Staging { Unnamed, Named };

// Whether the host's calls make unnamed files (Linux's O_TMPFILE). A build
// with the portable POSIX calls alone stages every output under a hidden
// name, and a run killed outright leaves it for the next run to remove.
#ifdef KAVLOR_LINUX_CALLS
inline constexpr bool HostHasUnnamedFiles = true;
#else
inline constexpr bool HostHasUnnamedFiles = false;
#endif

// The ways of staging this host offers, for the tests of each.
inline std::vector<Staging> host_stagings() {
  if (HostHasUnnamedFiles) return {Staging::Unnamed, Staging::Named};
  return {Staging::Named};
}

inline std::string name_of(Staging staging) { return staging == Staging::Unnamed ? "Unnamed" : "Named"; }

// Whether an open() of `path` with these flags stages an output, in either
// way: not the lock of a name, the record of the moves or its undo mark.
inline bool stages_an_output(const char* path, int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE) return true;
  std::string_view name(path);
  for (std::string_view own : {"~lock", "~moves", "~undo~"})
    if (name.size() >= own.size() && name.substr(name.size() - own.size()) == own) return false;
  return (flags & O_CREAT) != 0;
}

// The host's own file calls, refusing unnamed files for Staging::Named as a
// file system without them does.
inline HostFileCalls host_files_staging(Staging staging) {
  HostFileCalls calls = real_host_files();
  if (staging == Staging::Named) {
    calls.open = [real = calls.open](int directory, const char* path, int flags, mode_t mode) {
      if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
      }
      return real(directory, path, flags, mode);
    };
  }
  return calls;
}

// A file system without hard links, as exFAT and FAT are: a second name for
// a file is refused.
inline HostFileCalls without_hard_links(HostFileCalls calls) {
  calls.link = [](int, const char*, int, const char*) {
    errno = EPERM;
    return -1;
  };
  return calls;
}

// `calls`, each of which first tells `before` its name.
using CallObserver = std::function<void(const char* call)>;
template <typename Result, typename... Arguments>
void observe(std::function<Result(Arguments...)>& call, const char* name, const CallObserver& before) {
  call = [real = call, name, before](Arguments... arguments) -> Result {
    before(name);
    return real(arguments...);
  };
}
inline HostFileCalls observed(HostFileCalls calls, const CallObserver& before) {
  observe(calls.open, "open", before);
  observe(calls.read, "read", before);
  observe(calls.pread, "pread", before);
  observe(calls.write, "write", before);
  observe(calls.write_back, "write_back", before);
  observe(calls.pwrite, "pwrite", before);
  observe(calls.close, "close", before);
  observe(calls.fstat, "fstat", before);
  observe(calls.stat, "stat", before);
  observe(calls.fstatat, "fstatat", before);
  observe(calls.rename, "rename", before);
  observe(calls.link, "link", before);
  observe(calls.linkat, "linkat", before);
  observe(calls.unlink, "unlink", before);
  observe(calls.fchmod, "fchmod", before);
  observe(calls.fchown, "fchown", before);
  observe(calls.flock, "flock", before);
  observe(calls.unnamed_file, "unnamed_file", before);
  observe(calls.duplicate, "duplicate", before);
  observe(calls.seek, "seek", before);
  observe(calls.wait_readable, "wait_readable", before);
  observe(calls.free_space, "free_space", before);
  observe(calls.full_path, "full_path", before);
  observe(calls.list_directory, "list_directory", before);
  observe(calls.is_terminal, "is_terminal", before);
  observe(calls.readlink, "readlink", before);
  observe(calls.pause, "pause", before);
  return calls;
}

}  // namespace testing_support
