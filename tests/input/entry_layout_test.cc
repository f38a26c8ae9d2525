// The layout an input's start tells, as a table of inputs and layouts: 3D
// by the first hundred lines, polygons by the first entry, the line file
// that lost its final END, what the command line gives over them, and the
// look through the whole input where the look-ahead ends too soon.
#include "input/entry_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

GivenLayout tail(char kind) {
  GivenLayout given;
  given.tail_lines = kind == 'L';
  return given;
}

GivenLayout named(InputKind kind) {
  GivenLayout given;
  given.kind = kind;
  return given;
}

// A decision in words: "points", "lines 3D", "polygons", "lost END at 7",
// "ask first entry 3D".
std::string words(const LayoutDecision& decision) {
  if (decision.lost_final_end) return "lost END at " + std::to_string(decision.lost_final_end->last_line);
  if (decision.ask == EntryQuestion::FirstEntryIsPolygon)
    return decision.ask_three_d ? "ask first entry 3D" : "ask first entry";
  if (decision.ask == EntryQuestion::EntriesAreLines) return "ask entries";
  const entries::Layout& layout = decision.layout;
  std::string text = !layout.lines ? "points" : layout.polygons ? "polygons" : "lines";
  return layout.three_d ? text + " 3D" : text;
}

std::string whole(const std::string& text, const GivenLayout& given) {
  return words(decide_layout(text, true, given));
}

// The 3D layout holds where every entry line of the first ones keeps to it:
// four numbers a point line; the ID alone, then three numbers a vertex line.
TEST(EntryLayout, TheFirstEntriesTellA3DLayout) {
  struct Case {
    std::string text;
    bool point_3d;
    bool line_3d;
    bool polygon_3d;  // an ID line may hold a label point too
  };
  std::string hundred_3d_points, hundred_3d_vertices = "1\n";
  for (int i = 1; i <= LayoutLines; ++i) hundred_3d_points += std::to_string(i) + " 2 3 4\n";
  for (int i = 2; i <= LayoutLines; ++i) hundred_3d_vertices += std::to_string(i) + " 2 3\n";
  for (const Case& c : {
           Case{"1,2,49,10\n2,3,50,11\nEND\n", true, false, false},
           Case{"1 2 49 10", true, false, false},
           Case{"1 2 3\nEND\n", false, false, false},
           Case{"1 2 3 4 5\n", false, false, false},
           Case{"1 2 3 END\n", false, false, false},
           Case{"1\n2,49,10\n3,50,11\nEND\nEND\n", false, true, true},
           Case{"1\r\n\r\n  \n2 49 10\n", false, true, true},
           Case{"1\n2 49\n3 50\n", false, false, false},
           Case{"1 2 49\n3 4 5\n", false, false, true},
           Case{"1\nEND\n2 3 4\n", false, false, false},
           Case{"1\n2 3 4 5\n", false, false, false},
           Case{"1\n", false, false, false},
           Case{"END\n", false, false, false},
           // Entries that only begin like 3D ones.
           Case{"1 5 5 2\r\n6 6\r\nEND\r\n", false, false, false},
           Case{"1\r\n5 5 6\r\n6\r\n7 7\r\nEND\r\nEND\r\n", false, false, false},
           // Later entries count as well as the first.
           Case{"1 2 3 4\n2 3 4 5\n3 4 5\nEND\n", false, false, false},
           Case{"1\n1 2 3\n2 3 4\nEND\n2\n1 2\n3 4\nEND\nEND\n", false, false, false},
           Case{"1\n1 2 3\n2 3 4\nEND\n2 8 9\n1 2 3\nEND\nEND\n", false, false, true},
           // Nothing behind the first END of a point list, or the final END,
           // counts, nor anything behind the first hundred lines.
           Case{"1 2 3 4\nEND\n5 6\n", true, false, false},
           Case{"1\n1 2 3\n2 3 4\nEND\nEND\n5 6\n", false, true, true},
           Case{hundred_3d_points + "101 2 3\nEND\n", true, false, false},
           Case{hundred_3d_vertices + "101 2\nEND\nEND\n", false, true, true},
           Case{hundred_3d_points.substr(0, hundred_3d_points.size() - 4) + "\n", false, false, false},
       }) {
    auto three_d = [&](InputKind kind) { return decide_layout(c.text, true, named(kind)).layout.three_d; };
    EXPECT_EQ(three_d(InputKind::Points), c.point_3d) << c.text.substr(0, 60);
    EXPECT_EQ(three_d(InputKind::Lines), c.line_3d) << c.text.substr(0, 60);
    EXPECT_EQ(three_d(InputKind::Polygons), c.polygon_3d) << c.text.substr(0, 60);
  }
  // A line the look-ahead cuts counts only once the input ends with it.
  EXPECT_EQ(words(decide_layout("1 2 3 4\n2 3 4", false, named(InputKind::Points))), "points 3D");
  EXPECT_EQ(words(decide_layout("1 2 3 4\n2 3 4", true, named(InputKind::Points))), "points");
  EXPECT_EQ(words(decide_layout("1 2 3 4", false, named(InputKind::Points))), "points");
  // The dimensions given stand over what the lines tell.
  GivenLayout two_d = named(InputKind::Points);
  two_d.three_d = false;
  EXPECT_EQ(whole("1,2,49,10\nEND\n", two_d), "points");
}

// A line file is a polygon file when an ID line of three numbers is
// followed by a closed ring of at least four vertices, or by a ring that
// does not close written as the export writes one.
TEST(EntryLayout, TheFirstEntryTellsPolygons) {
  struct Case {
    const char* text;
    const char* layout;
  };
  for (const Case& c : {
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", "polygons"},
           Case{"\r\n1 2.5 49.5\r\n2 49 2 50\r\n3 50\r\n2.0 4.9e1\r\nend\r\nEND\r\n", "polygons"},
           Case{"1 2.5 49.5\n2 49 7\n2 50 7\n3 50 7\n2 49 7\nEND\nEND\n", "polygons 3D"},
           Case{"1 2.5 49.5\n2 49\n2 50\n2 49\nEND\nEND\n", "lines"},
           // Rings that do not close, one vertex a line: polygons, unless the
           // point on the ID line closes them as a line.
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 49.000001\nEND\nEND\n", "polygons"},
           Case{"1,12.5,-18.6\n34.5,-14.3\n12.8,-19.6\n12.43,-19.88\nEND\nEND\n", "polygons"},
           Case{"1 2.5 49.5\n2 49 7\n2 50 7\n3 50 7\nEND\nEND\n", "polygons 3D"},
           Case{"1 2.5 49.5\n2 49\n2 50\nEND\nEND\n", "lines"},
           Case{"1 2.5 49.5\n2 49\n2 50 3 50\nEND\nEND\n", "lines"},
           Case{"1 2.5 49.5\n2 49\n2\n50\n3 50\nEND\nEND\n", "lines"},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50 END\nEND\n", "lines"},
           Case{"7 10 20\n10.5 21.25\n12.125 -4\nEND\nEND\n", "lines"},
           Case{"7 0 0\n1 0\n1 1\n0 1\n0 0\nEND\nEND\n", "lines"},
           // No ID line of three numbers, or a ring that is malformed.
           Case{"1\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", "lines"},
           Case{"1 2.5 49.5 1\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", "lines"},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 x\nEND\nEND\n", "lines"},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2 49\n", "lines"},
           Case{"1 2.5 49.5\n2 49\n2 50\n3 50\n2\nEND\nEND\n", "lines"},
       }) {
    EXPECT_EQ(whole(c.text, tail('L')), c.layout) << c.text;
  }
  // The kind named stands over what the first entry tells.
  EXPECT_EQ(whole("1 2.5 49.5\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", named(InputKind::Lines)), "lines");
  EXPECT_EQ(whole("1\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n", named(InputKind::Polygons)), "polygons");
}

// A file whose tail says points but whose entries are laid out as lines all
// through is a line file that lost its final END, refused at its last line.
TEST(EntryLayout, APointFileLaidOutAsLinesLostItsFinalEnd) {
  struct Case {
    const char* text;
    const char* layout;
  };
  for (const Case& c : {
           Case{"7\n1 2\n3 4\n5 6\n7 8\nEND\n", "lost END at 7"},
           Case{"1 2.5 2.5\n0 0\n5 0\n5 5\n0 0\nEND\n\n", "lost END at 8"},
           Case{"7\r\n10.5 20.25\r\n11.5 21.75\r\nEND\r\n8\r\n1.5 2.5\r\n3.5 4.5\r\nend of roads\r\n",
                "lost END at 9"},
           // Not so all through: read as points, whatever they then give.
           Case{"1 2 3\n2 5\nEND\n", "points"},
           Case{"7\n1 2\n3 4\nEND\n8\n5 6\n", "points"},
           Case{"7\n1 2\n3 4 5\nEND\n", "points"},
           Case{"7\n1 2\n3 4\nEND\n8 9\n1 2\n3 4\nEND\n", "points"},
           Case{"7\n1 2\n3 x\nEND\n", "points"},
           Case{"1 2 3\n4 5 6\nEND\n", "points"},
       }) {
    EXPECT_EQ(whole(c.text, tail('P')), c.layout) << c.text;
  }
  EXPECT_EQ(whole("7\n1 2\n3 4\n5 6\n7 8\nEND\n", named(InputKind::Points)), "points");
}

// Where the look-ahead ends before the first entry does (or, for a point
// file laid out as lines, before the input), the layout waits for the
// answer from the whole input, which the same check gives read piece by
// piece, cut after any line end or blank.
TEST(EntryLayout, WhatTheLookAheadCannotTellIsAskedOfTheWholeInput) {
  const std::string polygon = "1 2.5 49.5\n2 49\n2 50\n3 50\n2 49\nEND\nEND\n";
  const std::string lines = "7\n1 2\n3 4\nEND\n8\n5 6\n7 8\nEND\n";
  EXPECT_EQ(words(decide_layout(polygon.substr(0, 20), false, tail('L'))), "ask first entry");
  EXPECT_EQ(words(decide_layout("1 2 3\n4 5 6\n7 8 9\n1 2", false, tail('L'))), "ask first entry 3D");
  EXPECT_EQ(words(decide_layout(lines.substr(0, 20), false, tail('P'))), "ask entries");
  // A check settled within the look-ahead asks nothing.
  EXPECT_EQ(words(decide_layout("1 2.5 49.5\nx 49\n2 50\n3 50\n2", false, tail('L'))), "lines");

  GivenLayout found = tail('L');
  found.found = EntryFinding{true, 1};
  EXPECT_EQ(words(decide_layout(polygon.substr(0, 20), false, found)), "polygons");
  found = tail('P');
  found.found = EntryFinding{true, 9};
  EXPECT_EQ(words(decide_layout(lines.substr(0, 20), false, found)), "lost END at 9");

  struct Case {
    EntryQuestion question;
    std::string text;
  };
  for (const Case& c : {Case{EntryQuestion::FirstEntryIsPolygon, polygon},
                        Case{EntryQuestion::FirstEntryIsPolygon, "1 2 3\n2 49\n2\n50\n3 50\n2 49\nEND\n"},
                        Case{EntryQuestion::EntriesAreLines, lines},
                        Case{EntryQuestion::EntriesAreLines, lines + "9\n1 2\n"}}) {
    EntryCheck at_once(c.question, false);
    at_once.read(c.text, true);
    ASSERT_TRUE(at_once.settled());
    for (std::size_t cut = 0; cut < c.text.size(); ++cut) {
      if (c.text[cut] != '\n' && c.text[cut] != ' ') continue;
      EntryCheck in_pieces(c.question, false);
      in_pieces.read(std::string_view(c.text).substr(0, cut + 1), false);
      in_pieces.read(std::string_view(c.text).substr(cut + 1), true);
      EXPECT_EQ(in_pieces.finding().holds, at_once.finding().holds) << c.text << cut;
      EXPECT_EQ(in_pieces.finding().last_line, at_once.finding().last_line) << c.text << cut;
    }
  }
}

}  // namespace
