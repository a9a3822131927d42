// The documents written from a run's findings: JSON (RFC 8259), CSV
// (RFC 4180), Prometheus's text format and the digest that closes a text
// report. Text from the data
// or the command line is made valid UTF-8 on the way (U+FFFD for bytes that
// are not); dates are "YYYY-MM-DDTHH:MM:SS" as stored, except in the
// digest, which a person reads in the user's own formats. The parts of each
// format are in JsonDocument.h, CsvDocument.h, PrometheusDocument.h and
// FindingsDigest.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Findings.h"
#include "FindingsDigest.h"
#include "scan/RunView.h"

namespace quarnel {

class DocumentSpool;

// What a run's output is: the report lines, or a document of the findings.
enum class OutputFormat { text, json, csv, prometheus };

// A JSON or CSV document, written in whole lines to `out` once the scans
// have ended, when every sensor's share and weakness is known. Until then
// each ended pack's JSON lines that are already final (its no-hit games)
// wait in an anonymous temporary file, so the findings need not hold them
// and memory stays flat; the document is the same bytes as
// findingsDocument's. Text has no document.
class DocumentWriter {
public:
    DocumentWriter(OutputFormat format, LineSink& out);
    ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // `pack` has ended: its lines that are final go to the temporary file.
    // REQUIRES: packs come in the run's order, before finish.
    void packEnded(const PackFindings& pack);
    // The whole document, from the packs' lines put aside and the findings;
    // once, nothing after that. Throws as `out` does, or when the temporary
    // file cannot be read back.
    void finish(const Findings& findings);

private:
    // Where an ended pack's lines are in the spool.
    struct Spooled {
        int pack = 0;
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
    };

    const OutputFormat format_;
    LineSink& out_;
    std::unique_ptr<DocumentSpool> spool_;
    std::vector<Spooled> spooled_;
    bool finished_ = false;
};

// Lines kept in one string, each ending in LF: a document or a report
// written whole in memory.
class TextLines final : public LineSink {
public:
    std::string text;
    void appendLine(std::string_view line) override
    {
        text += line;
        text += '\n';
    }
};

// The whole document of `findings` at once; empty for text, whose document
// is the report lines themselves. CSV lines end in CRLF, JSON's in LF.
std::string findingsDocument(OutputFormat format, const Findings& findings);

}  // namespace quarnel
