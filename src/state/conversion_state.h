// The one record through which the phases of a conversion cooperate: the
// paths and names of the three files, their streams, the kind of the input,
// the record being converted, the coordinate tables and the running bounds.
// There is exactly one, `State`; every phase uses its fields directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/input_file.h"
#include "host/staged_output.h"
#include "numbers/numbers.h"
#include "numbers/record_text.h"

// A table of doubles that grows a block of fixed size at a time and never
// moves what it holds: it costs at most one block beyond its slots (with its
// twin of the other table in the same huge page, two), where a vector that
// doubles could cost twice its slots.
class PointTable {
 public:
  static constexpr std::size_t BlockSlots = 131072;  // 1 MiB a block

  explicit PointTable(std::size_t count = 0) { resize(count); }

  std::size_t size() const { return size_; }
  double& operator[](std::size_t slot) { return blocks_[slot / BlockSlots][slot % BlockSlots]; }
  const double& operator[](std::size_t slot) const { return blocks_[slot / BlockSlots][slot % BlockSlots]; }

  void push_back(double value) {
    if (size_ == blocks_.size() * BlockSlots) add_block();
    blocks_.back()[size_ % BlockSlots] = value;
    ++size_;
  }
  // For a run of values added one after another: the slots from size() on,
  // adjacent in one block, `count` cut to how many that block has left;
  // added() then takes the first `used` of them into the table.
  double* room(std::size_t& count) {
    if (size_ == blocks_.size() * BlockSlots) add_block();
    std::size_t left = blocks_.size() * BlockSlots - size_;
    if (count > left) count = left;
    return &blocks_.back()[size_ % BlockSlots];
  }
  void added(std::size_t used) { size_ += used; }
  // New slots hold 0; the blocks no longer needed are given back.
  void resize(std::size_t count) {
    while (blocks_.size() * BlockSlots < count) add_block();
    for (std::size_t slot = size_; slot < count; ++slot) (*this)[slot] = 0.0;
    blocks_.resize((count + BlockSlots - 1) / BlockSlots);
    size_ = count;
  }

 private:
  // Blocks come in pairs out of one huge page of 2 MiB where the system
  // has them, the next block of PointX and of PointY sharing one, with
  // their pages present: a fault for each 4 KiB page as the tables fill
  // would cost more than the conversion of their points.
  struct Unmap {
    void operator()(double* block) const;
  };
  using Block = std::unique_ptr<double[], Unmap>;
  static Block new_block(std::size_t index);
  void add_block() { blocks_.push_back(new_block(blocks_.size())); }

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

struct ConversionState {
  // Paths and names. Names stay empty in command-line mode.
  std::string InPath;
  std::string VecOutPath;
  std::string DvcOutPath;
  std::string InName;
  std::string VecOutName;
  std::string DvcOutName;
  // Index at which the four-character extension of a name begins.
  std::ptrdiff_t Size = 0;
  // Answer to the Y/N confirmation of the proposed output path, upper-cased.
  char OutFilenameOK = 0;

  // Streams: each opened once and closed once.
  std::unique_ptr<InputFile> Input;
  std::unique_ptr<StagedOutput> VecOutput;
  std::unique_ptr<StagedOutput> DvcOutput;

  // 'P' point file, 'L' line file, once the input has been recognised.
  char File_ID = 0;
  // How the entries are read, decided from the first ones: a line file
  // whose entries are polygons (closed rings, an ID line that may carry a
  // label point), and entries with a Z after X and Y, which goes no further.
  bool Polygons = false;
  bool ThreeD = false;
  // ID of the record being converted.
  std::int32_t Feature_ID = 0;
  // Input position saved by the END look-ahead.
  std::int64_t PointerPosition = 0;

  // Point n (counted from 1) lies in slot n; slot 0 stays 0. A point file
  // keeps every point, since its bounds are folded after the last one; the
  // tables grow by blocks, so they cost 16 bytes a point.
  PointTable PointX = PointTable(1);
  PointTable PointY = PointTable(1);
  // Vertices of the current line record only, slot n holding vertex n.
  std::vector<double> LineX{0.0};
  std::vector<double> LineY{0.0};

  // The coordinates as the readers found them written, so that the writer
  // can copy their digits instead of formatting the values: the texts of
  // the point in slot PointTextSlot (0: no texts; the writer takes them
  // once, so they never stand for other values), and the coordinate lines
  // of the first LineTextVertices vertices of the current line, " X Y\r\n"
  // each, as the line record writes them.
  CoordinateText PointXText;
  CoordinateText PointYText;
  std::size_t PointTextSlot = 0;
  RecordText LineText;
  std::size_t LineTextVertices = 0;

  // Running bounds of every converted coordinate. The starting values are
  // finite and exact in binary; MaxX really does start at -9.22E+20.
  double MinX = 9.22E+18;
  double MinY = 9.22E+18;
  double MaxX = -9.22E+20;
  double MaxY = -9.22E+18;
};

// The program-wide instance.
extern ConversionState State;
