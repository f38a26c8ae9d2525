// The names of the output pair made from a given name: the extension of its
// last part replaced, whatever its length, or appended where it has none.
#include "host/output_names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* name;
  const char* first;  // empty: refused
  const char* second;
  // Length of the part of the given name that stands before the new extension: 9 for
  // "out/roads.ung", the directory counted.
  std::size_t kept;
};

TEST(OutputNames, ExtensionOfTheLastPartIsReplaced) {
  // Only the last dot of the last part starts an extension, so "a.b.c" keeps "a.b" and
  // "my.dir/roads" keeps all its 12 characters. Both slashes end a directory.
  const NameCase cases[] = {
      {"roads.ung", "roads.VEC", "roads.DVC", 5},
      {"ROADS.TXT", "ROADS.VEC", "ROADS.DVC", 5},
      {"out/roads.ung", "out/roads.VEC", "out/roads.DVC", 9},
      {"abcd", "abcd.VEC", "abcd.DVC", 4},
      {"roads", "roads.VEC", "roads.DVC", 5},
      {"dir/abcd", "dir/abcd.VEC", "dir/abcd.DVC", 8},
      {"a.b.c", "a.b.VEC", "a.b.DVC", 3},
      {"roads.ungen", "roads.VEC", "roads.DVC", 5},
      {"r.u", "r.VEC", "r.DVC", 1},
      {"x", "x.VEC", "x.DVC", 1},
      {"a.", "a.VEC", "a.DVC", 1},
      {"my.dir/roads", "my.dir/roads.VEC", "my.dir/roads.DVC", 12},
      {"C:\\DATA\\ROADS.UNG", "C:\\DATA\\ROADS.VEC", "C:\\DATA\\ROADS.DVC", 13},
      {"/dev/null", "/dev/null.VEC", "/dev/null.DVC", 9},
      {"dir/.x.ung", "dir/.x.VEC", "dir/.x.DVC", 6},
      {".ung", "", "", 0},
      {"out/.ung", "", "", 0},
      {"..", "", "", 0},
      {"out/", "", "", 0},
      {"out\\", "", "", 0},
      {"", "", "", 0},
  };
  for (const NameCase& c : cases) {
    OutputNames names = output_names(c.name, ".VEC", ".DVC");
    EXPECT_EQ(names.first, c.first) << c.name;
    EXPECT_EQ(names.second, c.second) << c.name;
    // Holds both ways: a refused name must give a reason, and an accepted one must give none.
    EXPECT_EQ(names.refusal.empty(), *c.first != '\0') << c.name << ": " << names.refusal;
    // The 0 in the refused rows is a filler and is not compared.
    if (*c.first != '\0') {
      EXPECT_EQ(names.kept, c.kept) << c.name;
    }
  }
}

TEST(OutputNames, ExtensionsAreTheCallersAndRefusalsNameThem) {
  OutputNames names = output_names("Roads.ung", ".vct", ".vdc");
  EXPECT_EQ(names.first, "Roads.vct");
  EXPECT_EQ(names.second, "Roads.vdc");
  // The reason quotes the caller's extensions, first then second, so other ones must change the
  // text.
  EXPECT_EQ(output_names(".ung", ".vct", ".vdc").refusal,
            "has nothing before its extension to name the .vct and .vdc files");
  EXPECT_EQ(output_names("out/", ".VEC", ".DVC").refusal, "ends in a path separator");
}

// Inputs of one stem keep their extensions apart in the outputs' names.
TEST(OutputNames, ExtensionKeptInTheStem) {
  // The dot turns into an underscore only with something on both sides of it in the last part:
  // "a." and ".ung" come back unchanged, without a refusal.
  const std::pair<const char*, const char*> cases[] = {
      {"cov/NAME.lin", "cov/NAME_lin"},
      {"NAME.lab", "NAME_lab"},
      {"a.b.c", "a.b_c"},
      {"my.dir/roads", "my.dir/roads"},
      {"roads", "roads"},
      {"dir/.x.ung", "dir/.x_ung"},
      {".ung", ".ung"},
      {"a.", "a."},
      {"..", ".."},
      {"C:\\DATA\\R.UNG", "C:\\DATA\\R_UNG"},
      {"out/", "out/"},
      {"", ""},
  };
  for (const auto& [name, kept] : cases) EXPECT_EQ(extension_in_stem(name), kept) << name;
  // With its dot gone the name has no extension left to replace, so ".VEC" is appended; NAME.lin
  // and NAME.lab would otherwise both become NAME.VEC.
  EXPECT_EQ(output_names(extension_in_stem("cov/NAME.lin"), ".VEC", ".DVC").first, "cov/NAME_lin.VEC");
}

}  // namespace
