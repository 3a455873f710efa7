// keylog's entry: the start-up order and the main loop.
#pragma once

// Reads keylog's command line: a CommandAction (console/cmdline.h); --help, --version and a wrong
// option are handled there and give CommandEnd with the exit code in *exitCode.
int KeylogCommandLine(int argc, char** argv, int* exitCode);

// Runs keylog from its banner to its end; returns the exit code.
int KeylogMain();

// One pass of the main loop: prepare the entry, read keys until a request, log when asked.
void MainLoopStep();
