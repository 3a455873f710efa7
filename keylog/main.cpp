// keylog: the terminal program; everything else is in the libraries.
#include "console/cmdline.h"
#include "keylog/core/program.h"
#include "keylog/reports/export.h"
#include "platform/program.h"
#include "platform/radio/rig_hamlib.h"
#include "platform/spawn.h"
#include "platform/terminal/term.h"
#include "platform/keying/term_devices.h"
#include "platform/sound/term_voice.h"

// Runs a helper process's role, or reads the command line, then exports without a screen or starts the terminal and runs the logger.
int main(int argc, char** argv) {
    static const SpawnRole helpers[] = {TermGuardRole, RigHamlibHelper};
    SpawnDispatch(argc, argv, helpers, 2);  // a helper process runs its role here and never returns
    int code = 0;
    int action = KeylogCommandLine(argc, argv, &code);
    if (action == CommandEnd) return code;
    if (action == CommandExport) {
        TermInstallPlain();
        ProgramExit(RunExport());
    }
    TermInstall();
    RigHamlibInstall();
    TermVoiceInstall();
    ProgramExit(KeylogMain());
}
