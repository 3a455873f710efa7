// qralog: the terminal program; everything else is in the libraries.
#include "console/cmdline.h"
#include "platform/program.h"
#include "platform/radio/rig_hamlib.h"
#include "platform/spawn.h"
#include "platform/terminal/term.h"
#include "qralog/core/program.h"
#include "qralog/files/export.h"

// Runs a helper process's role, or reads the command line, then exports without a screen or starts the terminal and runs the logger.
int main(int argc, char** argv) {
    static const SpawnRole helpers[] = {RigHamlibHelper};
    SpawnDispatch(argc, argv, helpers, 1);  // a helper process runs its role here and never returns
    int code = 0;
    int action = QralogCommandLine(argc, argv, &code);
    if (action == CommandEnd) return code;
    if (action == CommandExport) {
        TermInstallPlain();
        ProgramExit(qra::RunExport());
    }
    TermInstall();
    RigHamlibInstall();
    ProgramExit(QralogMain());
}
