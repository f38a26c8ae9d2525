// Test support: the two ways an output is staged. Where the file system
// offers unnamed files the outputs have no name until the end; where it
// refuses them they are written under hidden names. A test picks either by
// making the host refuse unnamed files or not.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "host/host_files.h"

namespace testing_support {

enum class Staging { Unnamed, Named };

inline std::string name_of(Staging staging) { return staging == Staging::Unnamed ? "Unnamed" : "Named"; }

// Whether an open() with these flags stages an output, in either way.
inline bool stages_an_output(int flags) { return (flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT) != 0; }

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

}  // namespace testing_support
