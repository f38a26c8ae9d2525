/*
 * Gives these output functions empty bodies, so that calls to them link and leave State and files
 * untouched.
 */
#include "output/bounds.h"
#include "output/documentation_file.h"
#include "output/output_file.h"
#include "output/output_files.h"

void remove_temporary_files_from_signal() noexcept {}
void Open_Out_File() {}
void Point_Rite(std::size_t) {}
void Line_Rite(std::size_t) {}
void Terminator_Rite() {}
void Close_Out_Files() {}
void Min_Max(std::size_t) {}
void Make_DVC() {}
