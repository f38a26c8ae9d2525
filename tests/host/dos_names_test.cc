// DOS names on this host: separators, letter case, ambiguity and names of
// files still to be created, in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/host_files.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDirectory;

// Relative names are resolved from inside the scratch directory.
class DosNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "data" / "sub");
    fs::create_directories(dir_.path() / "Twin");
    fs::create_directories(dir_.path() / "twin");
    fs::create_directories(dir_.path() / "c:" / "data");
    for (const char* file : {"data/roads.ung", "data/sub/Wells.ung", "data/old.vec", "data/a\\b.ung",
                             "data/dup.ung", "data/DUP.ung", "c:/data/roads.ung", "Twin/x.ung"})
      dir_.write(file, "");
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  ScratchDirectory dir_;
  fs::path previous_;
};

TEST_F(DosNames, ResolvesEachPartWithoutRegardToCase) {
  struct Case {
    const char* dos_path;
    const char* expected;
  };
  const Case cases[] = {
      {"data/roads.ung", "data/roads.ung"},
      {"DATA\\ROADS.UNG", "data/roads.ung"},
      {"Data/Sub\\WELLS.UNG", "data/sub/Wells.ung"},
      // A typed trailing backslash doubles the separator.
      {"DATA\\\\ROADS.UNG", "data/roads.ung"},
      {".\\DATA\\SUB\\..\\ROADS.UNG", "./data/sub/../roads.ung"},
      // No drive letters here: C: is a name like any other.
      {"C:\\DATA\\ROADS.UNG", "c:/data/roads.ung"},
      // A name that exists as written is not taken apart.
      {"data/a\\b.ung", "data/a\\b.ung"},
      // A missing part and everything behind it stay as written.
      {"DATA\\MISSING\\ROADS.UNG", "data/MISSING/ROADS.UNG"},
      {"D:\\OUT\\NEW.VEC", "D:/OUT/NEW.VEC"},
      // A file to be created takes an existing file's name, or its own.
      {"DATA\\OLD.VEC", "data/old.vec"},
      {"DATA\\ROADS.VEC", "data/ROADS.VEC"},
      {"DATA\\SUB\\WELLS.DVC", "data/sub/WELLS.DVC"},
  };
  for (const Case& c : cases) {
    HostPath host = host_path_for(c.dos_path);
    EXPECT_EQ(host.path, c.expected) << c.dos_path;
    EXPECT_EQ(host.error, "") << c.dos_path;
  }
}

TEST_F(DosNames, AbsolutePathsKeepTheirRoot) {
  std::string base = dir_.path().string();
  std::string dos_base = base;
  for (char& ch : dos_base)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(host_path_for(dos_base + "\\DATA\\ROADS.UNG").path, base + "/data/roads.ung");
  EXPECT_EQ(host_path_for(base + "/DATA/ROADS.VEC").path, base + "/data/ROADS.VEC");
}

TEST_F(DosNames, SeveralMatchesAreRefusedAsAmbiguous) {
  for (const char* dos_path : {"DATA\\DUP.UNG", "data/dup.UNG", "TWIN\\X.UNG", "TWIN\\NEW.VEC"}) {
    HostPath host = host_path_for(dos_path);
    EXPECT_EQ(host.path, "") << dos_path;
    EXPECT_NE(host.error.find("ambiguous"), std::string::npos) << dos_path << ": " << host.error;
  }
  HostPath host = host_path_for("DATA\\DUP.UNG");
  EXPECT_NE(host.error.find("DUP.ung, dup.ung"), std::string::npos) << host.error;
}

// An output's last part, mostly new, is matched against its likely
// spellings by name alone: all small letters, all capitals, either for the
// stem or the extension; its directory as any path's.
TEST_F(DosNames, OutputsTakeAnExistingFileOfALikelySpelling) {
  dir_.write("data/Mixed.Vec", "");
  struct Case {
    const char* dos_path;
    const char* expected;  // empty: refused as ambiguous
  };
  const Case cases[] = {
      {"DATA\\OLD.VEC", "data/old.vec"},
      {"data/old.VEC", "data/old.vec"},
      // Not a likely spelling: a new file beside it.
      {"DATA\\SUB\\WELLS.UNG", "data/sub/WELLS.UNG"},
      {"DATA\\ROADS.VEC", "data/ROADS.VEC"},
      {"DATA\\MIXED.VEC", "data/MIXED.VEC"},
      {"data/Mixed.VEC", "data/Mixed.VEC"},
      {"data/Mixed.vec", "data/Mixed.vec"},
      {"data/ROADS.ung", "data/roads.ung"},
      {"Data/Sub/", "data/sub/"},
      {"data/DUP.UNG", ""},
      {"TWIN", "twin"},
      {"NEW.VEC", "NEW.VEC"},
  };
  for (const Case& c : cases) {
    HostPath host = host_path_for_output(c.dos_path);
    EXPECT_EQ(host.path, c.expected) << c.dos_path;
    EXPECT_EQ(host.error.find("ambiguous") != std::string::npos, *c.expected == '\0') << c.dos_path;
  }
}

TEST_F(DosNames, NameWithANulIsRefused) {
  using namespace std::string_literals;
  HostPath host = host_path_for("data/roads.ung\0.txt"s);
  EXPECT_EQ(host.path, "");
  EXPECT_NE(host.error, "");
}

TEST_F(DosNames, PartWrittenExactlyIsUsedEvenWithCaseTwins) {
  EXPECT_EQ(host_path_for("data/dup.ung").path, "data/dup.ung");
  EXPECT_EQ(host_path_for("Twin/X.UNG").path, "Twin/x.ung");
  EXPECT_EQ(host_path_for("Twin\\NEW.VEC").path, "Twin/NEW.VEC");
}

TEST_F(DosNames, ResolvedNamesOpen) {
  HostPath host = host_path_for("DATA\\SUB\\WELLS.UNG");
  struct stat info;
  EXPECT_EQ(host_files().stat(host.path.c_str(), &info), 0) << host.path;
}

}  // namespace

// Whether two names are one file: a second link is, a copy with the same
// size and times is not, nor is a name that differs in case on a file
// system that keeps case.
TEST(SameFile, IsTheFileItselfNotALikeOne) {
  ScratchDirectory dir;
  dir.write("in.ung", "1 2 3\r\nEND\r\n");
  fs::create_hard_link(dir.path() / "in.ung", dir.path() / "linked.ung");
  fs::copy_file(dir.path() / "in.ung", dir.path() / "copy.ung");
  fs::copy_file(dir.path() / "in.ung", dir.path() / "IN.UNG");
  for (const char* copy : {"copy.ung", "IN.UNG"})
    fs::last_write_time(dir.path() / copy, fs::last_write_time(dir.path() / "in.ung"));
  struct Case {
    const char* name;
    bool same;
  };
  const std::string in = (dir.path() / "in.ung").string();
  struct stat in_info {};
  ASSERT_EQ(::stat(in.c_str(), &in_info), 0);
  for (Case c :
       {Case{"in.ung", true}, Case{"linked.ung", true}, Case{"copy.ung", false}, Case{"IN.UNG", false}}) {
    std::string other = (dir.path() / c.name).string();
    struct stat other_info {};
    ASSERT_EQ(::stat(other.c_str(), &other_info), 0);
    EXPECT_EQ(same_file(in, in_info, other, other_info), c.same) << c.name;
  }
}
