// The radio through Hamlib: a process of its own beside the program ("hamlib-radio") opens the radio,
// reads its frequency and mode five times a second and carries out tuning requests; the program
// publishes each reading it finds there (platform/rig.h) and never loads Hamlib itself.
#pragma once
#include "platform/spawn.h"

// The radio's process as a helper (platform/spawn.h), "radio".
extern const SpawnRole RigHamlibHelper;

// Makes Hamlib the radio's driver (a build without Hamlib has no radio: RigStart then says so).
void RigHamlibInstall();
// True when the build has Hamlib.
bool RigHamlibBuilt();
