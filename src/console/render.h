// The renderer: the bytes that turn a terminal showing one screen model into
// one showing another. It sends only what differs, so an unchanged frame
// costs nothing; the console writes the result in one go.
#pragma once

#include <string>

#include "console/screen.h"

namespace console {

// Bytes that take the terminal from `last` (as drawn) to `next`: the changed
// cells, a colour code only where the colour changes, a cursor move only
// where the next changed cell is not where the cursor stands, the bells
// `next` has pending, and the cursor at `next`'s cursor. The terminal's
// colours are its defaults before and after. Empty when nothing changed.
// Without `colours` every cell is drawn in the terminal's own colours and a
// cell whose character stays is left alone.
std::string render(const Screen& last, const Screen& next, bool colours = true);

// The DOS colour number as an SGR parameter; TerminalDefault gives 39 / 49.
int sgr_foreground(int color);
int sgr_background(int color);

}  // namespace console
