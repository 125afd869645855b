#include "platform/core/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool forbidCoreDumps()
{
    const rlimit none{0, 0};
    const bool noCoreFile = setrlimit(RLIMIT_CORE, &none) == 0;
    // Not dumpable: no core file either way, and /proc/<pid>/mem and ptrace are closed to
    // the user's other processes.
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCoreFile && notDumpable;
}
