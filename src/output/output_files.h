// Creating the two output files and writing the vector file's records.
#pragma once

#include <cstddef>

// Before the input is read: finishes or undoes what a run killed while it
// staged or moved outputs of the same names left there.
void Recover_Out_Files();
void Open_Out_File();
// The point record of the point in slot PointCount of the point table.
void Point_Rite(std::size_t PointCount);
// The line record of the current line: its text as the reader put it
// together, or else the vertices in slots 1 to VertexCount of the table.
void Line_Rite(std::size_t VertexCount);
void Terminator_Rite();
void Close_Out_Files();
