// How an interrupt ends the run: at once (the terminal restored, temporary
// files removed, exit status 128 plus the signal's number) unless both
// outputs are already in place. Which interrupts there are, and the signals
// that show as the failed writes they cause, are the host's (host/
// interrupt_hold.h). Stop, continue and resize are the console's own while
// it draws a screen.
#pragma once

void install_signal_handlers();
