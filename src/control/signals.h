// Interrupts (SIGINT, SIGTERM, SIGHUP, and SIGQUIT from the keyboard) end the run at once: the terminal is
// restored, temporary files are removed, and the exit status is 128 plus the
// signal number.
#pragma once

void install_signal_handlers();
