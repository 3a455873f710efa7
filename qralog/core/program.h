// qralog's entry: the start-up order and the main loop.
#pragma once

// Runs qralog from its banner to its end; returns the exit code.
int QralogMain();
