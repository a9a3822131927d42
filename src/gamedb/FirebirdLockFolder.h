// The folder of the embedded Firebird engine's lock files. The client
// library reads FIREBIRD_LOCK once, when it is loaded, and offers no other
// way to move them; its default, /tmp/firebird, belongs to the firebird
// group, so a normal user's engine needs a folder of its own. That folder
// must be the user's alone: one that another user made (or a link planted
// in its place) would let them reach the user's files through the engine's.
//
// The choice is made once, before any thread starts, since setting the
// environment while another thread may read it is a race.
#pragma once

#include <string>

namespace quarnel::gamedb {

// Where the lock files may go, for a given environment.
struct LockFolderPlaces {
    std::string configured;       // FIREBIRD_LOCK, or empty
    std::string libraryDefault;   // /tmp/firebird
    std::string runtimeDir;       // XDG_RUNTIME_DIR, or empty
    std::string temporaryDir;     // /tmp
};

// The folder to use: "" when the library's default serves (or the user set
// FIREBIRD_LOCK); else a folder of the user's own, the first of
// runtimeDir/quarnel-firebird or temporaryDir/quarnel-firebird-<uid> that is
// (or can be made) a real directory owned by the user with mode 0700, or a
// fresh one from mkdtemp. Throws LibraryError when none can be had.
std::string chooseFirebirdLockFolder(const LockFolderPlaces& places);

// For main(), first thing: chooses the folder for this process's
// environment and sets FIREBIRD_LOCK to it. Never throws: when no folder
// can be had, FIREBIRD_LOCK stays unset and the embedded Firebird driver
// refuses to start with checkFirebirdLockFolder()'s message.
void prepareFirebirdLockFolder() noexcept;

// Throws LibraryError, saying what to do, when the embedded engine has no
// folder for its lock files that it can use.
void checkFirebirdLockFolder();

}  // namespace quarnel::gamedb
