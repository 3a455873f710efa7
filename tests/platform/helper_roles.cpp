// The test program is started again as a helper process (the keying port's guard, the radio's process)
// just as the loggers are: its role runs before any test does.
#include "platform/radio/rig_hamlib.h"
#include "platform/spawn.h"
#include "platform/keying/term_devices.h"

// Runs a helper's role when the command line names one (glibc passes the command line here).
__attribute__((constructor)) static void RunHelperRole(int argc, char** argv, char**) {
    static const SpawnRole helpers[] = {TermGuardRole, RigHamlibHelper};
    SpawnDispatch(argc, argv, helpers, 2);
}
