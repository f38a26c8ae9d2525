// Opening the input and telling its kind; the END look-ahead of both readers.
#pragma once

#include "state/conversion_state.h"

// Opens State.InPath, decides from its last lines whether it is a point file
// or a line file (State.File_ID 'P' or 'L'), and from its first entries
// whether a line file holds polygons and whether the entries are 3D
// (State.Polygons, State.ThreeD); says so on the status line and leaves the
// input at its start. Every other outcome ends the run.
void Open_In_File();

// At the places where an END marker may stand: moves over the white space
// ahead (blanks, blank lines) and tells whether the next three characters
// spell END, in any case. State.PointerPosition is then where the marker or
// the next entry begins. On END the rest of its line is passed over;
// otherwise nothing more has been read, so reading goes on from there.
// Inline: it stands before every vertex and point, and nearly always finds
// a number there.
bool Look_For_End();
// Look_For_End() once the separators are passed and the next character might
// begin an END marker.
bool look_at_marker(InputFile& input);

inline bool Look_For_End() {
  InputFile& input = *State.Input;
  input.skip_separators();
  State.PointerPosition = input.position();
  const char* next = input.buffered(1);
  if (next != nullptr && (*next | 0x20) != 'e') return false;
  return look_at_marker(input);
}
