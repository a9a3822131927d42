// The folder of the embedded Firebird engine's lock files. The client
// library reads FIREBIRD_LOCK once, at its first attach of any kind, and
// offers no other way to move them; its default, /tmp/firebird, belongs to
// the firebird group. So the engine gets a folder of the user's own, one per
// user and kept from run to run: $XDG_RUNTIME_DIR/quarnel-firebird, or
// /tmp/quarnel-firebird-<uid>. It must be the user's alone: one that another
// user made (or a link planted in its place) would let them reach the
// user's files through the engine's.
//
// Its name is set at program start, before any thread starts, since setting
// the environment while another thread may read it is a race; the folder
// itself is made, and checked, only when an embedded Firebird run starts.
#pragma once

#include <string>
#include <sys/types.h>

namespace quarnel::gamedb {

// Where the lock files may go, for a given environment.
struct LockFolderPlaces {
    std::string configured;   // FIREBIRD_LOCK, or empty
    std::string runtimeDir;   // XDG_RUNTIME_DIR, or empty
    std::string temporaryDir; // /tmp
    uid_t user;               // whose the folder must be
};

// The folder to name in FIREBIRD_LOCK: "" when the user set it; else
// runtimeDir/quarnel-firebird when runtimeDir is a real directory of the
// user's own, temporaryDir/quarnel-firebird-<uid> otherwise. Makes nothing.
std::string firebirdLockFolderName(const LockFolderPlaces& places);

// Makes `folder` (mode 0700) when it is missing, then accepts it only when
// lstat shows a real directory owned by places.user with mode 0700; throws
// LibraryError saying what is wrong and what to do otherwise. Never
// changes a folder it did not make.
void makeFirebirdLockFolder(const std::string& folder, const LockFolderPlaces& places);

// For main(), before any thread starts: sets FIREBIRD_LOCK to the folder's
// name unless the user set it. Makes nothing.
void nameFirebirdLockFolder();

// When an embedded Firebird run starts: makes and checks the folder that
// nameFirebirdLockFolder() named. Throws LibraryError, saying what to do,
// when the engine has no folder for its lock files that it may use. A
// folder the user named in FIREBIRD_LOCK is theirs to choose.
void readyFirebirdLockFolder();

}  // namespace quarnel::gamedb
