// DOS names on a POSIX host: the dialogue and the arguments give paths as an
// operator on DOS would, with either separator and in any letter case. Each
// part that does not exist as written is looked up in its directory without
// regard to case, so C:\DATA reaches nothing but ROADS.UNG reaches roads.ung.
#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace {

// Only a to z fold, as the dialogue's upper-casing does.
char folded(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool same_dos_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return folded(x) == folded(y); });
}

std::vector<std::string> parts_of(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_path_separator(path[end])) ++end;
    // Empty parts (a doubled or trailing separator) name nothing.
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool exists(const std::string& path) {
  FileStatus info;
  return host_files().stat(path.c_str(), &info) == 0;
}

// The entries of `directory` that have the DOS name `part`, sorted. An
// unreadable directory has none: the part is then used as written and the
// open reports the host's reason.
std::vector<std::string> entries_named(const std::string& directory, std::string_view part) {
  std::vector<std::string> matches;
  host_files().list_directory(directory.empty() ? "." : directory.c_str(), [&](const char* entry) {
    if (same_dos_name(entry, part)) matches.emplace_back(entry);
  });
  std::sort(matches.begin(), matches.end());
  return matches;
}

std::string joined(const std::string& directory, std::string_view part) {
  if (directory.empty()) return std::string(part);
  if (is_host_separator(directory.back())) return directory + std::string(part);
  return directory + '/' + std::string(part);
}

std::string ambiguity(std::string_view part, const std::vector<std::string>& matches) {
  std::string text = "The name " + std::string(part) + " is ambiguous here: it matches";
  for (std::size_t i = 0; i < matches.size(); ++i) text += (i == 0 ? " " : ", ") + matches[i];
  return text;
}

#ifndef _WIN32
// The spelling of `path` as the directory entries have it, each part
// being the entry of that exact name or else the one entry that differs
// from it only in case; empty when a part is spelt by neither (a file
// system that folds more than the letters a to z, say).
std::string as_entries_spell(const std::string& path) {
  std::string resolved = host_files().full_path(path.c_str());
  if (resolved.empty()) return {};
  std::string spelt;
  for (const std::string& part : parts_of(resolved)) {
    std::string directory = spelt.empty() ? "/" : spelt;
    std::vector<std::string> matches = entries_named(directory, part);
    bool exact = std::find(matches.begin(), matches.end(), part) != matches.end();
    if (!exact && matches.size() != 1) return {};
    spelt += "/" + (exact ? part : matches.front());
  }
  return spelt.empty() ? "/" : spelt;
}

#endif

}  // namespace

bool same_file(const std::string& a, const FileStatus& a_info, const std::string& b,
               const FileStatus& b_info) {
  if (a_info.st_dev != b_info.st_dev) return false;
  if (a_info.st_ino == b_info.st_ino) return true;
#ifdef _WIN32
  // A file's index is its own on every file system here, whatever the
  // spelling of its name.
  static_cast<void>(a);
  static_cast<void>(b);
  return false;
#else
  // One file seen under two spellings shows the same size, times and mode.
  if (a_info.st_size != b_info.st_size || a_info.st_mode != b_info.st_mode ||
      a_info.st_mtim.tv_sec != b_info.st_mtim.tv_sec || a_info.st_mtim.tv_nsec != b_info.st_mtim.tv_nsec)
    return false;
  std::string a_spelt = as_entries_spell(a);
  std::string b_spelt = as_entries_spell(b);
  // A name the entries do not spell may be either: taken as the same file,
  // so that an input is never replaced.
  return a_spelt.empty() || b_spelt.empty() || a_spelt == b_spelt;
#endif
}

std::string missing_directory(std::string_view dos_path) {
  auto separator = std::find_if(dos_path.rbegin(), dos_path.rend(), is_path_separator);
  if (separator == dos_path.rend()) return {};
  std::string_view directory = dos_path.substr(0, static_cast<std::size_t>(dos_path.rend() - separator) - 1);
  if (directory.empty()) return {};
  HostPath host = host_path_for(directory);
  FileStatus info{};
  if (!host.error.empty() || host_files().stat(host.path.c_str(), &info) == 0) return {};
  return errno == ENOENT || errno == ENOTDIR ? std::string(directory) : std::string();
}

// A part that exists as written is used as written, as the whole path is,
// even when other entries differ from it only in case. Reading and creating
// resolve alike: a part that matches no entry is kept as written, so a file
// to be created gets the name it was given and a missing input fails to open
// with the host's own reason.
HostPath host_path_for(std::string_view dos_path) {
  // The host's calls would end the name at a NUL and open some other file.
  if (dos_path.find('\0') != std::string_view::npos) return HostPath{{}, "The name holds a NUL character"};
  std::string as_written(dos_path);
  if (as_written.empty() || exists(as_written)) return HostPath{as_written, {}};

  std::string resolved = is_path_separator(dos_path.front()) ? "/" : "";
  bool matching = true;
  for (const std::string& part : parts_of(dos_path)) {
    if (!matching || part == "." || part == "..") {
      resolved = joined(resolved, part);
      continue;
    }
    std::string exact = joined(resolved, part);
    if (exists(exact)) {
      resolved = exact;
      continue;
    }
    std::vector<std::string> matches = entries_named(resolved, part);
    if (matches.size() > 1) return HostPath{{}, ambiguity(part, matches)};
    // Past a part that names nothing there are no directories to look in.
    matching = matches.size() == 1;
    resolved = joined(resolved, matching ? matches.front() : part);
  }
  return HostPath{resolved, {}};
}

namespace {

std::string in_case(std::string_view text, bool capitals) {
  std::string spelt(text);
  for (char& ch : spelt) {
    if (capitals && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (!capitals && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return spelt;
}

// The spellings an existing file of the DOS name `part` most likely has,
// `part` itself left out.
std::vector<std::string> likely_spellings(const std::string& part) {
  std::vector<std::string> spellings = {in_case(part, false), in_case(part, true)};
  std::size_t dot = part.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    std::string stem = part.substr(0, dot);
    std::string extension = part.substr(dot);
    for (bool capitals : {false, true}) {
      spellings.push_back(stem + in_case(extension, capitals));
      spellings.push_back(in_case(stem, capitals) + extension);
    }
  }
  std::sort(spellings.begin(), spellings.end());
  spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
  spellings.erase(std::remove(spellings.begin(), spellings.end(), part), spellings.end());
  return spellings;
}

}  // namespace

HostPath host_path_for_output(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return HostPath{{}, "The name holds a NUL character"};
  auto separator = std::find_if(dos_path.rbegin(), dos_path.rend(), is_path_separator);
  std::size_t last_start = static_cast<std::size_t>(dos_path.rend() - separator);
  std::string part(dos_path.substr(last_start));
  std::string directory;
  if (last_start > 0) {
    HostPath resolved = host_path_for(dos_path.substr(0, last_start));
    if (!resolved.error.empty()) return resolved;
    directory = resolved.path;
    if (!directory.empty() && !is_host_separator(directory.back())) directory += '/';
  }
  std::string as_written = directory + part;
  if (part.empty() || part == "." || part == ".." || exists(as_written)) return HostPath{as_written, {}};
  std::vector<std::string> matches;
  for (const std::string& spelling : likely_spellings(part))
    if (exists(directory + spelling)) matches.push_back(spelling);
  if (matches.size() > 1) return HostPath{{}, ambiguity(part, matches)};
  return HostPath{directory + (matches.empty() ? part : matches.front()), {}};
}
