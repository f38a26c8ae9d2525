// The CPUs the worker threads may keep busy, from the affinity count and
// the texts of /proc/self/cgroup and of the cgroups' cpu.max files.
#include "host/usable_cpus.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sched.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct CpuCase {
  const char* name;
  std::string self_cgroup;
  // The cpu.max texts by cgroup; one missing is a cgroup without the file.
  std::map<std::string, std::string> cpu_max;
  unsigned affinity;
  unsigned expected;
};

TEST(UsableCpus, TheSmallestQuotaUpToTheRootBoundsTheAffinity) {
  const std::string Service = "0::/system.slice/kavlor.service\n";
  const std::string Own = "/system.slice/kavlor.service";
  const std::string Parent = "/system.slice";
  const CpuCase cases[] = {
      {"NoCpuMaxFiles", Service, {}, 8, 8},
      {"NoQuotaAnywhere", Service, {{Own, "max 100000\n"}, {Parent, "max 100000\n"}}, 8, 8},
      {"WholeCpus", Service, {{Own, "200000 100000\n"}}, 8, 2},
      {"AFractionRoundsUp", Service, {{Own, "150000 100000\n"}}, 8, 2},
      {"LessThanOneCpuIsOne", Service, {{Own, "1000 100000\n"}}, 8, 1},
      {"OtherPeriods", Service, {{Own, "250000 50000"}}, 8, 5},
      {"TheAffinityBelowTheQuota", Service, {{Own, "800000 100000\n"}}, 3, 3},
      {"NoAffinityCountIsStillOne", Service, {}, 0, 1},
      {"AParentBelowItsChild", Service, {{Own, "400000 100000\n"}, {Parent, "300000 100000\n"}}, 16, 3},
      {"AChildBelowItsParent", Service, {{Own, "200000 100000\n"}, {Parent, "300000 100000\n"}}, 16, 2},
      {"AQuotaAboveANoneBelow", Service, {{Own, "max 100000\n"}, {Parent, "600000 100000\n"}}, 16, 6},
      // A container with its own cgroup namespace sees its cgroup as the
      // root, and the quota in the mount's own cpu.max.
      {"TheNamespacesRoot", "0::/\n", {{"/", "200000 100000\n"}}, 64, 2},
      {"TheRootAboveAChild", Service, {{"/", "400000 100000\n"}}, 64, 4},
      // On a hybrid host the v2 line stands among the v1 hierarchies'.
      {"AmongV1Lines",
       "12:cpu,cpuacct:/other\n0::/job\n1:name=systemd:/job\n",
       {{"/job", "100000 100000\n"}, {"/other", "50000 100000\n"}},
       8,
       1},
      // What cannot be read as a quota sets none.
      {"NoV2Line", "4:cpu,cpuacct:/job\n", {{"/job", "100000 100000\n"}}, 8, 8},
      {"NoProcessCgroupText", "", {{"/", "100000 100000\n"}}, 8, 8},
      {"ARelativePath", "0::job\n", {{"/job", "100000 100000\n"}, {"job", "100000 100000\n"}}, 8, 8},
      {"OutsideTheNamespace", "0::/../other\n", {{"/", "100000 100000\n"}, {"/..", "100000 100000\n"}}, 8, 8},
      {"OnlyAQuota", "0::/job\n", {{"/job", "200000\n"}}, 8, 8},
      {"NotANumber", "0::/job\n", {{"/job", "2e5 100000\n"}}, 8, 8},
      {"ANegativeQuota", "0::/job\n", {{"/job", "-200000 100000\n"}}, 8, 8},
      {"ZeroPeriod", "0::/job\n", {{"/job", "200000 0\n"}}, 8, 8},
      {"ZeroQuota", "0::/job\n", {{"/job", "0 100000\n"}}, 8, 8},
      {"MoreAfterThePeriod", "0::/job\n", {{"/job", "200000 100000 7\n"}}, 8, 8},
      {"TwoBlanks", "0::/job\n", {{"/job", "200000  100000\n"}}, 8, 8},
      {"Empty", "0::/job\n", {{"/job", ""}}, 8, 8},
      {"ATrailingSlash", "0::/a/b/\n", {{"/a/b", "200000 100000\n"}, {"/a", "300000 100000\n"}}, 8, 2},
      {"AMalformedChildAboveAQuotaParent", "0::/a/b\n", {{"/a/b", "junk"}, {"/a", "300000 100000\n"}}, 8, 3},
  };
  for (const CpuCase& c : cases) {
    unsigned cpus = usable_cpus(c.affinity, c.self_cgroup, [&](const std::string& cgroup) {
      auto found = c.cpu_max.find(cgroup);
      return found == c.cpu_max.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
    EXPECT_EQ(cpus, c.expected) << c.name;
  }
}

// Each cpu.max is read once, the process's own first.
TEST(UsableCpus, EveryCgroupFromTheProcesssUpToTheRootIsAskedOnce) {
  std::vector<std::string> asked;
  usable_cpus(4, "0::/user.slice/user-1000.slice/session-2.scope\n", [&](const std::string& cgroup) {
    asked.push_back(cgroup);
    return std::optional<std::string>();
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"/user.slice/user-1000.slice/session-2.scope",
                                             "/user.slice/user-1000.slice", "/user.slice", "/"}));
}

// The portable build, which has no affinity to ask, counts the CPUs online:
// within a container's or taskset's mask it may count more than the mask.
// Windows counts those of the process's affinity mask, which the runtime's
// count of the system's bounds.
TEST(UsableCpus, TheHostsCountIsWithinItsAffinityMask) {
#if defined(_WIN32)
  EXPECT_GE(usable_cpus(), 1U);
  EXPECT_LE(usable_cpus(), std::max(1U, std::thread::hardware_concurrency()));
#elif defined(KAVLOR_LINUX_CALLS)
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  EXPECT_GE(usable_cpus(), 1U);
  EXPECT_LE(usable_cpus(), static_cast<unsigned>(CPU_COUNT(&mask)));
#else
  EXPECT_GE(usable_cpus(), 1U);
  EXPECT_LE(usable_cpus(), static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)));
#endif
}

}  // namespace
