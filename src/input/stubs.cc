/*
 * Gives three input functions empty bodies, so calling them does nothing.
 */
#include "input/input_opening.h"
#include "input/line_reader.h"
#include "input/point_reader.h"

void Open_In_File() {}
void Point_Read() {}
void Line_Read() {}
