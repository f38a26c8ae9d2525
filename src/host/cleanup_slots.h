// The hidden files a run holds while it lives (staged files with names,
// the locks of names), written down in static storage so that an interrupt
// can remove them from its handler with unlinkat() alone.
#pragma once

#include <string>

// Writes down `name` in `directory`: a slot's number, or -1 when none is
// free or the name is too long. Call with the interrupts held.
int claim_cleanup_slot(int directory, const std::string& name);
// The file has been moved into place, or removed: nothing to remove.
void release_cleanup_slot(int slot);

// From a signal handler: removes every file written down, with
// async-signal-safe calls only.
void remove_cleanup_files_from_signal() noexcept;
