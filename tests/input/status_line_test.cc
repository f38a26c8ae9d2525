// What the status line shows once a file is read: the counts of its entries
// in their texts, the reading text from column 25, the writing text from
// column 45. (The kind, shown before for two seconds, is seen at a
// terminal: tests/control/terminal_test.cc.)
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "in_process.h"
#include "input/input_opening.h"
#include "input/line_reader.h"
#include "input/point_reader.h"
#include "output/output_files.h"
#include "state/conversion_state.h"

namespace {

using StatusLine = InProcess;

struct StatusCase {
  const char* name;
  std::string ung;
  char kind;
  bool polygons;
  const char* counts;  // from column 25
};

TEST_F(StatusLine, ShowsTheCountsOfTheEntriesInTheirTexts) {
  const StatusCase cases[] = {
      {"points", "1 2 3\nEND\n", 'P', false, "Reading Point 1:    Writing Point 1:"},
      {"lines", "7\n1 2\n3 4\nEND\n8\n1 2\n3 4\nEND\nEND\n", 'L', false,
       "Reading Line 2:     Writing Line 2: "},
      {"polygons", "7 1 1\n0 0\n2 0\n2 2\n0 0\nEND\n8\n0 0\n2 0\n2 2\n0 0\nEND\nEND\n", 'L', true,
       "Reading Polygon 2:  Writing Polygon 2:"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    State.InPath = dir_.write("IN.UNG", c.ung).string();
    State.VecOutPath = (dir_.path() / "OUT.VEC").string();
    State.DvcOutPath = (dir_.path() / "OUT.DVC").string();
    Open_In_File();
    EXPECT_EQ(State.File_ID, c.kind);
    EXPECT_EQ(State.Polygons, c.polygons);
    Open_Out_File();
    if (State.File_ID == 'P')
      Point_Read();
    else
      Line_Read();
    std::string row = console::screen().row_text(1);
    EXPECT_EQ(row.substr(0, 24), std::string(24, ' '));
    EXPECT_EQ(row.substr(24), c.counts + std::string(80 - 24 - std::string(c.counts).size(), ' '));
    TearDown();
  }
}

}  // namespace
