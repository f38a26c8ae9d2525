// The final moves of an output pair into place, written down first, and
// what the next run into the same names does with what a killed run left
// of them: the hidden names beside each target, the record of the moves,
// the steps and their undoing. Pure steps over OutputDirectory: no system
// call of its own, so that every host's directory runs the same logic.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/output_directory.h"

namespace hidden_names {

// Where staged files have names from the start (a file system without
// unnamed files), each run into a target takes one of this many, so that
// the next run finds what a killed one left by a few lookups.
inline constexpr int StagedSlots = 8;
// The longest name a directory takes.
inline constexpr std::size_t LongestName = 255;

// ".ROADS.VEC.kavlor-" for the target "ROADS.VEC": what every hidden name
// of that target begins with. A target too long for the whole to fit is
// cut, and a hash of its whole name takes the place of the rest, so that
// two targets never share hidden names.
std::string stem(const std::string& target);
// The record of a pair's moves, beside the first target; the mark that
// they are being undone; the lock of the name; an unnamed staged file once
// named; the first target's backup. None is a staged file's random name.
// A name locks under its pair's vector file: a documentation file's name
// (.DVC, .vdc, in any case) under the vector file's beside it (.VEC,
// .vct), so that a run takes one lock for a pair, and a run that writes
// either name of a pair waits for one that writes the other.
std::string record(const std::string& target);
std::string undo_mark(const std::string& target);
std::string lock(const std::string& target);
std::string named(const std::string& target);
std::string backup(const std::string& target);
// The hidden name of a staged file of `target` that has one from the
// start, in slot `slot` (0 to StagedSlots - 1).
std::string staged(const std::string& target, int slot);

}  // namespace hidden_names

// One target of a pair's moves: its name in its directory, and the name
// the messages give it.
struct MovesTarget {
  OutputDirectory& directory;
  std::string name;
  std::string shown;
};

// A finished staged file, for the moves.
struct StagedPiece {
  MovesTarget target;
  // Its hidden name: the one it has, or the one it gets from `name_it`.
  std::string hidden;
  std::uint64_t size = 0;
  // Gives a file that has no name its hidden one, or leaves none and says
  // why: Taken, or another fault whose reason is the whole message. Empty
  // where the file has its name.
  std::function<DirectoryResult()> name_it;
};

// What a killed run left of its moves into `first` and `second`, under the
// locks of both names: finished when their record is whole and matches its
// files, undone where that run was undoing them. A record that does not
// match is stale: removed, never acted on; what is not ours is left alone.
// Empty, or the message of a failure.
std::string recover_moves(const MovesTarget& first, const MovesTarget& second);

// Moves `first` then `second` into place, under the locks of both names
// and after recover_moves(): the record first, then each file named, then
// `named` is called (where the host lets an interrupt that waits end the
// run: nothing has changed yet but names it can remove), the first target
// kept as a backup, the two renames. Each step that changes
// the directory stacks its undoing, which a failure runs. Empty, or the
// message of a failure after which neither target has changed (or, where
// even putting back failed, the message says where the old file is kept).
std::string commit_moves(StagedPiece& first, StagedPiece& second, const std::function<void()>& named);
