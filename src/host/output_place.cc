#include "host/output_place.h"

#include <limits.h>

#include <cerrno>
#include <cstring>

#include "host/host_files.h"
#include "host/system.h"

namespace {

std::string reason_of(int error_number) { return error_text(error_number); }

// A link in a sticky directory that anyone may write is followed only
// for its owner or the directory's: another user may have put it there
// for this one to write through.
bool may_follow(const std::string& link, const FileStatus& link_info) {
  FileStatus directory{};
  if (host_files().stat(directory_of(link).c_str(), &directory) != 0) return true;
  bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || link_info.st_uid == running_user() || link_info.st_uid == directory.st_uid;
}

}  // namespace

OutputPlace place_of(const std::string& target) {
  HostFileCalls& host = host_files();
  std::string path = target;
  for (int links = 0;; ++links) {
    FileStatus info{};
    if (host.fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
      return {path, {}};
    if (links == 40) return {{}, reason_of(ELOOP)};
    if (!may_follow(path, info))
      return {{},
              "It is a symbolic link in a shared sticky directory, made by neither you nor the "
              "directory's owner"};
    std::string pointed(PATH_MAX, '\0');
    ssize_t size = host.readlink(AT_FDCWD, path.c_str(), pointed.data(), pointed.size());
    if (size < 0) return {{}, reason_of(errno)};
    pointed.resize(static_cast<std::size_t>(size));
    if (pointed.empty()) return {{}, reason_of(ENOENT)};
    if (pointed.front() == '/') {
      path = std::move(pointed);
    } else {
      std::string directory = directory_of(path);
      path = directory.append("/").append(pointed);
    }
  }
}

bool is_refused_file(const std::string& path, const FileStatus& info,
                     const std::optional<FileIdentity>& refused) {
  if (!refused) return false;
  // An input read from a descriptor has no name to compare.
  return refused->path.empty() ? info.st_dev == refused->info.st_dev && info.st_ino == refused->info.st_ino
                               : same_file(path, info, refused->path, refused->info);
}

std::string refusal_of_existing(const std::string& path, const FileStatus& existing,
                                const std::optional<FileIdentity>& refused) {
  if (is_refused_file(path, existing, refused)) return "It is the input file";
  if (S_ISDIR(existing.st_mode)) return reason_of(EISDIR);
  if (!S_ISREG(existing.st_mode)) return "It is not a regular file";
  // Opening for writing without truncating changes nothing, and tells
  // whether the operator could have written the file.
  int probe = host_files().open(AT_FDCWD, path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK, 0);
  if (probe < 0) return reason_of(errno);
  host_files().close(probe);
  return {};
}
