// The one record through which the phases of a conversion cooperate: the
// paths and names of the three files, their streams, the kind of the input,
// the record being converted and the running bounds.
// There is exactly one, `State`; every phase uses its fields directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host_files.h"
#include "host/input_file.h"
#include "host/staged_output.h"
#include "numbers/numbers.h"

// The two outputs: IDRISI for DOS's text pair, or the binary pair that
// current IDRISI versions and GDAL-based tools read.
enum class OutputFormat { Text, Binary };

// The extensions a format's two outputs take.
struct OutputExtensions {
  const char* vector;
  const char* documentation;
};
inline OutputExtensions extensions_of(OutputFormat format) {
  if (format == OutputFormat::Binary) return {".vct", ".vdc"};
  return {".VEC", ".DVC"};
}

// The kinds of input, when the command line names one.
enum class InputKind { Points, Lines, Polygons };

// What the command line sets for every file of a run, over the program's
// defaults, its questions and what the input's lines tell.
struct ConversionOptions {
  // --span and --unit: the answers to the span and unit questions (the unit
  // as the documentation file writes it); none: asked at the end of the run.
  std::optional<double> span;
  const char* unit = nullptr;
  // --kind and --dimensions: what the input is, over what its lines tell.
  std::optional<InputKind> kind;
  std::optional<bool> three_d;
  // --threads: the threads that read the entries; 0 for one a CPU this
  // process may run on.
  unsigned threads = 0;
  // --format and --ref-system: the outputs' format, and the binary pair's
  // reference system (none: "plane").
  OutputFormat format = OutputFormat::Text;
  std::optional<std::string> ref_system;
};

struct ConversionState {
  // Paths and names. Names stay empty in command-line mode.
  std::string InPath;
  std::string VecOutPath;
  std::string DvcOutPath;
  std::string InName;
  std::string VecOutName;
  std::string DvcOutName;
  // Index at which the replaced extension of the output name begins.
  std::ptrdiff_t Size = 0;
  // Answer to the Y/N confirmation of the proposed output path, upper-cased.
  char OutFilenameOK = 0;
  // The command line's options, the same for every file of the run; the
  // dialogue may switch the format.
  ConversionOptions Options;
  // The input is read from this open descriptor (standard input, named
  // "-"), not opened by InPath; -1 otherwise.
  int InputDescriptor = -1;
  // The input gave its data once (a pipe): `Input` reads a copy of it.
  bool InputCopied = false;

  // The outputs' host paths, each found once a run (by output_host_path()):
  // finding one looks several spellings of its name up in its directory.
  std::vector<std::pair<std::string, HostPath>> OutputHostPaths;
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
  // ID of the record being converted, as the readers last read it; the
  // writers are handed it with the record.
  std::int32_t Feature_ID = 0;

  // What the reader converted, for the summary of the run: points, lines
  // or polygons, and the vertices written for them (one a point).
  std::uint64_t FeatureCount = 0;
  std::uint64_t VertexCount = 0;

  // Running bounds of every converted coordinate: the first coordinate
  // folded starts them (BoundsStarted). A file of none keeps the starting
  // values, which are finite and exact in binary; MaxX really does start at
  // -9.22E+20.
  bool BoundsStarted = false;
  double MinX = 9.22E+18;
  double MinY = 9.22E+18;
  double MaxX = -9.22E+20;
  double MaxY = -9.22E+18;
};

// The program-wide instance.
extern ConversionState State;

// The host path of the output named `dos_path` (VecOutPath or DvcOutPath),
// as host_path_for_output() finds it, found once a run: the recovery of a
// killed run's outputs, the input's copy, the staging and the spill file
// all name the same file.
HostPath output_host_path(const std::string& dos_path);
