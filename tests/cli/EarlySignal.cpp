// Preloaded into quarnel-report by report_edges.py (LD_PRELOAD): sends the
// process the signal numbered in QUARNEL_TEST_EARLY_SIGNAL when the program
// first asks for FIREBIRD_LOCK, which main() does before anything else of
// its own. So a signal comes in the program's first moments, always at the
// same point, from outside as far as the program can tell.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern "C" char* getenv(const char* name)
{
    using Getenv = char* (*)(const char*);
    static const auto libraryGetenv = reinterpret_cast<Getenv>(dlsym(RTLD_NEXT, "getenv"));
    static bool sent = false;
    if (!sent && std::strcmp(name, "FIREBIRD_LOCK") == 0) {
        sent = true;
        // To the process, as kill(1) sends it, not to this thread alone.
        if (const char* number = libraryGetenv("QUARNEL_TEST_EARLY_SIGNAL"))
            ::kill(::getpid(), std::atoi(number));
    }
    return libraryGetenv(name);
}
