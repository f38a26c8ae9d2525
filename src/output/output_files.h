// Creating the two output files and writing the vector file's records.
#pragma once

#include <cstddef>

void Open_Out_File();
void Point_Rite(std::size_t PointCount);
void Line_Rite(std::size_t VertexCount);
void Terminator_Rite();
void Close_Out_Files();
