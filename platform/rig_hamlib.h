// The radio through Hamlib: one thread opens the radio, reads its frequency and mode five times a
// second, carries out tuning requests and publishes every reading (platform/rig.h).
#pragma once

// Makes Hamlib the radio's driver (a build without Hamlib has no radio: RigStart then says so).
void RigHamlibInstall();
// True when the build has Hamlib.
bool RigHamlibBuilt();
