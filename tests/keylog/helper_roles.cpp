// The test program is started again as the radio's process just as keylog is: its role runs before
// any test does.
#include "platform/radio/rig_hamlib.h"
#include "platform/spawn.h"

// Runs the radio's role when the command line names it (glibc passes the command line here).
__attribute__((constructor)) static void RunHelperRole(int argc, char** argv, char**) {
    static const SpawnRole helpers[] = {RigHamlibHelper};
    SpawnDispatch(argc, argv, helpers, 1);
}
