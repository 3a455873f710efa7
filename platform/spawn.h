// Helper processes: the guard of the keying port, the radio's process, and whatever else must live
// beside the program. Each is the program itself started again (fork and exec of /proc/self/exe with a
// private argument that names its role), so it begins with one thread, clean library state and none of
// the program's signal handlers, whatever threads the program runs when it starts one.
#pragma once
#include <sys/types.h>

// A helper's role: the word on its command line and the procedure that runs it. The procedure gets the
// words after the role's name and never returns; the descriptors it was given are 3, 4, ... in order.
struct SpawnRole {
    const char* name;                                  // the role's word, e.g. "guard"
    void (*run)(int argc, char** argv);                // the helper's life; it never returns
};

// Starts a helper of a role: the program again, with the role's name and the words of args (null
// ended) on its command line, the descriptors of fds at 3, 4, ... (count of them) and no others,
// /dev/null for its standard streams, the default action for every signal, and every signal blocked
// until the role has set up its own (blocked in the program too around the fork). The child's process
// id, or -1 with errno set.
pid_t SpawnHelper(const char* role, const char* const* args, const int* fds, int count);
// In a helper: runs the role the command line names and never returns. In the program (no private
// argument) it returns at once. Called first thing in main, before any thread or screen.
void SpawnDispatch(int argc, char** argv, const SpawnRole* roles, int count);
// In a helper's role: every signal unblocked (the role has set up its own handlers first).
void SpawnUnblockSignals();
