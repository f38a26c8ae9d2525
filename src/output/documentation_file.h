// The documentation file: the span and unit asked of the operator, then the
// ten labelled lines naming the source, the object type and the bounds, or
// for the binary vector file the fourteen "key : value" lines GDAL reads.
#pragma once

#include <string>

#include "output/binary_records.h"

// Asks for the span and the unit and writes the documentation to DvcOutput.
// Those given on the command line (GivenSpan, GivenUnit) are not asked.
void Make_DVC();

// A number as printf's "%E" writes it, the form of the span and the bounds.
std::string scientific(double value);

// What the binary vector file's documentation says.
struct BinaryDocumentation {
  std::string_view input_path;  // named by the title
  const char* object_type;      // point, line or polygon
  std::string_view ref_system;
  const char* ref_units;  // the unit of the span
  double unit_distance;   // the span
  binary_record::RecordBox bounds;
};
// Its lines, each "key : value" with the key left-aligned in 12 characters,
// CR LF ends; the numbers in the shortest form that reads back as the same
// double.
std::string binary_documentation(const BinaryDocumentation& documentation);

// A double in the shortest form that reads back as the same double.
std::string shortest(double value);
