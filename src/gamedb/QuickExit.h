// What a program must undo before it ends itself with _exit or by a
// signal's default action, which run no destructor and no clean-up at exit:
// the embedded MariaDB engine's start may hold standard error and a private
// folder of the process's (see MariaDbEmbedded.h); the embedded Firebird
// engine keeps files in its lock folder until the library shuts down (see
// FirebirdLibrary.h).
#pragma once

namespace quarnel::gamedb {

// From any thread, perhaps while an engine starts (which nothing can cut
// short): puts standard error back where the start took it from, so that
// the program's last words reach the user, removes the process's private
// folders, and shuts the Firebird library down, waiting for it a second at
// the most. Not for signal handlers.
void beforeQuickExit() noexcept;

}  // namespace quarnel::gamedb
