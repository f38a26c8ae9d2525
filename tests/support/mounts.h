// Test support: a real file system of a given kind, mounted in a scratch
// directory for one test and unmounted, with its image and loop device,
// when the object goes, however the test ends: a size-limited tmpfs, an
// ext4 image, or an exFAT image through Debian's FUSE driver (no hard
// links, no unnamed files, names without case).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "support/program.h"

namespace testing_support {

enum class FileSystem { Tmpfs, Ext4, ExFat };

class ScratchMount {
 public:
  ScratchMount(FileSystem kind, std::size_t megabytes);
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  // Whether the file system is mounted; if not, why (the tool or the
  // kernel refused it).
  bool mounted() const { return mounted_; }
  const std::string& refusal() const { return refusal_; }
  // The mount point.
  const std::filesystem::path& path() const { return mount_point_; }

 private:
  bool run(const std::string& command, const std::string& what);

  ScratchDirectory scratch_;
  std::filesystem::path mount_point_;
  std::string loop_device_;
  bool mounted_ = false;
  std::string refusal_;
};

// The tools that making and mounting `kind` takes, for KAVLOR_REQUIRE_TOOL:
// empty when all are there, else the first one missing.
std::string missing_tool_for(FileSystem kind);

}  // namespace testing_support

// A test on a real file system: skipped with the reason where this machine
// refuses the mount (not root, no loop devices, no FUSE), and failed in CI
// where a tool is missing.
#define KAVLOR_REQUIRE_MOUNT(mount, kind)                                                                    \
  do {                                                                                                       \
    std::string missing_ = ::testing_support::missing_tool_for(kind);                                        \
    KAVLOR_REQUIRE_TOOL(missing_.empty(), missing_);                                                         \
    if (!(mount).mounted()) GTEST_SKIP() << "the file system cannot be mounted here: " << (mount).refusal(); \
  } while (false)
