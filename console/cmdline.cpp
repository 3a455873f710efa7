// The command line: the options both programs take, and the usage they print.
#include "console/cmdline.h"

#include <string.h>

#include "console/samples.h"
#include "console/version.h"

// Prints the usage: the options, the folder and its files, the environment settings.
void CommandPrintUsage(const CommandHelp& help, FILE* out) {
    fprintf(out, "usage: %s [--export | --init | --help | --version]\n", help.program);
    fprintf(out, "  (no option)  run the contest log in the current folder\n");
    fprintf(out, "  --export     write <call>.cbr (Cabrillo 3.0) and <call>.adi (ADIF 3.1.4) from the log and end;\n");
    fprintf(out, "               the log is only read, also while %s runs on it\n", help.program);
    // The plural needs two entries; testing the first before the second keeps an empty list from
    // being read past its closing nullptr.
    fprintf(out, "  --init       write the sample list%s", help.samples[0] && help.samples[1] ? "s" : "");
    // The comma goes before each name but the first, so names a and b print as " a, b".
    for (const SampleFile* const* s = help.samples; *s; s++) fprintf(out, "%s %s", s == help.samples ? "" : ",", (*s)->name);
    fprintf(out, " into the current folder\n");
    fprintf(out, "               and end; a file that is there already is kept as it is\n");
    fprintf(out, "  --help       this text\n");
    fprintf(out, "  --version    the program and its version\n");
    fprintf(out, "\n");
    for (const char* const* line = help.files; *line; line++) fprintf(out, "%s\n", *line);
    fprintf(out, "\nEnvironment:\n");
    // One pass finds the longest name, a second prints, so the meanings line up: with a longest
    // name of 12 characters, a 5-character name gets 7 spaces of padding before the two-space gap.
    int width = 0;
    for (const CommandEnvSetting* e = help.env; e->name; e++)
        if ((int)strlen(e->name) > width) width = (int)strlen(e->name);
    for (const CommandEnvSetting* e = help.env; e->name; e++) fprintf(out, "  %-*s  %s\n", width, e->name, e->meaning);
}

// Reads the arguments.
int CommandLineRead(int argc, char** argv, const CommandHelp& help, int* exitCode) {
    *exitCode = 0;
    // Returning here also covers an argc of 0, so argv[1] below is a real argument.
    if (argc <= 1) return CommandRun;
    const char* option = argv[1];
    // Nothing is exported here; the caller acts on the returned value, and *exitCode stays 0.
    if (argc == 2 && strcmp(option, "--export") == 0) return CommandExport;
    if (argc == 2 && strcmp(option, "--help") == 0) {
        CommandPrintUsage(help, stdout);
        return CommandEnd;
    }
    if (argc == 2 && strcmp(option, "--version") == 0) {
        printf("%s %s\n", help.program, ProgramVersion);
        return CommandEnd;
    }
    if (argc == 2 && strcmp(option, "--init") == 0) {
        *exitCode = SamplesWriteInto(help.program, help.samples);
        return CommandEnd;
    }
    // A known option gets this far only with argc above 2, since each has returned above when it
    // stood alone. So argv[2] exists where the message prints it: "--help x" names "x", while a
    // lone "--foo" takes the other branch, which leaves argv[2] alone.
    bool known = !strcmp(option, "--export") || !strcmp(option, "--init") || !strcmp(option, "--help") ||
                 !strcmp(option, "--version");
    if (known)
        fprintf(stderr, "%s: %s takes nothing after it: \"%s\" (try --help)\n", help.program, option, argv[2]);
    else
        fprintf(stderr, "%s: unknown option \"%s\" (try --help)\n", help.program, option);
    *exitCode = 2;
    return CommandEnd;
}
