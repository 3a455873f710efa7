// qralog: the terminal program; everything else is in the libraries.
#include "platform/program.h"
#include "platform/rig_hamlib.h"
#include "platform/term.h"
#include "qralog/core/program.h"

// Starts the terminal and runs the logger.
int main() {
    TermInstall();
    RigHamlibInstall();
    ProgramExit(QralogMain());
}
