// The one record through which the phases of a conversion cooperate: the
// paths and names of the three files, their streams, the kind of the input,
// the record being converted, the coordinate tables and the running bounds.
// There is exactly one, `State`; every phase uses its fields directly.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "input/input_file.h"
#include "output/output_file.h"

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
  std::unique_ptr<OutputFile> VecOutput;
  std::unique_ptr<OutputFile> DvcOutput;

  // 'P' point file, 'L' line file, once the input has been recognised.
  char File_ID = 0;
  // ID of the record being converted.
  std::int32_t Feature_ID = 0;
  // Input position saved by the END look-ahead.
  std::int64_t PointerPosition = 0;

  // Point n (counted from 1) lies in slot n; slot 0 stays 0. A point file
  // keeps every point, since its bounds are folded after the last one; a
  // deque grows in small blocks, so the table costs 16 bytes a point.
  std::deque<double> PointX{0.0};
  std::deque<double> PointY{0.0};
  // Vertices of the current line record only, slot n holding vertex n.
  std::vector<double> LineX{0.0};
  std::vector<double> LineY{0.0};

  // Running bounds of every converted coordinate. The starting values are
  // finite and exact in binary; MaxX really does start at -9.22E+20.
  double MinX = 9.22E+18;
  double MinY = 9.22E+18;
  double MaxX = -9.22E+20;
  double MaxY = -9.22E+18;
};

// The program-wide instance.
extern ConversionState State;
