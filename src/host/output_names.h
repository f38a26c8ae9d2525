// The names of the pair of files a conversion writes, made from a name the
// user gave (an output argument, a name typed in the dialogue, the input's
// own name) by replacing its extension.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct OutputNames {
  std::string first;
  std::string second;
  // Where the replaced extension began: the length of the part kept.
  std::size_t kept = 0;
  // Why the name cannot be given the extensions (then `first` and `second`
  // are empty), in words that follow the quoted name.
  std::string refusal;
};

// The extension of the name's last part, from its last full stop on, is
// replaced by `first_extension` and `second_extension` (".VEC", ".DVC"): a
// three-character one just as the last four characters were, a shorter or
// longer one as a whole; a last part without a full stop gets them
// appended. Refused: a name ending in a path separator, and one whose last
// part has nothing before its extension (".ung", "..").
OutputNames output_names(std::string_view name, std::string_view first_extension,
                         std::string_view second_extension);

// `name` with the extension of its last part made part of its stem, the full
// stop become an underscore ("cov/NAME.lin" gives "cov/NAME_lin"), so that
// output names made from it keep it; a name without one, unchanged.
std::string extension_in_stem(std::string_view name);

// The last part of a path: what follows its last separator.
std::string_view last_part(std::string_view path);

// Whether an output argument stands for a directory to write into: it ends
// in a separator, or names an existing directory (found as the host finds
// DOS names).
bool names_directory(std::string_view path);

// Whether `path` names a directory that exists (found as the host finds DOS
// names), with or without a separator at its end.
bool names_existing_directory(std::string_view path);

// Why no output can be made in `directory` (a DOS name): `missing` with the
// reason when it is not found (or not found alone, its name matching
// several), or not `missing` when it is something other than a directory.
// An empty reason: the outputs can go there.
struct DirectoryProblem {
  bool missing = false;
  std::string reason;
};
DirectoryProblem output_directory_problem(std::string_view directory);

// Whether an output argument names an existing file that is neither a
// regular file nor a directory (/dev/null, a FIFO): its name would only
// lead to files beside it, such as /dev/null.VEC.
bool names_special_file(std::string_view path);
