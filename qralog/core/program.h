// qralog's entry: the start-up order and the main loop.
#pragma once

// Reads qralog's command line: a CommandAction (console/cmdline.h); --help, --version and a wrong
// option are handled there and give CommandEnd with the exit code in *exitCode.
int QralogCommandLine(int argc, char** argv, int* exitCode);

// Runs qralog from its title to its end; returns the exit code (the program ends from the quit
// dialog, Alt+X in an input field or a fatal error, so it never returns in practice).
int QralogMain();

namespace qra {

// Program entry: key table, start-up screens, operating screen, then the main loop for ever.
[[noreturn]] void RunQraLog();
// The operating screen drawn, the rate meter emptied and the sent number shown one lower than
// chosen (the first pass, which starts with request 3, adds the one back).
void BeginOperating();
// One pass: prepare the entry, read keys until a request, log the QSO when asked.
void MainLoopStep();
// Readies the entry line for the request the last pass left.
void PrepareEntry();

}  // namespace qra
