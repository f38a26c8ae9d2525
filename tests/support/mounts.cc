/*
 * Makes and mounts a file system by running command-line tools through the shell. The constructor
 * goes step by step and stops at the first that fails, leaving the reason in refusal_ rather than
 * throwing for it. mounted_ and loop_device_ record how far it came, and the destructor undoes
 * just what they show. The scratch directory is a member, so it is removed after the destructor's
 * body has unmounted what lay in it.
 */
#include "support/mounts.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testing_support {

namespace {

// What `command` printed, and whether it succeeded.
bool run_capturing(const std::string& command, std::string& printed) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
  if (!pipe) return false;
  char buffer[256];
  printed.clear();
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) printed += buffer;
  // release() takes the stream from the unique_ptr, which would otherwise close it a second time;
  // the explicit pclose() is needed for the exit status. Trailing line ends are then cut, so that
  // a printed device name can go straight into another command.
  int status = ::pclose(pipe.release());
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  return status == 0;
}

std::string quoted(const std::filesystem::path& path) {
  std::string text(1, '\'');
  text.append(path.string());
  text.push_back('\'');
  return text;
}

}  // namespace

std::string missing_tool_for(FileSystem kind) {
  switch (kind) {
    case FileSystem::Tmpfs:
      return tool_on_path("mount") ? "" : "mount";
    case FileSystem::Ext4:
      for (const char* tool : {"mount", "mkfs.ext4"})
        if (!tool_on_path(tool)) return tool;
      return "";
    case FileSystem::ExFat:
      for (const char* tool : {"mount", "losetup", "mkfs.exfat", "mount.exfat-fuse"})
        if (!tool_on_path(tool)) return tool;
      return "";
  }
  return "";
}

// mount_point_ is built from scratch_, which therefore has to stay declared before it.
ScratchMount::ScratchMount(FileSystem kind, std::size_t megabytes) : mount_point_(scratch_.path() / "mnt") {
  std::filesystem::create_directory(mount_point_);
  if (!missing_tool_for(kind).empty()) {
    refusal_ = "a tool is missing";
    return;
  }
  if (::geteuid() != 0) {
    refusal_ = "mounting takes root";
    return;
  }
  std::string size = std::to_string(megabytes) + "M";
  std::filesystem::path image = scratch_.path() / "image";
  switch (kind) {
    case FileSystem::Tmpfs:
      mounted_ = run("mount -t tmpfs -o size=" + size + " tmpfs " + quoted(mount_point_), "mount");
      break;
    case FileSystem::Ext4:
      // The && chain ends at the first failure, so refusal_ names that step. With 64 megabytes the
      // image is made by "truncate -s 64M". The loop option lets mount attach a loop device itself
      // and umount release it, so loop_device_ stays empty here.
      mounted_ = run("truncate -s " + size + " " + quoted(image), "truncate") &&
                 run("mkfs.ext4 -q -F " + quoted(image), "mkfs.ext4") &&
                 run("mount -o loop " + quoted(image) + " " + quoted(mount_point_), "mount");
      break;
    case FileSystem::ExFat: {
      std::string device;
      if (!run("truncate -s " + size + " " + quoted(image), "truncate") ||
          !run("mkfs.exfat " + quoted(image), "mkfs.exfat"))
        break;
      // device receives whatever losetup printed: the name of the device it picked or, since
      // standard error is captured too, the message saying why it failed.
      if (!run_capturing("losetup -f --show " + quoted(image), device)) {
        refusal_ = "losetup: " + device;
        break;
      }
      // Noted before the mount is tried, so that the destructor detaches the device even if the
      // mount fails.
      loop_device_ = device;
      mounted_ = run("mount.exfat-fuse " + loop_device_ + " " + quoted(mount_point_), "mount.exfat-fuse");
      break;
    }
  }
}

ScratchMount::~ScratchMount() {
  std::string ignored;
  // Unmounting comes first because the file system still uses the loop device until then.
  if (mounted_) run_capturing("umount " + quoted(mount_point_), ignored);
  if (!loop_device_.empty()) run_capturing("losetup -d " + loop_device_, ignored);
}

bool ScratchMount::run(const std::string& command, const std::string& what) {
  std::string printed;
  if (run_capturing(command, printed)) return true;
  refusal_ = what + ": " + printed;
  return false;
}

}  // namespace testing_support
