// The embedded MariaDB server inside this process: started once, on one
// data directory, read-only wherever the engine allows it. The engine
// cannot be started twice in a process, not even after a failed start, so
// one object per process keeps what happened.
#pragma once

#include <memory>
#include <string>

#include "Driver.h"
#include "MariaDbApi.h"
#include "PrivateDirectory.h"

namespace quarnel::gamedb {

class EmbeddedEngine {
public:
    explicit EmbeddedEngine(const MariaDbApi& api) : api_(api) {}
    EmbeddedEngine(const EmbeddedEngine&) = delete;
    EmbeddedEngine& operator=(const EmbeddedEngine&) = delete;

    // Starts the engine on `dataDir`, or does nothing when it already runs
    // there. `sources` says where DataDir came from, for messages.
    // Throws UsageError for a folder that is no usable data directory or
    // another one than the engine runs on, LibraryError when the engine
    // fails to start (then and ever after). Cannot be cut short. Leaves
    // the process's umask as it found it.
    void start(const std::string& dataDir, const ValueSources& sources);

private:
    void checkDataDir(const std::string& dataDir, const ValueSources& sources) const;
    std::string startFailure(const std::string& dataDir, const std::string& engineText) const;

    const MariaDbApi& api_;
    bool started_ = false;
    std::string dataDir_;
    std::string failure_;
    std::unique_ptr<PrivateDirectory> temporary_;
};

// For a program about to end itself (QuickExit.h), perhaps while the engine
// starts on another thread: puts standard error back where the start took
// it from.
void giveBackStandardErrorNow() noexcept;

}  // namespace quarnel::gamedb
