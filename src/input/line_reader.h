// The line file reader: line entries up to the final END, each written to the
// vector file and folded into the bounds before the next is read.
#pragma once

void Line_Read();
