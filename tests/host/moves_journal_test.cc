// The moves journal alone, over a directory held in memory and over one
// on the disk through this host's own calls: a run killed at each step of
// its final moves is finished or undone by the next, whose moves into
// another name (even one sharing its first 240 bytes) touch none of it; a
// record that does not match its files, or that is not the user's, is
// never acted on.
#include "host/moves_journal.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "host/posix_output_directory.h"
#include "support/scratch_directory.h"

namespace {

struct File {
  std::string content;
  bool ours = true;
};

struct Killed {};

// Where a test's files are, and the test's own way to them beside the
// journal's.
class Storage {
 public:
  virtual ~Storage() = default;
  virtual OutputDirectory& directory() = 0;
  // The entries and what they hold, for comparing states.
  virtual std::map<std::string, std::string> contents() = 0;
  virtual void put(const std::string& name, const std::string& content) = 0;
  virtual void erase(const std::string& name) = 0;
};

// Entries are shared where a file has two names.
class MemoryDirectory final : public OutputDirectory, public Storage {
 public:
  std::map<std::string, std::shared_ptr<File>> entries;

  const std::string& path() const override { return path_; }
  EntryFacts look(const std::string& name) override {
    auto found = entries.find(name);
    if (found == entries.end()) return {};
    return {true, found->second->ours, found->second->content.size(),
            found->second->ours ? "" : "it belongs to another user"};
  }
  DirectoryResult read_small(const std::string& name, std::size_t, std::string& text) override {
    auto found = entries.find(name);
    if (found == entries.end()) return {DirectoryFault::Missing, "missing"};
    if (!found->second->ours) return {DirectoryFault::NotOurs, "not ours"};
    text = found->second->content;
    return {};
  }
  DirectoryResult write_new(const std::string& name, std::string_view text) override {
    if (entries.count(name) != 0) return {DirectoryFault::Taken, "taken"};
    entries[name] = std::make_shared<File>(File{std::string(text)});
    return {};
  }
  DirectoryResult rename(const std::string& from, const std::string& to) override {
    auto found = entries.find(from);
    if (found == entries.end()) return {DirectoryFault::Missing, "missing"};
    auto file = found->second;
    entries.erase(found);
    entries[to] = file;
    return {};
  }
  DirectoryResult link(const std::string& from, const std::string& to) override {
    auto found = entries.find(from);
    if (found == entries.end()) return {DirectoryFault::Missing, "missing"};
    if (entries.count(to) != 0) return {DirectoryFault::Taken, "taken"};
    entries[to] = found->second;
    return {};
  }
  DirectoryResult remove(const std::string& name) override {
    return entries.erase(name) != 0 ? DirectoryResult{} : DirectoryResult{DirectoryFault::Missing, "missing"};
  }

  OutputDirectory& directory() override { return *this; }
  std::map<std::string, std::string> contents() override {
    std::map<std::string, std::string> all;
    for (const auto& [name, file] : entries) all[name] = file->content;
    return all;
  }
  void put(const std::string& name, const std::string& content) override {
    entries[name] = std::make_shared<File>(File{content});
  }
  void erase(const std::string& name) override { entries.erase(name); }

 private:
  std::string path_ = "dir";
};

// A scratch directory on the disk, as the program's runs see theirs: the
// journal's calls are this host's (the POSIX ones, or the Windows ones).
class DiskDirectory final : public Storage {
 public:
  DiskDirectory()
      : fd_(host_files().open(AT_FDCWD, scratch_.path().string().c_str(), O_RDONLY | O_DIRECTORY, 0)),
        directory_(fd_, scratch_.path().string(), Trust::of(fd_, {})) {}
  ~DiskDirectory() override { host_files().close(fd_); }
  DiskDirectory(const DiskDirectory&) = delete;
  DiskDirectory& operator=(const DiskDirectory&) = delete;

  OutputDirectory& directory() override { return directory_; }
  std::map<std::string, std::string> contents() override {
    std::map<std::string, std::string> all;
    for (const std::string& name : scratch_.entries()) all[name] = scratch_.read(name);
    return all;
  }
  void put(const std::string& name, const std::string& content) override { scratch_.write(name, content); }
  void erase(const std::string& name) override { std::filesystem::remove(scratch_.path() / name); }

 private:
  testing_support::ScratchDirectory scratch_;
  int fd_;
  PosixOutputDirectory directory_;
};

// The journal's way to a storage: a kill comes right before the
// `kill_at`-th call that changes the directory.
class KillableDirectory final : public OutputDirectory {
 public:
  explicit KillableDirectory(Storage& files) : storage(files), inner_(files.directory()) {}

  Storage& storage;
  int kill_at = -1;
  // Whether the file system gives a file a second name (not FAT's).
  bool hard_links = true;

  const std::string& path() const override { return inner_.path(); }
  EntryFacts look(const std::string& name) override { return inner_.look(name); }
  DirectoryResult read_small(const std::string& name, std::size_t limit, std::string& text) override {
    return inner_.read_small(name, limit, text);
  }
  DirectoryResult write_new(const std::string& name, std::string_view text) override {
    changing();
    return inner_.write_new(name, text);
  }
  DirectoryResult rename(const std::string& from, const std::string& to) override {
    changing();
    return inner_.rename(from, to);
  }
  DirectoryResult link(const std::string& from, const std::string& to) override {
    changing();
    if (!hard_links) return {DirectoryFault::NoHardLinks, "no hard links"};
    return inner_.link(from, to);
  }
  DirectoryResult remove(const std::string& name) override {
    changing();
    return inner_.remove(name);
  }

 private:
  void changing() {
    if (kill_at >= 0 && kill_at-- == 0) throw Killed{};
  }
  OutputDirectory& inner_;
};

// A pair of targets, written in one directory: their staged files are
// unnamed until the moves name them, or named from the start.
struct Pair {
  std::string vec;
  std::string dvc;
};

std::string content_of(const std::string& target, int run) {
  return target + " of run " + std::to_string(run);
}

// Moves a run's pair into place; true when the run completed.
bool commit(KillableDirectory& dir, const Pair& pair, int run, bool named) {
  MovesTarget vec{dir, pair.vec, pair.vec};
  MovesTarget dvc{dir, pair.dvc, pair.dvc};
  EXPECT_EQ(recover_moves(vec, dvc), "");
  auto piece = [&](const MovesTarget& target) {
    StagedPiece made{target, {}, content_of(target.name, run).size(), {}};
    if (named) {
      made.hidden = hidden_names::staged(target.name, 0);
      dir.storage.put(made.hidden, content_of(target.name, run));
    } else {
      made.hidden = hidden_names::named(target.name);
      made.name_it = [&dir, hidden = made.hidden, text = content_of(target.name, run)] {
        return dir.write_new(hidden, text);
      };
    }
    return made;
  };
  StagedPiece first = piece(vec);
  StagedPiece second = piece(dvc);
  return commit_moves(first, second, [] {}).empty();
}

// Only the pair's targets are left, holding one run's pair (run -1: none
// at all, nothing left).
void expect_one_runs_pair(Storage& storage, const Pair& pair, const std::vector<int>& runs,
                          const std::map<std::string, std::string>& others) {
  std::map<std::string, std::string> left = storage.contents();
  for (const auto& [name, content] : others) {
    EXPECT_EQ(left[name], content) << name;
    left.erase(name);
  }
  bool one_runs = false;
  for (int run : runs)
    one_runs |= run < 0 ? left.empty()
                        : left == std::map<std::string, std::string>{{pair.dvc, content_of(pair.dvc, run)},
                                                                     {pair.vec, content_of(pair.vec, run)}};
  EXPECT_TRUE(one_runs) << testing::PrintToString(left);
}

TEST(HiddenNames, NeverCollideAndFitTheLongestName) {
  const std::string shared(240, 'a');
  const std::vector<std::string> targets = {"ROADS.VEC",      std::string(223, 'b'), std::string(224, 'b'),
                                            shared + "1.VEC", shared + "2.VEC",      std::string(255, 'c')};
  std::map<std::string, std::string> seen;
  for (const std::string& target : targets) {
    for (const std::string& name :
         {hidden_names::record(target), hidden_names::undo_mark(target), hidden_names::lock(target),
          hidden_names::named(target), hidden_names::backup(target), hidden_names::staged(target, 7)}) {
      EXPECT_LE(name.size(), hidden_names::LongestName) << target;
      EXPECT_TRUE(seen.emplace(name, target).second) << name << " of " << target << " and " << seen[name];
    }
  }
  EXPECT_EQ(hidden_names::record("ROADS.VEC"), ".ROADS.VEC.kavlor-~moves");
}

// A pair's two names lock under one lock, the vector file's, in the case
// the name has; a name of no pair under its own.
TEST(HiddenNames, APairsNamesShareTheVectorFilesLock) {
  for (const auto& [target, lock] :
       std::vector<std::pair<std::string, std::string>>{{"ROADS.VEC", ".ROADS.VEC.kavlor-~lock"},
                                                        {"ROADS.DVC", ".ROADS.VEC.kavlor-~lock"},
                                                        {"roads.dvc", ".roads.vec.kavlor-~lock"},
                                                        {"Roads.dVc", ".Roads.vEc.kavlor-~lock"},
                                                        {"roads.vdc", ".roads.vct.kavlor-~lock"},
                                                        {"ROADS.VDC", ".ROADS.VCT.kavlor-~lock"},
                                                        {"ROADS.DVC.txt", ".ROADS.DVC.txt.kavlor-~lock"},
                                                        {".DVC", "..DVC.kavlor-~lock"}})
    EXPECT_EQ(hidden_names::lock(target), lock) << target;
  const std::string long_name = std::string(250, 'a') + ".DVC";
  EXPECT_EQ(hidden_names::lock(long_name), hidden_names::lock(std::string(250, 'a') + ".VEC"));
}

// A run into the pair `killed` is killed before each change of its final
// moves; a run into `other` (its names sharing their first 240 bytes)
// then converts, touching nothing of it, and the next run into `killed`
// leaves one run's pair and nothing else.
TEST(MovesJournal, KilledAtEachStepIsMendedAndLongNamesDoNotMeet) {
  const std::string shared(240, 'a');
  const Pair killed{shared + "2.VEC", shared + "2.DVC"};
  const Pair other{shared + "1.VEC", shared + "1.DVC"};
  for (bool on_disk : {false, true}) {
    for (bool named : {false, true}) {
      for (bool hard_links : {true, false}) {
        for (bool old_pair : {false, true}) {
          int kills = 0;
          for (int at = 0;; ++at) {
            SCOPED_TRACE(std::string(on_disk ? "on the disk, " : "in memory, ") +
                         (named ? "named" : "unnamed") + (hard_links ? "" : ", no hard links") +
                         (old_pair ? ", over an old pair" : "") + ", killed before change " +
                         std::to_string(at));
            std::unique_ptr<Storage> storage;
            if (on_disk)
              storage = std::make_unique<DiskDirectory>();
            else
              storage = std::make_unique<MemoryDirectory>();
            KillableDirectory dir(*storage);
            dir.hard_links = hard_links;
            if (old_pair) {
              ASSERT_TRUE(commit(dir, killed, 0, named));
            }
            dir.kill_at = at;
            try {
              ASSERT_TRUE(commit(dir, killed, 1, named));
              break;
            } catch (const Killed&) {
              ++kills;
            }
            dir.kill_at = -1;
            const auto left = storage->contents();
            ASSERT_TRUE(commit(dir, other, 2, named));
            std::map<std::string, std::string> after = storage->contents();
            after.erase(other.vec);
            after.erase(other.dvc);
            EXPECT_EQ(after, left);
            MovesTarget vec{dir, killed.vec, killed.vec};
            MovesTarget dvc{dir, killed.dvc, killed.dvc};
            EXPECT_EQ(recover_moves(vec, dvc), "");
            // A named staged file that no record tells of is the host's to
            // find and remove (it is held locked while its run lives).
            if (named) {
              storage->erase(hidden_names::staged(killed.vec, 0));
              storage->erase(hidden_names::staged(killed.dvc, 0));
            }
            std::vector<int> runs = {1, old_pair ? 0 : -1};
            expect_one_runs_pair(
                *storage, killed, runs,
                {{other.vec, content_of(other.vec, 2)}, {other.dvc, content_of(other.dvc, 2)}});
          }
          EXPECT_GE(kills, 4);
        }
      }
    }
  }
}

// A record of moves that a killed run left, altered: what the next run
// does with it and with the files it names.
TEST(MovesJournal, ARecordThatDoesNotMatchItsFilesIsNeverActedOn) {
  const Pair pair{"OUT.VEC", "OUT.DVC"};
  struct Case {
    const char* name;
    // Changes the directory a run killed right before its first rename left.
    void (*alter)(MemoryDirectory&, const Pair&);
    bool record_removed;
  };
  const Case cases[] = {
      {"a staged file of another size",
       [](MemoryDirectory& dir, const Pair& p) { dir.entries[hidden_names::named(p.dvc)]->content += "x"; },
       true},
      {"a staged file of another user's",
       [](MemoryDirectory& dir, const Pair& p) { dir.entries[hidden_names::named(p.vec)]->ours = false; },
       true},
      {"a backup of another user's",
       [](MemoryDirectory& dir, const Pair& p) {
         dir.entries[hidden_names::backup(p.vec)] = std::make_shared<File>(File{"planted", false});
       },
       true},
      {"the record itself another user's",
       [](MemoryDirectory& dir, const Pair& p) { dir.entries[hidden_names::record(p.vec)]->ours = false; },
       false},
      {"a record cut short",
       [](MemoryDirectory& dir, const Pair& p) {
         dir.entries[hidden_names::record(p.vec)]->content.resize(20);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDirectory memory;
    KillableDirectory dir(memory);
    ASSERT_TRUE(commit(dir, pair, 0, false));
    // Changes: the record, the two names, the link of the backup; then
    // the first rename.
    dir.kill_at = 4;
    EXPECT_THROW(commit(dir, pair, 1, false), Killed);
    dir.kill_at = -1;
    c.alter(memory, pair);
    const auto altered = memory.contents();
    MovesTarget vec{dir, pair.vec, pair.vec};
    MovesTarget dvc{dir, pair.dvc, pair.dvc};
    EXPECT_EQ(recover_moves(vec, dvc), "");
    std::map<std::string, std::string> expected = altered;
    if (c.record_removed) expected.erase(hidden_names::record(pair.vec));
    EXPECT_EQ(memory.contents(), expected);
    EXPECT_EQ(memory.contents()[pair.vec], content_of(pair.vec, 0));
    EXPECT_EQ(memory.contents()[pair.dvc], content_of(pair.dvc, 0));
  }
}

}  // namespace
