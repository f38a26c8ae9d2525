// Opening the input and telling its kind; the END look-ahead of both readers.
#pragma once

// Opens State.InPath, decides from its last lines whether it is a point file
// or a line file (State.File_ID 'P' or 'L'), says so on the status line and
// leaves the input at its start. Every other outcome ends the run.
void Open_In_File();

// At the places where an END marker may stand: moves over the white space
// ahead (blanks, blank lines) and tells whether the next three characters
// spell END, in any case. State.PointerPosition is then where the marker or
// the next entry begins. On END the rest of its line is passed over;
// otherwise nothing more has been read, so reading goes on from there.
bool Look_For_End();
