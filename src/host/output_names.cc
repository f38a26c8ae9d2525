/*
 * Builds the pair of output names by text alone, and asks the host what a path already names. The
 * text functions look only at the last part of the path, so a full stop in a directory's name is
 * never taken for an extension. The others turn the name into a host path first and pass it to
 * stat only when that gave no error.
 */
#include "host/output_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/host_files.h"
#include "host/system.h"

std::string_view last_part(std::string_view path) {
  auto separator = std::find_if(path.rbegin(), path.rend(), is_path_separator);
  // The distance to `rend()` counts the characters up to and including the last separator: 4 for
  // "out/A.VEC", leaving "A.VEC". Without a separator it is 0 and the whole path stays.
  return path.substr(static_cast<std::size_t>(path.rend() - separator));
}

OutputNames output_names(std::string_view name, std::string_view first_extension,
                         std::string_view second_extension) {
  OutputNames names;
  std::string_view last = last_part(name);
  if (last.empty()) {
    names.refusal = name.empty() ? "is empty" : "ends in a path separator";
    return names;
  }
  std::size_t stop = last.rfind('.');
  std::size_t kept_of_last = stop == std::string_view::npos ? last.size() : stop;
  // A part of full stops alone ("." or "..") names a directory, not a file.
  bool only_stops = last.find_first_not_of('.') == std::string_view::npos;
  // ".ung" has its stop at 0 and keeps nothing; ".." would keep one character, so `only_stops`
  // must catch it.
  if (kept_of_last == 0 || only_stops) {
    names.refusal = "has nothing before its extension to name the " + std::string(first_extension) + " and " +
                    std::string(second_extension) + " files";
    return names;
  }
  // For "a.b/ROADS.ung" this is 13 - 9 + 5 = 9, which keeps "a.b/ROADS".
  names.kept = name.size() - last.size() + kept_of_last;
  std::string_view stem = name.substr(0, names.kept);
  names.first = std::string(stem) + std::string(first_extension);
  names.second = std::string(stem) + std::string(second_extension);
  return names;
}

std::string extension_in_stem(std::string_view name) {
  std::string kept(name);
  std::string_view last = last_part(name);
  std::size_t stop = last.rfind('.');
  bool only_stops = last.find_first_not_of('.') == std::string_view::npos;
  if (stop == std::string_view::npos || stop == 0 || stop + 1 == last.size() || only_stops) return kept;
  kept[name.size() - last.size() + stop] = '_';
  return kept;
}

bool names_directory(std::string_view path) {
  // `back()` on an empty view is undefined, so this test comes first.
  if (path.empty()) return false;
  if (is_path_separator(path.back())) return true;
  return names_existing_directory(path);
}

bool names_existing_directory(std::string_view path) {
  if (path.empty()) return false;
  HostPath host = host_path_for_output(path);
  FileStatus info{};
  return host.error.empty() && host_files().stat(host.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DirectoryProblem output_directory_problem(std::string_view directory) {
  HostPath host = host_path_for(directory);
  if (!host.error.empty()) return {true, host.error};
  FileStatus info{};
  // Any failure of stat counts as missing, with the reason taken from errno.
  if (host_files().stat(host.path.c_str(), &info) != 0) return {true, error_text(errno)};
  if (!S_ISDIR(info.st_mode)) return {false, error_text(ENOTDIR)};
  return {};
}

bool names_special_file(std::string_view path) {
  if (path.empty() || is_path_separator(path.back())) return false;
  HostPath host = host_path_for_output(path);
  FileStatus info{};
  return host.error.empty() && host_files().stat(host.path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
         !S_ISREG(info.st_mode);
}
