#include "host/moves_journal.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace hidden_names {

namespace {

constexpr std::string_view Marker = ".kavlor-";
// The longest part after the stem ("~moves", "~undo~").
constexpr std::size_t LongestTail = 6;
constexpr std::size_t Room = LongestName - 1 - Marker.size() - LongestTail;
constexpr std::size_t HashDigits = 16;
// A target longer than this is cut: what is kept, a '~' and the hash fill
// the room exactly, a length no uncut target reaches.
constexpr std::size_t Kept = Room - 1 - HashDigits;

// FNV-1a over the whole name.
std::uint64_t hash_of(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (char ch : text) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 0x100000001b3;
  }
  return hash;
}

// `target` with a documentation file's extension replaced by its vector
// file's, letter by letter in the case it has; any other name as it is.
std::string pair_vector_name(const std::string& target) {
  struct Extensions {
    std::string_view documentation;
    std::string_view vector;
  };
  constexpr Extensions Pairs[] = {{".dvc", ".vec"}, {".vdc", ".vct"}};
  auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
  for (const Extensions& pair : Pairs) {
    std::size_t size = pair.documentation.size();
    if (target.size() <= size) continue;
    std::size_t at = target.size() - size;
    bool matches = true;
    for (std::size_t i = 0; i < size && matches; ++i)
      matches = lower(target[at + i]) == pair.documentation[i];
    if (!matches) continue;
    std::string name = target;
    for (std::size_t i = 0; i < size; ++i) {
      char ch = pair.vector[i];
      name[at + i] = target[at + i] == lower(target[at + i]) ? ch : static_cast<char>(ch - 'a' + 'A');
    }
    return name;
  }
  return target;
}

}  // namespace

std::string stem(const std::string& target) {
  std::string name(1, '.');
  if (target.size() <= Kept) {
    name += target;
  } else {
    name.append(target, 0, Kept);
    name += '~';
    std::uint64_t hash = hash_of(target);
    for (std::size_t digit = 0; digit < HashDigits; ++digit)
      name += "0123456789abcdef"[(hash >> (4 * (HashDigits - 1 - digit))) & 0xf];
  }
  name += Marker;
  return name;
}

std::string record(const std::string& target) { return stem(target) + "~moves"; }
std::string undo_mark(const std::string& target) { return stem(target) + "~undo~"; }
std::string lock(const std::string& target) { return stem(pair_vector_name(target)) + "~lock"; }
std::string named(const std::string& target) { return stem(target) + "~new"; }
std::string backup(const std::string& target) { return stem(target) + "~old"; }

std::string staged(const std::string& target, int slot) {
  return stem(target) + "~s" + static_cast<char>('0' + slot);
}

}  // namespace hidden_names

namespace {

using namespace hidden_names;

// The record of a pair's moves: the hidden names of the two staged files,
// with the sizes they have, and whether the first target is kept as its
// backup. It holds only what follows each name's stem, which any target's
// name can be spelt by. A record cut short was never acted on.
struct MovesRecord {
  std::string first;
  std::uint64_t first_size = 0;
  std::string second;
  std::uint64_t second_size = 0;
  bool backup = false;
};
constexpr std::string_view RecordHeading = "kavlor moves\n";
constexpr std::string_view RecordEnd = "end\n";
constexpr std::size_t RecordLimit = 4096;
constexpr std::string_view NoBackup = "-";
constexpr std::string_view BackupTail = "~old";
constexpr std::string_view NamedTail = "~new";

std::string tail_of(const std::string& hidden, const std::string& target) {
  return hidden.substr(stem(target).size());
}

std::string record_text(const StagedPiece& first, const StagedPiece& second, bool backup) {
  std::string text(RecordHeading);
  for (const StagedPiece* piece : {&first, &second})
    text += tail_of(piece->hidden, piece->target.name) + " " + std::to_string(piece->size) + "\n";
  text += backup ? BackupTail : NoBackup;
  text += "\n";
  text += RecordEnd;
  return text;
}

// The next line of `rest`, taken off it; nullopt where none is whole.
std::optional<std::string_view> take_line(std::string_view& rest) {
  std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

// A staged file's line: its name's tail and its size.
bool parse_staged(std::string_view line, const std::string& target, std::string& hidden,
                  std::uint64_t& size) {
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  std::string_view tail = line.substr(0, blank);
  bool slot = tail.size() == 3 && tail.substr(0, 2) == "~s" && tail[2] >= '0' && tail[2] < '0' + StagedSlots;
  if (tail != NamedTail && !slot) return false;
  std::string_view digits = line.substr(blank + 1);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
  hidden = stem(target) + std::string(tail);
  return true;
}

std::optional<MovesRecord> parse_record(std::string_view rest, const MovesTarget& first,
                                        const MovesTarget& second) {
  if (rest.substr(0, RecordHeading.size()) != RecordHeading) return std::nullopt;
  rest.remove_prefix(RecordHeading.size());
  MovesRecord record;
  auto one = take_line(rest);
  auto two = take_line(rest);
  auto backup = take_line(rest);
  if (!one || !two || !backup || rest != RecordEnd) return std::nullopt;
  if (!parse_staged(*one, first.name, record.first, record.first_size) ||
      !parse_staged(*two, second.name, record.second, record.second_size))
    return std::nullopt;
  if (*backup != NoBackup && *backup != BackupTail) return std::nullopt;
  record.backup = *backup == BackupTail;
  return record;
}

std::string in_the_way(OutputDirectory& directory, const std::string& name) {
  EntryFacts facts = directory.look(name);
  std::string why = facts.ours ? std::string("it is a file of yours that no run left") : facts.refusal;
  return directory.path() + "/" + name + " stands in the way: " + why;
}

std::string put_in_place_failure(const MovesTarget& target, const DirectoryResult& result) {
  return target.shown + " could not be put in place: " + result.reason;
}

// What a record's files are now.
struct RecordFiles {
  EntryFacts first;
  EntryFacts second;
  EntryFacts backup;
};

// A record matches files of its own run: each of its staged files is gone
// (moved into place) or is ours, of the size written down; its backup is
// gone or ours.
bool matches(const MovesRecord& record, const RecordFiles& files) {
  auto fits = [](const EntryFacts& facts, std::uint64_t size) {
    return !facts.exists || (facts.ours && facts.size == size);
  };
  return fits(files.first, record.first_size) && fits(files.second, record.second_size) &&
         (!files.backup.exists || files.backup.ours);
}

// Removes `name` where it is a file of ours; anything else stays.
void remove_if_ours(OutputDirectory& directory, const std::string& name) {
  if (directory.look(name).ours) directory.remove(name);
}

// Hidden files of the two targets that only a run that was killed among
// its moves could have left, with no whole record to tell of them.
void remove_strays(const MovesTarget& first, const MovesTarget& second) {
  remove_if_ours(first.directory, undo_mark(first.name));
  // A backup where the first target is missing may be all that is left of
  // it: kept, and named by the run it stands in the way of.
  if (first.directory.look(first.name).exists) remove_if_ours(first.directory, backup(first.name));
  for (const MovesTarget* target : {&first, &second}) remove_if_ours(target->directory, named(target->name));
}

std::string roll_forward(const MovesTarget& first, const MovesTarget& second, const MovesRecord& record,
                         const RecordFiles& files) {
  OutputDirectory& one = first.directory;
  // Named one after the other, so a second staged file tells that the
  // first was named too; a first one without the second was never moved.
  if (files.second.exists) {
    if (files.first.exists) {
      DirectoryResult moved = one.rename(record.first, first.name);
      if (!moved.ok() && !moved.missing()) return put_in_place_failure(first, moved);
    }
    DirectoryResult moved = second.directory.rename(record.second, second.name);
    if (!moved.ok() && !moved.missing()) return put_in_place_failure(second, moved);
  } else if (files.first.exists) {
    one.remove(record.first);
  }
  if (files.backup.exists) one.remove(backup(first.name));
  one.remove(hidden_names::record(first.name));
  return {};
}

// Undoes the moves of a record whose second move failed: the first
// target as it was, no staged file left. A new first file with nothing to
// put back is not removed: the moves are finished instead.
std::string roll_back(const MovesTarget& first, const MovesTarget& second, const MovesRecord& record,
                      const RecordFiles& files) {
  OutputDirectory& one = first.directory;
  if (files.backup.exists) {
    DirectoryResult restored = one.rename(backup(first.name), first.name);
    if (!restored.ok() && !restored.missing())
      return first.shown + " could not be put back: " + restored.reason;
  } else if (!record.backup && !files.first.exists && files.second.exists && one.look(first.name).exists) {
    return roll_forward(first, second, record, files);
  }
  if (files.first.exists) one.remove(record.first);
  if (files.second.exists) second.directory.remove(record.second);
  one.remove(hidden_names::record(first.name));
  one.remove(undo_mark(first.name));
  return {};
}

}  // namespace

std::string recover_moves(const MovesTarget& first, const MovesTarget& second) {
  OutputDirectory& one = first.directory;
  std::string text;
  DirectoryResult read = one.read_small(record(first.name), RecordLimit, text);
  // Not a record of ours, or none that can be read: left alone.
  if (!read.ok()) {
    if (read.missing()) remove_strays(first, second);
    return {};
  }
  std::optional<MovesRecord> parsed = parse_record(text, first, second);
  RecordFiles files;
  if (parsed)
    files = {one.look(parsed->first), second.directory.look(parsed->second), one.look(backup(first.name))};
  if (!parsed || !matches(*parsed, files)) {
    // Cut short (no move was made), or stale: gone, and nothing it names
    // acted on.
    one.remove(record(first.name));
    remove_if_ours(one, undo_mark(first.name));
    return {};
  }
  if (one.look(undo_mark(first.name)).ours) return roll_back(first, second, *parsed, files);
  return roll_forward(first, second, *parsed, files);
}

namespace {

// The undoing of the steps taken so far, last first.
class UndoStack {
 public:
  void push(std::function<DirectoryResult()> undo) { steps_.push_back(std::move(undo)); }
  // Runs every undoing, last first, up to one that fails, whose result is
  // returned; a name already gone counts as undone.
  DirectoryResult run() {
    while (!steps_.empty()) {
      DirectoryResult result = steps_.back()();
      steps_.pop_back();
      if (!result.ok() && !result.missing()) return result;
    }
    return {};
  }
  void clear() { steps_.clear(); }

 private:
  std::vector<std::function<DirectoryResult()>> steps_;
};

// How the first target is kept until the second move has succeeded.
enum class Keeping { Nothing, Linked, MovedAside };

constexpr int LinkAttempts = 100;

// The first target gets a second name. Another program may replace it
// between looking and linking; the link then meets a file that has just
// lost its last name, and is tried again. A file system without hard
// links moves it aside instead, once the moves are written down.
DirectoryResult keep_first_target(const MovesTarget& first, Keeping& keeping) {
  OutputDirectory& one = first.directory;
  for (int attempt = 0;; ++attempt) {
    keeping = Keeping::Nothing;
    if (!one.look(first.name).exists) return {};
    DirectoryResult linked = one.link(first.name, backup(first.name));
    if (linked.ok()) {
      keeping = Keeping::Linked;
      return {};
    }
    if (linked.fault == DirectoryFault::NoHardLinks) {
      keeping = Keeping::MovedAside;
      return {};
    }
    if (!linked.missing() || attempt + 1 == LinkAttempts) return linked;
  }
}

}  // namespace

std::string commit_moves(StagedPiece& first, StagedPiece& second, const std::function<void()>& named) {
  OutputDirectory& one = first.target.directory;
  OutputDirectory& two = second.target.directory;
  const std::string& first_name = first.target.name;
  UndoStack undo;
  // Where undoing fails, what is left tells the next run to undo again.
  auto failed = [&](std::string message) {
    DirectoryResult undone = undo.run();
    if (!undone.ok())
      message += "; " + first.target.shown + " has been replaced, its former content is kept as " +
                 one.path() + "/" + backup(first_name);
    return message;
  };

  bool replacing = one.look(first_name).exists;
  DirectoryResult written = one.write_new(record(first_name), record_text(first, second, replacing));
  if (written.fault == DirectoryFault::Taken)
    return first.target.shown + " could not be put in place: " + in_the_way(one, record(first_name));
  if (!written.ok()) return put_in_place_failure(first.target, written);
  undo.push([&] {
    // Another user's file at the mark's name was never this run's mark.
    remove_if_ours(one, undo_mark(first_name));
    return one.remove(record(first_name));
  });

  for (StagedPiece* piece : {&first, &second}) {
    if (!piece->name_it) continue;
    DirectoryResult given = piece->name_it();
    if (given.fault == DirectoryFault::Taken)
      return failed(piece->target.shown +
                    " could not be put in place: " + in_the_way(piece->target.directory, piece->hidden));
    // Its reason is the whole message.
    if (!given.ok()) return failed(given.reason);
    undo.push([piece] { return piece->target.directory.remove(piece->hidden); });
  }
  named();

  Keeping keeping = Keeping::Nothing;
  if (replacing) {
    DirectoryResult kept = keep_first_target(first.target, keeping);
    if (kept.fault == DirectoryFault::Taken)
      return failed(first.target.shown + " could not be replaced: " + in_the_way(one, backup(first_name)));
    if (!kept.ok()) return failed(first.target.shown + " could not be replaced: " + kept.reason);
  }
  if (keeping == Keeping::Linked) undo.push([&] { return one.remove(backup(first_name)); });
  if (keeping == Keeping::MovedAside) {
    DirectoryResult aside = one.rename(first_name, backup(first_name));
    if (!aside.ok()) return failed(first.target.shown + " could not be replaced: " + aside.reason);
    undo.push([&] { return one.rename(backup(first_name), first_name); });
  }

  // The two moves, one right after the other.
  DirectoryResult moved = one.rename(first.hidden, first_name);
  if (!moved.ok()) return failed(put_in_place_failure(first.target, moved));
  undo.push([&] {
    // Marked first, so that a run killed while it puts the first target
    // back is undone, not finished, by the next.
    one.write_new(undo_mark(first_name), {});
    if (keeping == Keeping::Linked) return one.rename(backup(first_name), first_name);
    return one.rename(first_name, first.hidden);
  });
  moved = two.rename(second.hidden, second.target.name);
  if (!moved.ok()) return failed(put_in_place_failure(second.target, moved));
  undo.clear();

  if (keeping != Keeping::Nothing) one.remove(backup(first_name));
  one.remove(record(first_name));
  return {};
}
