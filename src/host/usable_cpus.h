// The CPUs a conversion's worker threads may keep busy: those the process's
// affinity mask holds, fewer where a cgroup v2 CPU quota (a container's
// --cpus, systemd's CPUQuota) lets it run on less at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The host's count, at least 1, found once a process, on the first call:
// on Linux from the affinity mask and the cgroup files (one that cannot be
// read or understood sets no quota), elsewhere from the host's own count.
unsigned usable_cpus();

// The same from what the files hold, for a test to give: `affinity_cpus`
// bounded by the quota of the process's cgroup and of each of its parents
// up to the root, the smallest of them. `self_cgroup` is the text of
// /proc/self/cgroup, whose "0::" line names the cgroup; `cpu_max` gives the
// text of a cgroup's cpu.max ("max 100000", or a quota and its period in
// microseconds: "150000 100000" is 1.5 CPUs, rounded up to 2), named by its
// path under the hierarchy's mount ("/" for its root), or nothing where it
// has none.
unsigned usable_cpus(unsigned affinity_cpus, std::string_view self_cgroup,
                     const std::function<std::optional<std::string>(const std::string& cgroup)>& cpu_max);
