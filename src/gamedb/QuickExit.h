// What a program must undo before it ends itself with _exit, which runs no
// destructor: the embedded MariaDB engine's start may hold standard error
// and a private folder of the process's (see MariaDbEmbedded.h).
#pragma once

namespace quarnel::gamedb {

// From any thread, perhaps while an engine starts (which nothing can cut
// short): puts standard error back where the start took it from, so that
// the program's last words reach the user, and removes the process's
// private folders. Not for signal handlers.
void beforeQuickExit() noexcept;

}  // namespace quarnel::gamedb
