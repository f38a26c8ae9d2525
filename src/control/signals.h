// The signals the program sets up, from one table: interrupts end the run at
// once (the terminal restored, temporary files removed, exit status 128 plus
// the signal number) unless both outputs are already in place; a closed pipe
// and a file-size limit show as the failed writes they cause. A signal that
// was ignored when the program started stays ignored. Stop, continue and
// resize are the console's own while it draws a screen.
#pragma once

void install_signal_handlers();
