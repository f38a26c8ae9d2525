// Where an output goes: the target named, or the file that a symbolic link
// there leads to where the kernel would follow it for this user, and
// whether a file standing there may be replaced.
#pragma once

#include <optional>
#include <string>

#include "host/host_files.h"

// A file that an output must not replace: the input, say. `path` is its
// host path where it was opened by one, so that a file system that gives
// each spelling of a name an inode of its own cannot hide it.
struct FileIdentity {
  FileStatus info{};
  std::string path;
};

struct OutputPlace {
  // The host path written, or empty with `error` set.
  std::string path;
  std::string error;
};

// A target that is a symbolic link stands for the file it points to, as
// cp and the shell's redirections write through it; in a sticky directory
// that anyone may write, only a link of this user's or of the directory's
// owner is followed, as the kernel's protected-symlinks rule has it.
OutputPlace place_of(const std::string& target);

// Why `existing` at `path` may not be replaced, or empty if it may.
std::string refusal_of_existing(const std::string& path, const FileStatus& existing,
                                const std::optional<FileIdentity>& refused);

// Whether `info` is the file `refused` describes.
bool is_refused_file(const std::string& path, const FileStatus& info,
                     const std::optional<FileIdentity>& refused);
