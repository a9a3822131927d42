#include "FindingsWriters.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SensorStates.h"
#include "Summary.h"
#include "gamedb/Utf8.h"
#include "scan/IntegerText.h"

namespace quarnel {

namespace {

void appendStart(std::string& out, const gamedb::DateTime& value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", value.year,
                                     value.month, value.day, value.hour, value.minute, value.second);
    out.append(text, static_cast<std::size_t>(length));
}

// ---- JSON ----------------------------------------------------------------

void appendJsonString(std::string& out, std::string_view text)
{
    std::string valid;
    appendValidUtf8(valid, text);
    out += '"';
    for (const char c : valid) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendJsonMark(std::string& out, const std::optional<GameMark>& mark)
{
    if (!mark) {
        out += "null";
        return;
    }
    out += "{\"game\": ";
    appendInteger(out, mark->game);
    out += ", \"start\": ";
    if (mark->start) {
        out += '"';
        appendStart(out, *mark->start);
        out += '"';
    } else {
        out += "null";
    }
    out += '}';
}

void appendJsonStart(std::string& out, const std::optional<GameMark>& mark)
{
    if (mark && mark->start) {
        out += '"';
        appendStart(out, *mark->start);
        out += '"';
    } else {
        out += "null";
    }
}

// ---- CSV -----------------------------------------------------------------

void appendCsvField(std::string& out, std::string_view text)
{
    std::string valid;
    appendValidUtf8(valid, text);
    if (valid.find_first_of(",\"\r\n") == std::string::npos) {
        out += valid;
        return;
    }
    out += '"';
    for (const char c : valid) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvStart(std::string& out, const std::optional<GameMark>& mark)
{
    if (mark && mark->start)
        appendStart(out, *mark->start);
}

}  // namespace

void appendValidUtf8(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const gamedb::Utf8Char c = gamedb::decodeUtf8(text, i);
        if (c.valid)
            out.append(text, i, c.length);
        else
            out += gamedb::replacementCharacter;
        i += c.length;
    }
}

// ---- Documents -------------------------------------------------------------

namespace {

// Big enough that the lines put aside cost few system calls.
constexpr std::size_t spoolBlock = 64 * 1024;

// An unnamed file under TMPDIR (or /tmp) that goes with its descriptor;
// -1 when none can be made.
int openTemporaryFile()
{
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable && *variable ? variable : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    std::string name = folder + "/quarnel-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

// One JSON number that reads back as the same double, or null.
void appendNumber(std::string& out, const std::optional<double>& value)
{
    if (!value) {
        out += "null";
        return;
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, *value);
    out.append(text, result.ptr);
}

// A pack's lines up to its sensors: final once the pack has ended.
void appendJsonPackHead(LineSink& sink, const PackFindings& pack)
{
    std::string out;
    const auto endLine = [&] {
        sink.appendLine(out);
        out.clear();
    };
    out += "    {\"pack\": ";
    appendInteger(out, pack.pack);
    out += ", \"label\": ";
    appendJsonString(out, pack.label);
    out += ", \"games\": ";
    appendInteger(out, pack.games);
    out += ", \"games_above_threshold\": ";
    appendInteger(out, pack.gamesAboveThreshold);
    out += ", \"hits\": [";
    for (std::size_t i = 0; i < pack.hits.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendInteger(out, pack.hits[i]);
    }
    out += "], \"total\": ";
    out += std::to_string(pack.total);
    out += ',';
    endLine();

    out += "     \"no_hit_games\": [";
    for (std::size_t g = 0; g < pack.noHitGames.size(); ++g) {
        const NoHitGame& game = pack.noHitGames[g];
        if (g > 0)
            out += ',';
        endLine();
        out += "       {\"game\": ";
        appendInteger(out, game.game.game);
        out += ", \"start\": ";
        appendJsonStart(out, game.game);
        out += ", \"total\": ";
        appendInteger(out, game.total);
        out += ", \"zones\": [";
        bool first = true;
        for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
            if (!(game.zones & (1u << i)))
                continue;
            if (!first)
                out += ", ";
            first = false;
            appendJsonString(out, pack.sensors[i].zone);
        }
        out += "]}";
    }
    out += "],";
    endLine();
}

}  // namespace

// Lines put aside: in the temporary file, in blocks, and in memory what is
// not there yet or, when the file cannot be made or written, all the rest.
class DocumentWriter::Spool final : public LineSink {
public:
    Spool() : fd_(openTemporaryFile()) {}
    ~Spool() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    std::uint64_t size() const { return inFile_ + memory_.size(); }

    void appendLine(std::string_view line) override
    {
        memory_ += line;
        memory_ += '\n';
        if (memory_.size() >= spoolBlock)
            spill();
    }

    // The lines in [begin, end) to `out`, read back in blocks.
    void copy(std::uint64_t begin, std::uint64_t end, LineSink& out) const
    {
        std::string carry;
        const auto feed = [&](std::string_view block) {
            for (;;) {
                const std::size_t newline = block.find('\n');
                if (newline == std::string_view::npos) {
                    carry += block;
                    return;
                }
                if (carry.empty()) {
                    out.appendLine(block.substr(0, newline));
                } else {
                    carry += block.substr(0, newline);
                    out.appendLine(carry);
                    carry.clear();
                }
                block.remove_prefix(newline + 1);
            }
        };
        std::string block;
        for (std::uint64_t at = begin; at < std::min(end, inFile_);) {
            block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(spoolBlock, std::min(end, inFile_) - at)));
            const ssize_t n = ::pread(fd_, block.data(), block.size(), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Error(std::string("cannot read back the findings' temporary file: ") +
                            (n < 0 ? std::strerror(errno) : "it ended early"));
            feed(std::string_view(block.data(), static_cast<std::size_t>(n)));
            at += static_cast<std::uint64_t>(n);
        }
        if (end > inFile_) {
            const std::uint64_t from = std::max(begin, inFile_);
            feed(std::string_view(memory_).substr(static_cast<std::size_t>(from - inFile_),
                                                  static_cast<std::size_t>(end - from)));
        }
    }

private:
    // Memory to the file; after a failed write the rest stays in memory.
    void spill()
    {
        std::size_t written = 0;
        while (fd_ >= 0 && writable_ && written < memory_.size()) {
            const ssize_t n = ::pwrite(fd_, memory_.data() + written, memory_.size() - written,
                                       static_cast<off_t>(inFile_ + written));
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else if (n == 0 || errno != EINTR)
                writable_ = false;
        }
        inFile_ += written;
        memory_.erase(0, written);
    }

    const int fd_;
    bool writable_ = true;
    std::uint64_t inFile_ = 0;  // the first bytes, in the file
    std::string memory_;        // the bytes after them
};

DocumentWriter::DocumentWriter(OutputFormat format, LineSink& out) : format_(format), out_(out) {}

DocumentWriter::~DocumentWriter() = default;

void DocumentWriter::endLine()
{
    out_.appendLine(line_);
    line_.clear();
}

void DocumentWriter::head(const Findings& findings)
{
    if (format_ == OutputFormat::csv) {
        line_ = "pack,label,zone,games,games_above_threshold,hits,games_without_hit,"
                "last_hit_game,last_hit_start,silent_games,silent_since,dead,share,peer_share,"
                "weak\r";
        endLine();
        return;
    }
    const RunDescription& facts = findings.run;
    line_ = "{";
    endLine();
    line_ = "  \"version\": 1,";
    endLine();
    line_ = facts.eventLog ? "  \"family\": \"event-log\"," : "  \"family\": \"hit-table\",";
    endLine();
    line_ = "  \"protocol\": ";
    appendJsonString(line_, facts.protocol);
    line_ += ',';
    endLine();
    line_ = "  \"host\": ";
    appendJsonString(line_, facts.host);
    line_ += ',';
    endLine();
    for (const auto& [name, value] : {std::pair{"threshold", facts.threshold},
                                      {"dead_after", facts.deadAfter},
                                      {"weak_below", facts.weakBelow}}) {
        line_ = "  \"";
        line_ += name;
        line_ += "\": ";
        appendInteger(line_, value);
        line_ += ',';
        endLine();
    }
    line_ = "  \"since\": ";
    if (facts.since)
        appendJsonString(line_, *facts.since);
    else
        line_ += "null";
    line_ += ',';
    endLine();
    // Left open: the first pack, or the end, closes it.
    line_ = "  \"packs\": [";
}

void DocumentWriter::packEnded(const PackFindings& pack)
{
    if (format_ != OutputFormat::json || finished_)
        return;
    if (!spool_)
        spool_ = std::make_unique<Spool>();
    Spooled& part = spooled_.emplace_back();
    part.pack = pack.pack;
    part.begin = spool_->size();
    appendJsonPackHead(*spool_, pack);
    part.end = spool_->size();
}

void DocumentWriter::jsonSensors(const Findings& findings, const PackFindings& pack)
{
    std::string& out = line_;
    out += "     \"sensors\": [";
    for (std::size_t i = 0; i < pack.sensors.size(); ++i) {
        const SensorFindings& sensor = pack.sensors[i];
        if (i > 0)
            out += ',';
        endLine();
        out += "       {\"zone\": ";
        appendJsonString(out, sensor.zone);
        out += ", \"games_without_hit\": ";
        appendInteger(out, sensor.gamesWithoutHit);
        out += ", \"last_hit\": ";
        appendJsonMark(out, sensor.lastHit);
        out += ", \"silent_games\": ";
        appendInteger(out, sensor.silentGames);
        out += ", \"silent_since\": ";
        appendJsonStart(out, sensor.silentSince);
        out += ", \"dead\": ";
        out += findings.isDead(sensor) ? "true" : "false";
        out += ", \"share\": ";
        appendNumber(out, sensor.share);
        out += ", \"peer_share\": ";
        appendNumber(out, sensor.peerShare);
        out += ", \"weak\": ";
        out += sensor.weak ? "true" : "false";
        out += '}';
    }
    // Left open for the comma of a pack that follows.
    out += "]}";
}

void DocumentWriter::csvPack(const Findings& findings, const PackFindings& pack)
{
    std::string& out = line_;
    for (const SensorFindings& sensor : pack.sensors) {
        appendInteger(out, pack.pack);
        out += ',';
        appendCsvField(out, pack.label);
        out += ',';
        appendCsvField(out, sensor.zone);
        out += ',';
        appendInteger(out, pack.games);
        out += ',';
        appendInteger(out, pack.gamesAboveThreshold);
        out += ',';
        appendInteger(out, pack.hits[sensor.tallyColumn]);
        out += ',';
        appendInteger(out, sensor.gamesWithoutHit);
        out += ',';
        if (sensor.lastHit)
            appendInteger(out, sensor.lastHit->game);
        out += ',';
        appendCsvStart(out, sensor.lastHit);
        out += ',';
        appendInteger(out, sensor.silentGames);
        out += ',';
        appendCsvStart(out, sensor.silentSince);
        out += ',';
        out += findings.isDead(sensor) ? "true" : "false";
        out += ',';
        if (sensor.share)
            appendNumber(out, sensor.share);
        out += ',';
        if (sensor.peerShare)
            appendNumber(out, sensor.peerShare);
        out += ',';
        out += sensor.weak ? "true" : "false";
        // The sink ends the line: CRLF, as CSV has it.
        out += '\r';
        endLine();
    }
}

void DocumentWriter::finish(const Findings& findings)
{
    if (format_ == OutputFormat::text || finished_)
        return;
    finished_ = true;
    head(findings);
    if (format_ == OutputFormat::csv) {
        for (const PackFindings& pack : findings.packs())
            csvPack(findings, pack);
        return;
    }
    std::size_t next = 0;  // the next pack put aside
    for (const PackFindings& pack : findings.packs()) {
        // The line before ends with the comma only now that a pack follows.
        if (&pack != &findings.packs().front())
            line_ += ',';
        endLine();
        if (next < spooled_.size() && spooled_[next].pack == pack.pack) {
            spool_->copy(spooled_[next].begin, spooled_[next].end, out_);
            ++next;
        } else {
            appendJsonPackHead(out_, pack);
        }
        jsonSensors(findings, pack);
    }
    const RunDescription& facts = findings.run;
    if (!findings.packs().empty()) {
        endLine();
        line_ = "  ],";
    } else {
        line_ += "],";
    }
    endLine();
    line_ = facts.complete ? "  \"complete\": true," : "  \"complete\": false,";
    endLine();
    line_ = "  \"error\": ";
    if (facts.error)
        appendJsonString(line_, *facts.error);
    else
        line_ += "null";
    endLine();
    line_ = "}";
    endLine();
}

std::string findingsDocument(OutputFormat format, const Findings& findings)
{
    struct Text final : LineSink {
        std::string text;
        void appendLine(std::string_view line) override
        {
            text += line;
            text += '\n';
        }
    } document;
    DocumentWriter writer(format, document);
    writer.finish(findings);
    return std::move(document.text);
}

namespace {

// The weak sensors of the digest, worst first; nothing when none is.
void appendWeakDigest(const Findings& findings, const UserLocale& locale, LineSink& out)
{
    struct Weak {
        const PackFindings* pack;
        const SensorFindings* sensor;
        double ratio;  // of the share to the peers'
    };
    std::vector<Weak> weak;
    int others = 0;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            if (sensor.weak)
                weak.push_back({&pack, &sensor, *sensor.share / *sensor.peerShare});
            else if (!findings.isDead(sensor))
                ++others;
        }
    }
    if (weak.empty())
        return;
    // Ties keep the run's order.
    std::ranges::stable_sort(weak, [](const Weak& a, const Weak& b) { return a.ratio < b.ratio; });

    const std::string& separator = locale.decimalSeparator();
    std::string line = "Weak sensors (below ";
    appendInteger(line, findings.run.weakBelow);
    line += "% of the zone's median share over the packs, beyond chance): ";
    appendInteger(line, static_cast<std::int32_t>(weak.size()));
    out.appendLine(line);
    for (const Weak& entry : weak) {
        const SensorFindings& sensor = *entry.sensor;
        const std::int32_t hits = entry.pack->hits[sensor.tallyColumn];
        line = entry.pack->label;
        line += ": ";
        line += sensor.zone;
        line += ' ';
        // As the summary's percentages table writes the same share.
        line += percentText(static_cast<long double>(hits) * 100.0L /
                                static_cast<long double>(entry.pack->total),
                            separator);
        line += "% of the pack's hits, the packs' median ";
        line += percentText(static_cast<long double>(*sensor.peerShare) * 100.0L, separator);
        line += "% (";
        appendInteger(line, hits);
        line += " of ";
        line += std::to_string(entry.pack->total);
        line += " hits).";
        out.appendLine(line);
    }
    line = "No other sensor is weak (";
    appendInteger(line, others);
    line += others == 1 ? " sensor" : " sensors";
    line += ").";
    out.appendLine(line);
}

}  // namespace

void appendDigest(const Findings& findings, const UserLocale& locale, LineSink& out)
{
    struct Dead {
        const PackFindings* pack;
        const SensorFindings* sensor;
    };
    std::vector<Dead> dead;
    int others = 0;
    for (const PackFindings& pack : findings.packs()) {
        for (const SensorFindings& sensor : pack.sensors) {
            if (findings.isDead(sensor))
                dead.push_back({&pack, &sensor});
            else
                ++others;
        }
    }
    // Ties keep the run's order.
    std::ranges::stable_sort(dead, [](const Dead& a, const Dead& b) {
        return a.sensor->silentGames > b.sensor->silentGames;
    });

    const std::int32_t deadAfter = findings.run.deadAfter;
    std::string line;
    out.appendLine("");
    line = "Dead sensors (silent in ";
    appendInteger(line, deadAfter);
    line += deadAfter == 1 ? " game" : " games";
    line += " above the threshold in a row or more): ";
    appendInteger(line, static_cast<std::int32_t>(dead.size()));
    out.appendLine(line);
    for (const Dead& entry : dead) {
        line = entry.pack->label;
        line += ": ";
        line += entry.sensor->zone;
        line += " silent in ";
        appendInteger(line, entry.sensor->silentGames);
        line += entry.sensor->silentGames == 1 ? " game" : " games";
        line += " since ";
        appendGameMark(line, *entry.sensor->silentSince, locale);
        line += entry.sensor->lastHit ? "." : "; never hit.";
        out.appendLine(line);
    }
    line = dead.empty() ? "No sensor" : "No other sensor";
    line += " has missed ";
    appendInteger(line, deadAfter);
    line += deadAfter == 1 ? " game" : " games";
    line += " in a row (";
    appendInteger(line, others);
    line += others == 1 ? " sensor" : " sensors";
    line += ").";
    out.appendLine(line);
    appendWeakDigest(findings, locale, out);
}

}  // namespace quarnel
