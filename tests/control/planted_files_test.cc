// Root converting into a sticky directory that anyone may write, where
// another user (made by the test) has planted files under the names a run
// uses: links, pipes, directories, records of moves, staged files, locks.
// Nothing planted is followed, waited for or acted on, nothing of root's
// changes, and where a planted file stands in the way the run fails with
// a message that names it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "support/program.h"
#include "support/staging.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDirectory;

const char* const Planter = "kavlor-planter";
const std::string OldVec = "root's vector file\r\n";
const std::string OldDvc = "root's documentation file\r\n";
const std::string Secret = "root's private settings\n";

// The user who plants, made where there is none yet; -1 if none can be.
uid_t planter() {
  if (const passwd* found = ::getpwnam(Planter)) return found->pw_uid;
  std::string make = std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + Planter +
                     " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return static_cast<uid_t>(-1);
  const passwd* made = ::getpwnam(Planter);
  return made != nullptr ? made->pw_uid : static_cast<uid_t>(-1);
}

// Every entry of `directory` with what it is and holds, and its owner.
std::map<std::string, std::string> state_of(const fs::path& directory) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::directory_iterator(directory)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string what = "uid " + std::to_string(info.st_uid) + ": ";
    if (S_ISLNK(info.st_mode)) {
      what += "link to " + fs::read_symlink(entry.path()).string();
    } else if (S_ISFIFO(info.st_mode)) {
      what += "pipe";
    } else if (S_ISDIR(info.st_mode)) {
      what += "directory";
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      what += std::string(std::istreambuf_iterator<char>(file), {});
    }
    state[entry.path().filename().string()] = what;
  }
  return state;
}

// What a case plants in the shared directory, as the other user.
struct Planting {
  const fs::path& shared;
  uid_t owner;

  void file(const std::string& name, const std::string& content) const {
    std::ofstream(shared / name, std::ios::binary) << content;
    give(name);
  }
  void link(const std::string& name, const fs::path& to) const {
    fs::remove(shared / name);
    fs::create_symlink(to, shared / name);
    give(name);
  }
  void pipe(const std::string& name) const {
    ::mkfifo((shared / name).c_str(), 0666);
    give(name);
  }
  void directory(const std::string& name) const {
    fs::create_directory(shared / name);
    give(name);
  }
  void give(const std::string& name) const { ::lchown((shared / name).c_str(), owner, owner); }
};

struct Case {
  const char* name;
  std::function<void(const Planting&)> plant;
  // 0: converts, and root's pair is the conversion's; 1: fails with
  // `message` and nothing changes.
  int status;
  const char* message;
};

const Case Cases[] = {
    {"a link at the vector file to root's private file",
     [](const Planting& p) { p.link("OUT.VEC", "../private/settings.conf"); }, 1,
     "OUT.VEC was not opened! It is a symbolic link in a shared sticky directory"},
    {"a record of moves naming planted staged files",
     [](const Planting& p) {
       p.file(".OUT.VEC.kavlor-~moves", "kavlor moves\n~new 8\n~new 8\n-\nend\n");
       p.file(".OUT.VEC.kavlor-~new", "planted\n");
       p.file(".OUT.DVC.kavlor-~new", "planted\n");
     },
     // Where the staged files have names from the start, the moves take
     // none of the planted ones.
     testing_support::HostHasUnnamedFiles ? 1 : 0,
     testing_support::HostHasUnnamedFiles
         ? "./.OUT.VEC.kavlor-~new stands in the way: it belongs to another user"
         : ""},
    {"a record with an undo mark and a planted backup",
     [](const Planting& p) {
       p.file(".OUT.VEC.kavlor-~moves", "kavlor moves\n~new 8\n~new 8\n~old\nend\n");
       p.file(".OUT.VEC.kavlor-~undo~", "");
       p.file(".OUT.VEC.kavlor-~old", "planted backup\n");
     },
     1, "./.OUT.VEC.kavlor-~old stands in the way: it belongs to another user"},
    {"a lock of the vector file's name holding a record",
     [](const Planting& p) {
       p.file(".OUT.VEC.kavlor-~lock", "kavlor moves\n~new 8\n~new 8\n-\nend\n");
       p.file(".OUT.VEC.kavlor-~new", "planted\n");
       p.file(".OUT.DVC.kavlor-~new", "planted\n");
     },
     1, "./.OUT.VEC.kavlor-~lock stands in the way: it belongs to another user"},
    {"an undo mark alone", [](const Planting& p) { p.file(".OUT.VEC.kavlor-~undo~", ""); }, 0, ""},
    {"a backup alone", [](const Planting& p) { p.file(".OUT.VEC.kavlor-~old", "planted backup\n"); }, 1,
     "OUT.VEC could not be replaced: ./.OUT.VEC.kavlor-~old stands in the way: it belongs to another user"},
    {"a staged file in a slot", [](const Planting& p) { p.file(".OUT.VEC.kavlor-~s0", "planted\n"); }, 0, ""},
    // The record is kept in the lock of the name: what stands at its own
    // name is neither opened nor followed.
    {"a pipe at the record's name", [](const Planting& p) { p.pipe(".OUT.VEC.kavlor-~moves"); }, 0, ""},
    {"a directory at the record's name", [](const Planting& p) { p.directory(".OUT.VEC.kavlor-~moves"); }, 0,
     ""},
    {"a link at the record's name",
     [](const Planting& p) { p.link(".OUT.VEC.kavlor-~moves", "../private/settings.conf"); }, 0, ""},
    {"a lock of the vector file's name", [](const Planting& p) { p.file(".OUT.VEC.kavlor-~lock", ""); }, 1,
     "OUT.VEC could not be locked: ./.OUT.VEC.kavlor-~lock stands in the way: it belongs to another user"},
    {"a pipe at the lock's name", [](const Planting& p) { p.pipe(".OUT.VEC.kavlor-~lock"); }, 1,
     "OUT.VEC could not be locked: ./.OUT.VEC.kavlor-~lock stands in the way: it is not a regular file"},
    {"a pipe where the documentation file's own lock would be, which its pair's stands for",
     [](const Planting& p) { p.pipe(".OUT.DVC.kavlor-~lock"); }, 0, ""},
};

TEST(PlantedFiles, AreNeitherFollowedNorActedOnAndNothingOfRootsChanges) {
  if (::geteuid() != 0) {
    if (testing_support::in_ci()) FAIL() << "this test runs as root in CI";
    GTEST_SKIP() << "planting files as another user takes root";
  }
  uid_t owner = planter();
  ASSERT_NE(owner, static_cast<uid_t>(-1)) << "useradd could not make " << Planter;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const fs::path shared = dir.path() / "shared";
    const fs::path secret = dir.path() / "private" / "settings.conf";
    fs::create_directories(shared);
    fs::create_directories(secret.parent_path());
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(secret.parent_path().c_str(), 0700), 0);
    std::ofstream(secret, std::ios::binary) << Secret;
    std::ofstream(shared / "IN.UNG", std::ios::binary) << testing_support::golden("WELLS.UNG");
    std::ofstream(shared / "OUT.VEC", std::ios::binary) << OldVec;
    std::ofstream(shared / "OUT.DVC", std::ios::binary) << OldDvc;
    c.plant(Planting{shared, owner});
    const auto before = state_of(shared);

    auto result =
        testing_support::run_kavlor({"--span", "1", "--unit", "m", "IN.UNG", "OUT.UNG"}, "", shared);
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    std::ifstream kept(secret, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), Secret);
    auto after = state_of(shared);
    auto expected = before;
    if (c.status == 0) {
      EXPECT_EQ(after["OUT.VEC"], "uid 0: " + testing_support::golden("WELLS.VEC"));
      for (const char* output : {"OUT.VEC", "OUT.DVC"}) {
        after.erase(output);
        expected.erase(output);
      }
    }
    EXPECT_EQ(after, expected);
  }
}

}  // namespace
