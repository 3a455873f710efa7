// The command line both programs take: no argument runs the logger; --export, --init, --help and --version.
#pragma once

#include <stdio.h>

#include "console/samples.h"

// One environment setting the help lists: its name and what it sets.
struct CommandEnvSetting {
    const char* name;     // "KEYLOG_SOUND"
    const char* meaning;  // "the ALSA device of the sidetone (default: default)"
};

// What a program tells about itself in its usage.
struct CommandHelp {
    const char* program;            // "keylog"
    const char* const* files;       // lines on the folder it works in and its files; ends with nullptr
    const CommandEnvSetting* env;   // the environment settings; ends with a row whose name is nullptr
    const SampleFile* const* samples;  // the sample lists --init writes; ends with nullptr
};

enum CommandAction { CommandRun, CommandExport, CommandEnd };

// Reads the arguments: none gives CommandRun, "--export" CommandExport; "--help" and "--version" print
// and give CommandEnd with *exitCode 0; "--init" writes the samples and gives CommandEnd with its exit
// code; anything else prints one line on standard error and gives CommandEnd with *exitCode 2.
int CommandLineRead(int argc, char** argv, const CommandHelp& help, int* exitCode);
// Prints the usage of a program to out.
void CommandPrintUsage(const CommandHelp& help, FILE* out);
