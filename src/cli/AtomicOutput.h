// quarnel-report --output FILE: the output is written to a temporary file
// beside FILE, on the same filesystem, named FILE.tmp-XXXXXX so that a
// collector's pattern for FILE's kind (node_exporter reads every *.prom)
// never matches it. Once all of it is written it is flushed to disk and
// renamed over FILE, so a reader sees the old file or the new one, never
// half of one; otherwise FILE keeps what it held and the temporary goes.
#pragma once

#include <atomic>
#include <string>

#include "base/UniqueFd.h"

namespace quarnel {

class AtomicOutput {
public:
    // Makes the temporary file, readable as a new file of this user would
    // be (the umask's mode). Throws Error, naming FILE, when it cannot.
    explicit AtomicOutput(std::string path);
    // Discards the temporary unless committed.
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // All is written: flushed to disk and renamed over FILE, then FILE's
    // folder flushed; nothing more once done. Throws Error, naming FILE,
    // when a step fails or the temporary was discarded: then the temporary
    // is gone and FILE is as it was.
    void commit();
    // The temporary is removed and FILE left alone; for the signal watcher
    // too, before a signal ends the program.
    void discard() noexcept;

private:
    std::string path_;
    std::string temporary_;
    UniqueFd fd_;
    enum class State { open, committed, discarded };
    // Atomic: the signal watcher's thread may discard it.
    std::atomic<State> state_ = State::open;
};

}  // namespace quarnel
