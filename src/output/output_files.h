// Creating the two output files and writing the vector file's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/binary_vector_file.h"

// Before the input is read: finishes or undoes what a run killed while it
// staged or moved outputs of the same names left there.
void Recover_Out_Files();
void Open_Out_File();
// The binary vector file's writer, while the outputs are the binary pair
// (State.Options.format): null otherwise.
BinaryVectorFile* binary_vector_writer();
// The same, for a caller that writes the binary pair only.
BinaryVectorFile& binary_vector_file();
// The outputs of a run that writes nothing (--dry-run): staged and checked
// as for a conversion, every record made and dropped, never put in place.
void Open_Discarding_Out_Files();
// The line record of line `FeatureId` from its vertex lines as the reader
// put them together.
void Line_Text_Rite(std::int32_t FeatureId, std::size_t VertexCount, std::string_view vertex_lines);
// Whole records as the reader put them together.
void Records_Rite(std::string_view records);
// The end of the vector file: the terminator record of the text format, or
// the binary format's last record and feature count.
void Terminator_Rite();
void Close_Out_Files();
