// Lines put aside until a document is written: in an unnamed temporary file
// under TMPDIR (or /tmp) that goes with its descriptor, in blocks, and in
// memory what is not there yet or, when the file cannot be made or written,
// all the rest. So a long run's lines wait on disk, not in memory. A file
// that cannot be (a missing or full TMPDIR, a file-size limit, for which
// quarnel-report ignores SIGXFSZ) is no error: memory then grows with them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/UniqueFd.h"
#include "scan/RunView.h"

namespace quarnel {

class DocumentSpool final : public LineSink {
public:
    DocumentSpool();
    DocumentSpool(const DocumentSpool&) = delete;
    DocumentSpool& operator=(const DocumentSpool&) = delete;

    // Bytes put aside so far: where the next line begins.
    std::uint64_t size() const { return inFile_ + memory_.size(); }

    void appendLine(std::string_view line) override;

    // The lines in [begin, end) to `out`, read back in blocks.
    // REQUIRES: begin and end are sizes this spool had. Throws as `out`
    // does, or when the file cannot be read back.
    void copy(std::uint64_t begin, std::uint64_t end, LineSink& out) const;

private:
    // Memory to the file; after a failed write the rest stays in memory.
    void spill();

    const UniqueFd fd_;
    bool writable_ = true;
    std::uint64_t inFile_ = 0;  // the first bytes, in the file
    std::string memory_;        // the bytes after them
};

}  // namespace quarnel
