// Whole conversions in this process with file calls made to fail: a full
// disk at every byte, a failed close, failed moves into place, a vanished
// directory. Each ends with status 1 and a message, and leaves the directory
// exactly as it was: no output, no temporary file, old files unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "console/console.h"
#include "control/driver.h"
#include "host/host_files.h"
#include "support/headless.h"
#include "support/program.h"

namespace {

const std::string WellsUng = testing_support::golden("WELLS.UNG");
const std::string OldVec = "old vector file\r\n";
const std::string OldDvc = "old documentation file\r\n";

struct Outcome {
  int status;
  std::string errors;
};

class OutputFaults : public testing_support::HeadlessConsole {
 protected:
  void SetUp() override {
    HeadlessConsole::SetUp();
    dir_.write("IN.UNG", WellsUng);
  }

  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // One run of "kavlor <input> <output>" answering span 1 and unit m, with
  // the file calls as the test has set them.
  Outcome convert(const std::string& output = "OUT.UNG", const std::string& input = "IN.UNG") {
    answer("1\nm\n");
    std::string in = path(input);
    std::string out = path(output);
    const char* argv[] = {"kavlor", in.c_str(), out.c_str()};
    int status = run(3, argv, streams());
    host_files() = real_host_files();
    return {status, errors()};
  }

  // Every entry of the directory with its content.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir_.entries()) files[name] = dir_.read(name);
    return files;
  }

  void put_old_outputs() {
    dir_.write("OUT.VEC", OldVec);
    dir_.write("OUT.DVC", OldDvc);
  }

  // The run failed with `message` in its errors and changed nothing.
  void expect_failed_changing_nothing(const Outcome& outcome, const std::string& message,
                                      const std::map<std::string, std::string>& before) const {
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.errors.find(message), std::string::npos) << outcome.errors;
    EXPECT_EQ(contents(), before);
  }

  testing_support::ScratchDirectory dir_;
};

// The disk fills after `budget` bytes of output.
void fill_disk_after(std::size_t budget) {
  auto real_write = real_host_files().write;
  host_files().write = [real_write, budget](int fd, const void* data, size_t size) mutable -> ssize_t {
    if (budget == 0) {
      errno = ENOSPC;
      return -1;
    }
    ssize_t written = real_write(fd, data, std::min(size, budget));
    if (written > 0) budget -= static_cast<std::size_t>(written);
    return written;
  };
}

TEST_F(OutputFaults, FullDiskAtEveryByteChangesNothing) {
  for (bool old_outputs : {false, true}) {
    if (old_outputs) put_old_outputs();
    const auto before = contents();
    for (std::size_t budget = 0;; ++budget) {
      fill_disk_after(budget);
      Outcome outcome = convert();
      if (outcome.status == 0) {
        EXPECT_EQ(budget, dir_.read("OUT.VEC").size() + dir_.read("OUT.DVC").size());
        EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC"}));
        break;
      }
      SCOPED_TRACE("budget " + std::to_string(budget));
      expect_failed_changing_nothing(outcome, "could not be written: No space left on device", before);
      ASSERT_LT(budget, 100'000u);
    }
    std::filesystem::remove(path("OUT.VEC"));
    std::filesystem::remove(path("OUT.DVC"));
  }
}

// Fails the `which`-th call (from 0) of those counted by `count_call`.
template <typename Call>
Call failing_call(Call real, int which, int error_number) {
  auto calls = std::make_shared<int>(0);
  return [real, which, error_number, calls](auto... arguments) {
    if ((*calls)++ == which) {
      errno = error_number;
      return -1;
    }
    return real(arguments...);
  };
}

TEST_F(OutputFaults, FailedCloseOfEitherOutputChangesNothing) {
  put_old_outputs();
  const auto before = contents();
  for (int which : {0, 1}) {
    // Only the closes of the files being written count.
    auto created = std::make_shared<std::set<int>>();
    auto real = real_host_files();
    host_files().open = [real, created](const char* path, int flags, mode_t mode) {
      int fd = real.open(path, flags, mode);
      if ((flags & O_CREAT) != 0 && fd >= 0) created->insert(fd);
      return fd;
    };
    auto closes = std::make_shared<int>(0);
    host_files().close = [real, created, closes, which](int fd) {
      int result = real.close(fd);
      if (created->erase(fd) == 0 || (*closes)++ != which) return result;
      errno = EIO;
      return -1;
    };
    SCOPED_TRACE(which);
    expect_failed_changing_nothing(convert(), "could not be written: Input/output error", before);
  }
}

TEST_F(OutputFaults, FailedMoveIntoPlaceChangesNothing) {
  for (bool old_outputs : {false, true}) {
    if (old_outputs) put_old_outputs();
    const auto before = contents();
    for (int which : {0, 1}) {
      host_files().rename = failing_call(real_host_files().rename, which, EXDEV);
      SCOPED_TRACE(std::to_string(which) + (old_outputs ? " over old outputs" : ""));
      const char* shown = which == 0 ? "OUT.VEC" : "OUT.DVC";
      expect_failed_changing_nothing(
          convert(), std::string(shown) + " could not be put in place: Invalid cross-device link", before);
    }
  }
}

TEST_F(OutputFaults, OldVectorFileThatCannotBeKeptIsNotReplaced) {
  put_old_outputs();
  const auto before = contents();
  host_files().link = failing_call(real_host_files().link, 0, EMLINK);
  expect_failed_changing_nothing(convert(), "OUT.VEC could not be replaced: Too many links", before);
}

// When the old vector file cannot even be put back, the message says where
// its content is kept.
TEST_F(OutputFaults, OldVectorFileThatCannotBePutBackIsKeptAndNamed) {
  put_old_outputs();
  auto real_rename = real_host_files().rename;
  auto calls = std::make_shared<int>(0);
  host_files().rename = [real_rename, calls](const char* from, const char* to) {
    if ((*calls)++ == 0) return real_rename(from, to);
    errno = EIO;
    return -1;
  };
  Outcome outcome = convert();
  EXPECT_EQ(outcome.status, 1);
  std::string kept = outcome.errors.substr(outcome.errors.rfind(' ') + 1);
  kept.pop_back();  // the line end
  EXPECT_NE(outcome.errors.find("OUT.VEC has been replaced, its former content is kept as "),
            std::string::npos)
      << outcome.errors;
  std::ifstream kept_file(kept, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept_file), {}), OldVec);
  EXPECT_EQ(dir_.read("OUT.DVC"), OldDvc);
}

TEST_F(OutputFaults, InputNamedAsOutputIsRefusedAndKept) {
  dir_.write("IN.VEC", WellsUng);
  std::filesystem::remove(path("IN.UNG"));
  const auto before = contents();
  expect_failed_changing_nothing(convert("IN.VEC", "IN.VEC"),
                                 path("IN.VEC") + " was not opened! It is the input file", before);
}

TEST_F(OutputFaults, VanishedOutputDirectoryIsReported) {
  std::filesystem::create_directory(path("out"));
  auto real_rename = real_host_files().rename;
  std::string out_dir = path("out");
  host_files().rename = [real_rename, out_dir](const char* from, const char* to) {
    std::filesystem::remove_all(out_dir);
    return real_rename(from, to);
  };
  Outcome outcome = convert("out/OUT.UNG");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find("out/OUT.VEC could not be put in place: No such file or directory"),
            std::string::npos)
      << outcome.errors;
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG"}));
}

}  // namespace
