// keylog: the terminal program; everything else is in the libraries.
#include "keylog/core/program.h"
#include "platform/program.h"
#include "platform/rig_hamlib.h"
#include "platform/term.h"

// Starts the terminal and runs the logger.
int main() {
    TermInstall();
    RigHamlibInstall();
    ProgramExit(KeylogMain());
}
