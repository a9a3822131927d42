// The documents written from a run's findings: JSON (RFC 8259), CSV
// (RFC 4180) and the digest that closes a text report. Text from the data
// or the command line is made valid UTF-8 on the way (U+FFFD for bytes that
// are not); dates are "YYYY-MM-DDTHH:MM:SS" as stored, except in the
// digest, which a person reads in the user's own formats.
#pragma once

#include <string>
#include <string_view>

#include "Findings.h"
#include "scan/RunView.h"
#include "scan/UserLocale.h"

namespace quarnel {

// What a run's output is: the report lines, or a document of the findings.
enum class OutputFormat { text, json, csv };

// A JSON or CSV document written as its parts become final, in whole lines
// to `out`: the head with the first pack (or at the end), each pack as its
// findings are final, and last what only the run's end knows (JSON's
// "complete" and "error", after "packs"). A document cut short is never
// taken for a whole one: it lacks its closing lines. Text has no document.
class DocumentWriter {
public:
    DocumentWriter(OutputFormat format, LineSink& out);
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // REQUIRES: `pack` is final and comes after the packs before it in the
    // run. Nothing once finished.
    void pack(const Findings& findings, const PackFindings& pack);
    // The rest of the document; once, nothing after that.
    void finish(const Findings& findings);
    bool finished() const { return finished_; }

private:
    void endLine();
    void head(const Findings& findings);
    void jsonPack(const Findings& findings, const PackFindings& pack);
    void csvPack(const Findings& findings, const PackFindings& pack);

    const OutputFormat format_;
    LineSink& out_;
    std::string line_;  // the line being made
    bool headWritten_ = false;
    bool packWritten_ = false;
    bool finished_ = false;
};

// The whole document of `findings` at once; empty for text, whose document
// is the report lines themselves. CSV lines end in CRLF, JSON's in LF.
std::string findingsDocument(OutputFormat format, const Findings& findings);

// The dead sensors, worst first, and one line on the others; starts with
// an empty line.
void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out);

// `text` appended with every byte sequence that is not UTF-8 as U+FFFD.
void appendValidUtf8(std::string& out, std::string_view text);

}  // namespace quarnel
