// keylog's entry: the start-up order and the main loop.
#pragma once

// Runs keylog from its banner to its end; returns the exit code.
int KeylogMain();

// One pass of the main loop: prepare the entry, read keys until a request, log when asked.
void MainLoopStep();
