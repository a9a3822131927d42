/*
 * Writes a run's findings to a LineSink as JSON, CSV or Prometheus text. For JSON, packEnded puts
 * the first part of each pack in the spool, and finish copies it back between the lines it writes
 * from the findings. The other formats are written in finish alone.
 */
#include "FindingsWriters.h"

#include "CsvDocument.h"
#include "DocumentSpool.h"
#include "JsonDocument.h"
#include "PrometheusDocument.h"

namespace quarnel {

DocumentWriter::DocumentWriter(OutputFormat format, LineSink& out) : format_(format), out_(out) {}

// Defined here because the header only declares DocumentSpool, and unique_ptr needs the whole type
// to delete it.
DocumentWriter::~DocumentWriter() = default;

void DocumentWriter::packEnded(const PackFindings& pack)
{
    if (format_ != OutputFormat::json || finished_)
        return;
    if (!spool_)
        spool_ = std::make_unique<DocumentSpool>();
    Spooled& part = spooled_.emplace_back();
    part.pack = pack.pack;
    part.begin = spool_->size();
    appendJsonPackHead(pack, *spool_);
    part.end = spool_->size();
}

void DocumentWriter::finish(const Findings& findings)
{
    if (format_ == OutputFormat::text || finished_)
        return;
    // Set before anything is written, so a finish that throws is not begun again by a second call.
    finished_ = true;
    std::string line;
    if (format_ == OutputFormat::prometheus) {
        appendPrometheus(findings, out_);
        return;
    }
    if (format_ == OutputFormat::csv) {
        appendCsvHeader(line, out_);
        for (const PackFindings& pack : findings.packs())
            appendCsvRows(findings, pack, line, out_);
        return;
    }
    appendJsonHead(findings, line, out_);
    std::size_t next = 0;  // the next pack put aside
    for (const PackFindings& pack : findings.packs()) {
        // The line before ends with the comma only now that a pack follows.
        if (&pack != &findings.packs().front())
            line += ',';
        out_.appendLine(line);
        line.clear();
        // Packs 4, 7 and 9 with 4 and 9 in the spool: 7 is written from the findings, and next
        // waits at 9.
        if (next < spooled_.size() && spooled_[next].pack == pack.pack) {
            spool_->copy(spooled_[next].begin, spooled_[next].end, out_);
            ++next;
        } else {
            appendJsonPackHead(pack, out_);
        }
        appendJsonSensors(findings, pack, line, out_);
    }
    appendJsonEnd(findings, line, out_);
}

std::string findingsDocument(OutputFormat format, const Findings& findings)
{
    TextLines document;
    DocumentWriter writer(format, document);
    writer.finish(findings);
    // A member is not moved by a plain return.
    return std::move(document.text);
}

}  // namespace quarnel
