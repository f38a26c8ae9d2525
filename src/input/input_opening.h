// Opening the input and telling its kind.
#pragma once

#include "state/conversion_state.h"

// Opens State.InPath, decides from its last lines whether it is a point file
// or a line file (State.File_ID 'P' or 'L'), and from its first entries
// whether a line file holds polygons and whether the entries are 3D
// (State.Polygons, State.ThreeD); says so on the status line and leaves the
// input at its start. Every other outcome ends the run.
void Open_In_File();
