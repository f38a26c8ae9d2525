// Whole runs of the program on real file systems and in awkward places:
// exFAT (no hard links, no unnamed files, names without case), a disk that
// is full, paths as long as the host takes, outputs owned by another user,
// outputs that are symbolic links. Each run replaces what it should,
// leaves nothing behind, and never touches its input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/mounts.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileSystem;
using testing_support::RunningKavlor;
using testing_support::ScratchDirectory;
using testing_support::ScratchMount;

const std::string WellsUng = testing_support::golden("WELLS.UNG");
const std::string WellsVec = testing_support::golden("WELLS.VEC");
const std::string OldVec = "earlier vector file\r\n";
const std::string OldDvc = "earlier documentation file\r\n";

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> entries_of(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

testing_support::ProgramResult convert(const fs::path& directory, const std::string& in = "IN.UNG",
                                       const std::string& out = "OUT.UNG") {
  return testing_support::run_kavlor({"--span", "1", "--unit", "m", in, out}, "", directory);
}

TEST(ExFat, ReplacesAnOldPair) {
  ScratchMount disk(FileSystem::ExFat, 16);
  KAVLOR_REQUIRE_MOUNT(disk, FileSystem::ExFat);
  write_file(disk.path() / "IN.UNG", WellsUng);
  write_file(disk.path() / "OUT.VEC", OldVec);
  write_file(disk.path() / "OUT.DVC", OldDvc);
  auto result = convert(disk.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(entries_of(disk.path()), (std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC"}));
  EXPECT_EQ(read_file(disk.path() / "OUT.VEC"), WellsVec);
  EXPECT_NE(read_file(disk.path() / "OUT.DVC"), OldDvc);
}

// Where staged files have names all along, a run killed outright leaves
// them; the next run into the same names removes them, even one that fails.
TEST(ExFat, StagedFilesOfAKilledRunAreRemovedByTheNextRun) {
  ScratchMount disk(FileSystem::ExFat, 64);
  KAVLOR_REQUIRE_MOUNT(disk, FileSystem::ExFat);
  write_file(disk.path() / "BIG.UNG", testing_support::generated_point_file(200000));
  write_file(disk.path() / "OUT.VEC", OldVec);
  write_file(disk.path() / "OUT.DVC", OldDvc);
  const std::vector<std::string> before = entries_of(disk.path());
  {
    RunningKavlor program({"--span", "1", "--unit", "m", "BIG.UNG", "OUT.UNG"}, disk.path());
    ASSERT_TRUE(testing_support::wait_until([&] {
      auto sizes = testing_support::staged_output_sizes(program.pid(), disk.path());
      return sizes.size() == 2;
    }));
    program.send(SIGKILL);
    EXPECT_EQ(program.wait().exit_status, 128 + SIGKILL);
  }
  ASSERT_GT(entries_of(disk.path()).size(), before.size()) << "the killed run left no staged file";
  auto next = convert(disk.path(), "MISSING.UNG");
  EXPECT_EQ(next.exit_status, 1) << next.err;
  EXPECT_EQ(entries_of(disk.path()), before);
  EXPECT_EQ(read_file(disk.path() / "OUT.VEC"), OldVec);
  EXPECT_EQ(read_file(disk.path() / "OUT.DVC"), OldDvc);
}

// The next run removes only what a killed run left: the staged files of a
// run still converting into the same names stay, and that run completes.
TEST(ExFat, StagedFilesOfARunStillGoingAreKept) {
  ScratchMount disk(FileSystem::ExFat, 64);
  KAVLOR_REQUIRE_MOUNT(disk, FileSystem::ExFat);
  write_file(disk.path() / "BIG.UNG", testing_support::generated_point_file(200000));
  RunningKavlor program({"BIG.UNG", "OUT.UNG"}, disk.path());
  // It waits at the span question, its outputs staged under hidden names.
  ASSERT_TRUE(testing_support::wait_until(
      [&] { return testing_support::staged_output_sizes(program.pid(), disk.path()).size() == 2; }));
  const std::vector<std::string> staged = entries_of(disk.path());
  ASSERT_EQ(staged.size(), 3u);
  auto other = convert(disk.path(), "MISSING.UNG");
  EXPECT_EQ(other.exit_status, 1) << other.err;
  EXPECT_EQ(entries_of(disk.path()), staged);
  program.write_input("1\nm\n");
  auto result = program.wait();
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(entries_of(disk.path()), (std::vector<std::string>{"BIG.UNG", "OUT.DVC", "OUT.VEC"}));
}

// w.dvc and w.DVC are one file there, though the driver gives each
// spelling an inode number of its own.
TEST(ExFat, AnOutputThatIsTheInputInAnotherCaseIsRefused) {
  ScratchMount disk(FileSystem::ExFat, 16);
  KAVLOR_REQUIRE_MOUNT(disk, FileSystem::ExFat);
  write_file(disk.path() / "w.dvc", WellsUng);
  auto result = convert(disk.path(), "w.dvc", "w.ung");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("It is the input file"), std::string::npos) << result.err;
  EXPECT_EQ(entries_of(disk.path()), std::vector<std::string>{"w.dvc"});
  EXPECT_EQ(read_file(disk.path() / "w.dvc"), WellsUng);
}

// A point file whose entries are padded with blanks: its copy takes far
// more room than its outputs.
std::string padded_point_file(int points) {
  std::string text;
  const std::string padding(400, ' ');
  for (int id = 1; id <= points; ++id)
    text += std::to_string(id) + padding + std::to_string(id) + ".5" + padding + "2.25\r\n";
  return text + "END\r\n";
}

// Piped input is copied beside the outputs, or, when that disk is full, in
// the temporary directory; when both are full the message names both.
TEST(FullDisk, PipedInputIsCopiedToTheTemporaryDirectoryWhenTheOutputsDiskIsFull) {
  ScratchMount outputs(FileSystem::Tmpfs, 1);
  KAVLOR_REQUIRE_MOUNT(outputs, FileSystem::Tmpfs);
  ScratchMount small_temporary(FileSystem::Tmpfs, 1);
  KAVLOR_REQUIRE_MOUNT(small_temporary, FileSystem::Tmpfs);
  ScratchDirectory roomy_temporary;
  const std::string input = padded_point_file(4000);
  ASSERT_GT(input.size(), 3u * 1024 * 1024);
  for (bool room_there : {true, false}) {
    SCOPED_TRACE(room_there ? "room in the temporary directory" : "no room there either");
    const fs::path temporary = room_there ? roomy_temporary.path() : small_temporary.path();
    for (const std::string& name : entries_of(outputs.path())) fs::remove(outputs.path() / name);
    auto result = testing_support::run_kavlor({"--span", "1", "--unit", "m", "-", "OUT.UNG"}, input,
                                              outputs.path(), "export TMPDIR='" + temporary.string() + "'");
    if (room_there) {
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(entries_of(outputs.path()), (std::vector<std::string>{"OUT.DVC", "OUT.VEC"}));
    } else {
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_NE(
          result.err.find("The input - could not be copied to a temporary file: No space left on device in " +
                          temporary.string() + ", and the disk of " + outputs.path().string() + " is full"),
          std::string::npos)
          << result.err;
      EXPECT_EQ(entries_of(outputs.path()), std::vector<std::string>{});
    }
    EXPECT_EQ(entries_of(temporary), std::vector<std::string>{});
  }
}

// A copy that fits beside the outputs but would leave them no room goes to
// the temporary directory too.
TEST(FullDisk, PipedInputThatWouldLeaveTheOutputsNoRoomIsCopiedToTheTemporaryDirectory) {
  ScratchMount outputs(FileSystem::Tmpfs, 2);
  KAVLOR_REQUIRE_MOUNT(outputs, FileSystem::Tmpfs);
  ScratchDirectory temporary;
  const std::string input = testing_support::generated_point_file(45000);
  ASSERT_GT(input.size(), 1024u * 1024);
  auto result =
      testing_support::run_kavlor({"--span", "1", "--unit", "m", "-", "OUT.UNG"}, input, outputs.path(),
                                  "export TMPDIR='" + temporary.path().string() + "'");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(entries_of(outputs.path()), (std::vector<std::string>{"OUT.DVC", "OUT.VEC"}));
}

// Output paths up to the longest the host takes (PATH_MAX less its NUL),
// new or replacing old files: the staged files' names are longer still,
// and are reached from their directory.
TEST(LongPaths, OutputPathsUpToTheLongestWork) {
  ScratchDirectory dir;
  write_file(dir.path() / "IN.UNG", WellsUng);
  for (std::size_t length : {4081u, 4088u, 4095u}) {
    for (bool old_outputs : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (old_outputs ? " over old outputs" : " new"));
      fs::path directory = dir.path();
      fs::remove_all(directory / "d");
      // Directories of 200 characters, then one that leaves room for the
      // name OUT.VEC and its separator.
      directory /= "d";
      while (directory.string().size() + 1 + 200 + 1 + 7 < length) directory /= std::string(200, 'd');
      directory /= std::string(length - directory.string().size() - 1 - 7 - 1, 'e');
      fs::create_directories(directory);
      fs::path out = directory / "OUT.UNG";
      ASSERT_EQ((directory / "OUT.VEC").string().size(), length);
      if (old_outputs) {
        write_file(directory / "OUT.VEC", OldVec);
        write_file(directory / "OUT.DVC", OldDvc);
      }
      auto result = convert(dir.path(), "IN.UNG", out.string());
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(read_file(directory / "OUT.VEC"), WellsVec);
      EXPECT_EQ(entries_of(directory), (std::vector<std::string>{"OUT.DVC", "OUT.VEC"}));
    }
  }
}

// Run by root over outputs of another user, the new pair keeps their owner,
// group and permissions.
TEST(Ownership, ReplacedFilesKeepTheirOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user takes root";
  ScratchDirectory dir;
  write_file(dir.path() / "IN.UNG", WellsUng);
  for (const char* name : {"OUT.VEC", "OUT.DVC"}) {
    write_file(dir.path() / name, OldVec);
    ASSERT_EQ(::chown((dir.path() / name).c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod((dir.path() / name).c_str(), 0640), 0);
  }
  auto result = convert(dir.path());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  for (const char* name : {"OUT.VEC", "OUT.DVC"}) {
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u) << name;
    EXPECT_EQ(info.st_gid, 8765u) << name;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
  }
}

// An output name that is a symbolic link is written through: the file it
// points to is replaced, or made, staged in its own directory, and the link
// stays.
TEST(SymbolicLinks, OutputsAreWrittenThroughThem) {
  struct Case {
    const char* name;
    bool relative;
    bool target_exists;
  };
  for (Case c : {Case{"relative, to an old file", true, true}, Case{"absolute, to an old file", false, true},
                 Case{"to no file yet", true, false}}) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    write_file(dir.path() / "IN.UNG", WellsUng);
    fs::create_directories(dir.path() / "kept" / "deeper");
    for (const char* name : {"real.vec", "real.dvc"}) {
      fs::path target = dir.path() / "kept" / "deeper" / name;
      if (c.target_exists) write_file(target, OldVec);
      fs::create_symlink(c.relative ? fs::path("kept/deeper") / name : target,
                         dir.path() / (std::string(name) == "real.vec" ? "OUT.VEC" : "OUT.DVC"));
    }
    auto result = convert(dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir.path() / "OUT.VEC"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "OUT.DVC"));
    EXPECT_EQ(read_file(dir.path() / "kept" / "deeper" / "real.vec"), WellsVec);
    EXPECT_NE(read_file(dir.path() / "kept" / "deeper" / "real.dvc").find("title"), std::string::npos);
    EXPECT_EQ(entries_of(dir.path() / "kept" / "deeper"), (std::vector<std::string>{"real.dvc", "real.vec"}));
    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"IN.UNG", "OUT.DVC", "OUT.VEC", "kept"}));
  }
}

// Outputs that would be one file, through a link from one to the other or
// to the input, are refused before anything is written.
TEST(SymbolicLinks, OutputsThatAreOneFileAreRefused) {
  struct Case {
    const char* name;
    const char* link;
    const char* to;
    const char* message;
  };
  for (Case c : {Case{"the vector file to the documentation file", "OUT.VEC", "OUT.DVC",
                      "OUT.VEC was not opened! It is the same file as OUT.DVC"},
                 Case{"the documentation file to the input", "OUT.DVC", "IN.UNG",
                      "OUT.DVC was not opened! It is the input file"}}) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    write_file(dir.path() / "IN.UNG", WellsUng);
    write_file(dir.path() / "OUT.DVC", OldDvc);
    if (std::string(c.link) == "OUT.DVC") write_file(dir.path() / "OUT.VEC", OldVec);
    fs::remove(dir.path() / c.link);
    fs::create_symlink(c.to, dir.path() / c.link);
    const std::vector<std::string> before = entries_of(dir.path());
    auto result = convert(dir.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(entries_of(dir.path()), before);
    EXPECT_EQ(read_file(dir.path() / "IN.UNG"), WellsUng);
    EXPECT_EQ(read_file(dir.path() / "OUT.DVC"), std::string(c.to) == "IN.UNG" ? WellsUng : OldDvc);
  }
}

}  // namespace
