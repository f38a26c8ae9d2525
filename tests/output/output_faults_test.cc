// Whole conversions in this process with file calls made to fail: a full
// disk at every byte, a failed close, failed moves into place, a vanished
// directory. Each ends with status 1 and a message, and leaves the directory
// exactly as it was: no output, no temporary file, old files unchanged. Each
// runs with unnamed staged outputs and with hidden names alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "console/console.h"
#include "control/driver.h"
#include "host/host_files.h"
#include "support/headless.h"
#include "support/program.h"
#include "support/staging.h"

namespace {

const std::string WellsUng = testing_support::golden("WELLS.UNG");
const std::string OldVec = "old vector file\r\n";
const std::string OldDvc = "old documentation file\r\n";

struct Outcome {
  int status;
  std::string errors;
};

using testing_support::Staging;

class OutputRuns : public testing_support::HeadlessConsole {
 protected:
  void SetUp() override {
    HeadlessConsole::SetUp();
    host_files() = staged_calls();
    dir_.write("IN.UNG", WellsUng);
  }

  // The host's calls with the test's way of staging, for a test to wrap.
  HostFileCalls staged_calls() const { return testing_support::host_files_staging(staging_); }

  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  // One run of "kavlor <input> <output>" answering span 1 and unit m, with
  // the file calls as the test has set them.
  Outcome convert(const std::string& output = "OUT.UNG", const std::string& input = "IN.UNG",
                  std::vector<const char*> options = {}) {
    answer("1\nm\n");
    std::string in = path(input);
    std::string out = path(output);
    std::vector<const char*> argv{"kavlor"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {in.c_str(), out.c_str()});
    int status = run(static_cast<int>(argv.size()), argv.data(), streams());
    host_files() = staged_calls();
    return {status, errors()};
  }

  // Every entry of the directory with its content.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : dir_.entries()) files[name] = dir_.read(name);
    return files;
  }

  void expect_full_disk_changes_nothing(const std::vector<const char*>& options, const std::string& vec,
                                        const std::string& dvc);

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
  Staging staging_ = Staging::Unnamed;
};

class OutputFaults : public OutputRuns, public testing::WithParamInterface<Staging> {
 protected:
  void SetUp() override {
    staging_ = GetParam();
    OutputRuns::SetUp();
  }
};

// The disk fills after `budget` bytes of output, written at the file's
// end or at an offset.
void fill_disk_after(std::size_t budget) {
  auto left = std::make_shared<std::size_t>(budget);
  auto take = [left](size_t size) -> ssize_t {
    if (*left == 0) {
      errno = ENOSPC;
      return -1;
    }
    return static_cast<ssize_t>(std::min(size, *left));
  };
  auto real_write = real_host_files().write;
  host_files().write = [real_write, take, left](int fd, const void* data, size_t size) -> ssize_t {
    ssize_t room = take(size);
    if (room < 0) return room;
    ssize_t written = real_write(fd, data, static_cast<size_t>(room));
    if (written > 0) *left -= static_cast<std::size_t>(written);
    return written;
  };
  auto real_pwrite = real_host_files().pwrite;
  host_files().pwrite = [real_pwrite, take, left](int fd, const void* data, size_t size,
                                                  off_t at) -> ssize_t {
    ssize_t room = take(size);
    if (room < 0) return room;
    ssize_t written = real_pwrite(fd, data, static_cast<size_t>(room), at);
    if (written > 0) *left -= static_cast<std::size_t>(written);
    return written;
  };
}

// Runs with the disk full after every byte count in turn, up to the first
// that completes: each fails and changes nothing.
void OutputRuns::expect_full_disk_changes_nothing(const std::vector<const char*>& options,
                                                  const std::string& vec, const std::string& dvc) {
  const auto before = contents();
  for (std::size_t budget = 0;; ++budget) {
    fill_disk_after(budget);
    Outcome outcome = convert("OUT.UNG", "IN.UNG", options);
    if (outcome.status == 0) {
      // The outputs, and the few bytes that write their moves down first.
      std::size_t outputs = dir_.read(vec).size() + dir_.read(dvc).size();
      EXPECT_GT(budget, outputs);
      EXPECT_LT(budget, outputs + 64);
      std::vector<std::string> expected{"IN.UNG", dvc, vec};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(dir_.entries(), expected);
      break;
    }
    SCOPED_TRACE("budget " + std::to_string(budget));
    // Past the outputs, the record of the moves is what meets the full disk.
    bool at_moves = outcome.errors.find("could not be put in place") != std::string::npos;
    expect_failed_changing_nothing(outcome,
                                   at_moves ? "could not be put in place: No space left on device"
                                            : "could not be written: No space left on device",
                                   before);
    ASSERT_LT(budget, 100'000u);
  }
}

TEST_P(OutputFaults, FullDiskAtEveryByteChangesNothing) {
  for (bool old_outputs : {false, true}) {
    if (old_outputs) put_old_outputs();
    expect_full_disk_changes_nothing({}, "OUT.VEC", "OUT.DVC");
    std::filesystem::remove(path("OUT.VEC"));
    std::filesystem::remove(path("OUT.DVC"));
  }
}

// The binary pair: the feature count is written over the header at the
// end, after the records; a full disk anywhere, or a failed write of the
// count, changes nothing either.
TEST_P(OutputFaults, BinaryPairOnAFullDiskOrWithAFailedCountChangesNothing) {
  const std::vector<const char*> binary{"--format", "vct"};
  dir_.write("OUT.vct", OldVec);
  dir_.write("OUT.vdc", OldDvc);
  const auto before = contents();
  expect_full_disk_changes_nothing(binary, "OUT.vct", "OUT.vdc");
  dir_.write("OUT.vct", OldVec);
  dir_.write("OUT.vdc", OldDvc);
  host_files().pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  expect_failed_changing_nothing(convert("OUT.UNG", "IN.UNG", binary),
                                 "OUT.vct could not be written: Input/output error", before);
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

TEST_P(OutputFaults, FailedCloseOfEitherOutputChangesNothing) {
  put_old_outputs();
  const auto before = contents();
  for (int which : {0, 1}) {
    // Only the closes of the files being written count.
    auto created = std::make_shared<std::set<int>>();
    auto real = staged_calls();
    host_files().open = [real, created](int directory, const char* path, int flags, mode_t mode) {
      int fd = real.open(directory, path, flags, mode);
      if (testing_support::stages_an_output(path, flags) && fd >= 0) created->insert(fd);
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

TEST_P(OutputFaults, FailedMoveIntoPlaceChangesNothing) {
  for (bool old_outputs : {false, true}) {
    if (old_outputs) put_old_outputs();
    const auto before = contents();
    for (int which : {0, 1}) {
      host_files().rename = failing_call(staged_calls().rename, which, EXDEV);
      SCOPED_TRACE(std::to_string(which) + (old_outputs ? " over old outputs" : ""));
      const char* shown = which == 0 ? "OUT.VEC" : "OUT.DVC";
      expect_failed_changing_nothing(
          convert(), std::string(shown) + " could not be put in place: Invalid cross-device link", before);
    }
  }
}

TEST_P(OutputFaults, OldVectorFileThatCannotBeKeptIsNotReplaced) {
  put_old_outputs();
  const auto before = contents();
  host_files().link = failing_call(staged_calls().link, 0, EMLINK);
  expect_failed_changing_nothing(convert(), "OUT.VEC could not be replaced: Too many links", before);
}

// When the old vector file cannot even be put back, the message says where
// its content is kept.
TEST_P(OutputFaults, OldVectorFileThatCannotBePutBackIsKeptAndNamed) {
  put_old_outputs();
  auto real_rename = staged_calls().rename;
  auto calls = std::make_shared<int>(0);
  host_files().rename = [real_rename, calls](int from_dir, const char* from, int to_dir, const char* to) {
    if ((*calls)++ == 0) return real_rename(from_dir, from, to_dir, to);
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

TEST_P(OutputFaults, InputNamedAsOutputIsRefusedAndKept) {
  dir_.write("IN.VEC", WellsUng);
  std::filesystem::remove(path("IN.UNG"));
  const auto before = contents();
  expect_failed_changing_nothing(convert("IN.VEC", "IN.VEC"),
                                 path("IN.VEC") + " was not opened! It is the input file", before);
}

TEST_P(OutputFaults, VanishedOutputDirectoryIsReported) {
  std::filesystem::create_directory(path("out"));
  auto real_rename = staged_calls().rename;
  std::string out_dir = path("out");
  host_files().rename = [real_rename, out_dir](int from_dir, const char* from, int to_dir, const char* to) {
    std::filesystem::remove_all(out_dir);
    return real_rename(from_dir, from, to_dir, to);
  };
  Outcome outcome = convert("out/OUT.UNG");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.errors.find("out/OUT.VEC could not be put in place: No such file or directory"),
            std::string::npos)
      << outcome.errors;
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG"}));
}

// The old vector file is kept under a second name across the moves. When
// another program has just replaced or removed it, the link meets a file
// without a name and is tried again.
TEST_P(OutputFaults, OldVectorFileJustReplacedOrRemovedIsKeptAgain) {
  struct Case {
    const char* name;
    bool removed;  // else replaced by another file of the same name
  };
  for (Case c : {Case{"replaced", false}, Case{"removed", true}}) {
    put_old_outputs();
    std::string target = path("OUT.VEC");
    auto real_link = staged_calls().link;
    auto calls = std::make_shared<int>(0);
    host_files().link = [real_link, calls, target, c](int from_dir, const char* from, int to_dir,
                                                      const char* to) {
      if ((*calls)++ > 0) return real_link(from_dir, from, to_dir, to);
      if (c.removed) std::filesystem::remove(target);
      errno = ENOENT;
      return -1;
    };
    SCOPED_TRACE(c.name);
    Outcome outcome = convert();
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(*calls, c.removed ? 1 : 2);
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC"}));
    EXPECT_EQ(dir_.read("OUT.VEC"), testing_support::golden("WELLS.VEC"));
  }
}

// Names as long as the file system takes, new or replacing old files.
TEST_P(OutputFaults, OutputNamesUpToTheLongestNameWork) {
  const std::string stem(251, 'N');
  for (bool old_outputs : {false, true}) {
    if (old_outputs) {
      dir_.write(stem + ".VEC", OldVec);
      dir_.write(stem + ".DVC", OldDvc);
    }
    SCOPED_TRACE(old_outputs ? "over old outputs" : "new");
    Outcome outcome = convert(stem + ".UNG");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG", stem + ".DVC", stem + ".VEC"}));
    EXPECT_EQ(dir_.read(stem + ".VEC"), testing_support::golden("WELLS.VEC"));
  }
}

// Both outputs replacing old ones are on their way to the disk before the
// first move into place (new ones are left to the kernel), and the two
// moves follow each other with no other file call between them.
TEST_P(OutputFaults, MovesFollowEachOtherOnceTheDataIsOnDisk) {
  for (bool links : {true, false}) {
    for (bool old_outputs : {false, true}) {
      if (old_outputs) put_old_outputs();
      SCOPED_TRACE(std::string(links ? "" : "without links, ") + (old_outputs ? "over old outputs" : "new"));
      // The runs before this one left their outputs, which it replaces.
      const auto before = dir_.entries();
      const bool replacing = std::find(before.begin(), before.end(), "OUT.VEC") != before.end();
      auto log = std::make_shared<std::vector<std::string>>();
      HostFileCalls calls = links ? staged_calls() : testing_support::without_hard_links(staged_calls());
      host_files() = testing_support::observed(calls, [log](const char* call) { log->push_back(call); });
      ASSERT_EQ(convert().status, 0);
      auto last_move = std::find(log->rbegin(), log->rend(), "rename");
      ASSERT_NE(last_move, log->rend());
      EXPECT_EQ(*std::next(last_move), "rename");
      EXPECT_EQ(std::count(std::next(last_move, 2), log->rend(), "write_back"), replacing ? 2 : 0);
    }
  }
}

// Without hard links the old vector file is moved aside, not linked, and
// put back when the moves fail.
TEST_P(OutputFaults, WithoutHardLinksOldOutputsAreReplacedOrKept) {
  // -1: no move fails.
  for (int failing_move : {-1, 0, 1, 2}) {
    put_old_outputs();
    const auto before = contents();
    host_files() = testing_support::without_hard_links(staged_calls());
    if (failing_move >= 0) host_files().rename = failing_call(host_files().rename, failing_move, EIO);
    SCOPED_TRACE(failing_move);
    Outcome outcome = convert();
    if (failing_move < 0) {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC"}));
      EXPECT_EQ(dir_.read("OUT.VEC"), testing_support::golden("WELLS.VEC"));
      EXPECT_NE(dir_.read("OUT.DVC"), OldDvc);
    } else {
      // The first move takes the old file aside.
      const char* shown = failing_move == 0   ? "OUT.VEC could not be replaced: Input/output error"
                          : failing_move == 1 ? "OUT.VEC could not be put in place: Input/output error"
                                              : "OUT.DVC could not be put in place: Input/output error";
      expect_failed_changing_nothing(outcome, shown, before);
    }
  }
}

// An input named as a staged file, a record or a backup of the outputs
// is never taken for one that a killed run left: it is read and kept, and
// converted where the run has another name to use (a staged file's slot,
// or the record's, which is kept in the lock of the name); where it holds
// the one name the moves take, the run fails naming it (.~new is taken
// only by a file that has no name until the moves).
TEST_P(OutputFaults, InputNamedLikeAHiddenFileOfTheOutputsIsKept) {
  struct Case {
    const char* tail;
    const char* message;  // empty: converts
  };
  for (Case c : {Case{"~s0", ""}, Case{"abcdef", ""}, Case{"~new", "OUT.VEC could not be put in place: "},
                 Case{"~old", "OUT.VEC could not be replaced: "}, Case{"~moves", ""}}) {
    const std::string input = std::string(".OUT.VEC.kavlor-") + c.tail;
    SCOPED_TRACE(input);
    put_old_outputs();
    dir_.write(input, WellsUng);
    const auto before = contents();
    Outcome outcome = convert("OUT.UNG", input);
    bool taken = *c.message != '\0' && (std::string(c.tail) != "~new" || GetParam() == Staging::Unnamed);
    if (!taken) {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(dir_.read("OUT.VEC"), testing_support::golden("WELLS.VEC"));
    } else {
      expect_failed_changing_nothing(
          outcome, std::string(c.message) + path(input) + " stands in the way: it is the input file", before);
    }
    EXPECT_EQ(dir_.read(input), WellsUng);
    std::filesystem::remove(path(input));
  }
}

INSTANTIATE_TEST_SUITE_P(Staging, OutputFaults, testing::ValuesIn(testing_support::host_stagings()),
                         [](const auto& staging) { return testing_support::name_of(staging.param); });

// An unnamed output gets its name by its descriptor, which needs a
// privilege, or else through /proc; where neither works the run fails and
// leaves nothing.
using UnnamedOutputs = OutputRuns;

TEST_F(UnnamedOutputs, AreNamedThroughProcOrFailChangingNothing) {
  if (!testing_support::HostHasUnnamedFiles) GTEST_SKIP() << "this host makes no unnamed files";
  put_old_outputs();
  const auto before = contents();
  for (bool proc_works : {true, false}) {
    auto real_linkat = staged_calls().linkat;
    host_files().linkat = [real_linkat, proc_works](int from_dir, const char* from, int to_dir,
                                                    const char* to, int flags) {
      if ((flags & AT_EMPTY_PATH) != 0 || !proc_works) {
        errno = ENOENT;
        return -1;
      }
      return real_linkat(from_dir, from, to_dir, to, flags);
    };
    SCOPED_TRACE(proc_works ? "through /proc" : "neither");
    Outcome outcome = convert();
    if (proc_works) {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(dir_.read("OUT.VEC"), testing_support::golden("WELLS.VEC"));
      EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC"}));
      put_old_outputs();
    } else {
      expect_failed_changing_nothing(outcome, "OUT.VEC could not be put in place: No such file or directory",
                                     before);
    }
  }
}

}  // namespace
