#include "host/usable_cpus.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// The path of the cgroup v2 hierarchy's line ("0::/system.slice/x"), or
// nothing. A cgroup outside the process's cgroup namespace shows as a path
// that climbs out of its root with "..", whose files are not under the
// mount: no quota is found for it.
std::optional<std::string_view> cgroup_path(std::string_view self_cgroup) {
  while (!self_cgroup.empty()) {
    std::size_t end = self_cgroup.find('\n');
    std::string_view line = self_cgroup.substr(0, end);
    self_cgroup = end == std::string_view::npos ? std::string_view() : self_cgroup.substr(end + 1);
    if (line.substr(0, 3) != "0::") continue;
    std::string_view path = line.substr(3);
    if (path.empty() || path[0] != '/') return std::nullopt;
    if (path.find("/../") != std::string_view::npos || path.ends_with("/..")) return std::nullopt;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
  }
  return std::nullopt;
}

bool read_whole(std::string_view text, std::uint64_t& number) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

// The CPUs a cpu.max text allows, its quota over its period rounded up, or
// nothing for "max" and for a text that is not a quota and a period.
std::optional<std::uint64_t> quota_cpus(std::string_view cpu_max) {
  if (cpu_max.ends_with('\n')) cpu_max.remove_suffix(1);
  std::size_t blank = cpu_max.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::uint64_t quota = 0;
  std::uint64_t period = 0;
  if (!read_whole(cpu_max.substr(0, blank), quota) || !read_whole(cpu_max.substr(blank + 1), period))
    return std::nullopt;
  if (quota == 0 || period == 0) return std::nullopt;
  return quota / period + (quota % period != 0 ? 1 : 0);
}

}  // namespace

unsigned usable_cpus(unsigned affinity_cpus, std::string_view self_cgroup,
                     const std::function<std::optional<std::string>(const std::string& cgroup)>& cpu_max) {
  std::uint64_t cpus = std::max(affinity_cpus, 1U);
  std::optional<std::string_view> path = cgroup_path(self_cgroup);
  if (!path) return static_cast<unsigned>(cpus);
  // The cgroup itself, then each parent, the root ("/") last.
  std::string cgroup(*path);
  for (;;) {
    if (std::optional<std::string> text = cpu_max(cgroup))
      if (std::optional<std::uint64_t> quota = quota_cpus(*text)) cpus = std::min(cpus, *quota);
    if (cgroup == "/") break;
    std::size_t slash = cgroup.rfind('/');
    cgroup.resize(slash == 0 ? 1 : slash);
  }
  return static_cast<unsigned>(cpus);
}
