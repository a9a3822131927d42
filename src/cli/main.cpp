// quarnel-report: one run of the report without a window, for scripts and
// terminals. Lines go to standard output; an error that ends the run is the
// last line on standard error. Ctrl-C acts as Stop. On a terminal, standard
// error shows which pack is being read in one line that updates itself.

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ConsoleReport.h"
#include "ExitStatus.h"
#include "ReportFindings.h"
#include "SignalWatcher.h"
#include "StatusLine.h"
#include "gamedb/Error.h"
#include "gamedb/FirebirdLockFolder.h"
#include "gamedb/HostName.h"
#include "gamedb/MessageText.h"
#include "gamedb/Protocols.h"
#include "gamedb/TextValues.h"
#include "run/EndedAtOnce.h"
#include "run/RunDriver.h"
#include "run/Settings.h"
#include "run/StandardStreams.h"
#include "scan/UserLocale.h"

namespace {

constexpr const char* usage =
    "Usage: quarnel-report [--protocol P] [--host H] [--threshold N]\n"
    "                      [--settings FILE] [--format F] [--digest] [--check]\n"
    "                      [--dead-after N] [--weak-below P]\n"
    "                      [--since DATE | --days N]\n"
    "       quarnel-report -h | --help | --version\n";

constexpr const char* helpBeforeProtocols =
    "Lists every game in which a pack was hit more often than the threshold\n"
    "yet one of its tested zones registered nothing, then the hits of every\n"
    "pack per zone. It only reads the database.\n"
    "\n";

constexpr const char* helpAfterProtocols =
    "  --host H         database machine (default localhost, or [Report] Host of\n"
    "                   the settings file): a host name, an IPv4 address or an\n"
    "                   IPv6 address in brackets, optionally followed by /port\n"
    "                   (db.arena.lan/3307); the embedded engines ignore it\n"
    "  --threshold N    hits a pack must exceed in a game, 1 to 999999 (default 30,\n"
    "                   or [Report] Threshold of the settings file)\n"
    "  --settings FILE  settings file (default ~/.config/Quarnel/Quarnel.conf,\n"
    "                   under XDG_CONFIG_HOME when it is set)\n"
    "  -h, --help       this text\n"
    "  --version        the version\n";

constexpr const char* helpAfterOptions =
    "\n"
    "The report goes to standard output. Ctrl-C stops the run at the end of the\n"
    "game being read; the summary of what was read still follows, and the exit\n"
    "status is 130. A second Ctrl-C, SIGTERM or SIGHUP ends the run at once,\n"
    "still with whole lines and the summary of what was read (exit 130, 143 or\n"
    "129); while connecting nothing has been read, and it ends at once.\n"
    "\n"
    "Exit status: 0 the whole report was written, 1 the run failed or the report\n"
    "could not be written (the reason is the last line on standard error),\n"
    "2 bad options, or a settings file that cannot be read or is malformed\n"
    "(nothing was run), 3 under --check: the run completed and a sensor is dead,\n"
    "4 under --check: none is dead but one is weak (0: none is either), 129\n"
    "ended by SIGHUP, 130 stopped by Ctrl-C, 143 ended by SIGTERM.\n";

// The --protocol entry of --help, wrapped under its description's column.
std::string protocolHelp()
{
    const std::string text =
        "database protocol (default mysql, or [Report] Protocol of the settings file): " +
        quarnel::gamedb::protocolList() + " (mysqld-* and firebirdd-* are embedded engines)";
    constexpr std::size_t width = 79;
    const std::string indent(19, ' ');
    std::string out = "  --protocol P     ";
    std::size_t lineStart = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view word(text.data() + start, end - start);
        const bool first = out.size() - lineStart == indent.size();
        if (!first && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
            out += indent;
        } else if (!first) {
            out += ' ';
        }
        out += word;
        start = end + 1;
    }
    return out + '\n';
}

int badOptions(const std::string& why)
{
    std::fprintf(stderr, "quarnel-report: %s\n%sTry 'quarnel-report --help'.\n", why.c_str(),
                 usage);
    return quarnel::exitBadUsage;
}

// Before the run: the reason is the only line on stderr, and a findings
// document, if asked for, says so too.
int failedBeforeRun(quarnel::SignalWatcher& watcher, quarnel::StatusLine& status,
                    quarnel::ReportFindings& findings, const std::string& why)
{
    watcher.runEnded();
    const std::string reason = watcher.endAsked() ? quarnel::connectEndedText : why;
    findings.runFailed(reason);
    quarnel::WholeLines out(STDOUT_FILENO, false, &watcher.writeGuard());
    try {
        findings.setDocumentOutput(out);
        findings.finishDocument();
        out.flush();
    } catch (const quarnel::Error&) {
        // The reason below is what matters; a closed output adds nothing.
    }
    status.print("quarnel-report: " + reason);
    return watcher.endAsked() ? watcher.exitStatus() : quarnel::exitFailure;
}

bool parseThreshold(const std::string& text, std::int32_t& value)
{
    return quarnel::gamedb::readInteger(text, value) == quarnel::gamedb::IntegerText::valid &&
           value >= quarnel::minThreshold && value <= quarnel::maxThreshold;
}

// Writes --help or --version; a write that fails (a full disk) is exit 1.
int answer(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return quarnel::exitSuccess;
    std::fprintf(stderr, "quarnel-report: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return quarnel::exitFailure;
}

// What the command line gave; what it leaves out comes from the settings.
struct CommandLine {
    std::optional<std::string> protocol;
    std::optional<std::string> host;
    std::optional<std::int32_t> threshold;
    QString settingsFile;
    quarnel::FindingsOptions findings;
};

}  // namespace

int main(int argc, char** argv)
{
    quarnel::gamedb::nameFirebirdLockFolder();  // before any thread starts
    quarnel::ensureStandardStreams();
    // A closed pipe is a failed write like any other, reported with exit 1.
    std::signal(SIGPIPE, SIG_IGN);
    // Messages keep a standard error of their own: while the embedded
    // MariaDB engine starts, descriptor 2 goes to its start log.
    const int messagesFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    std::FILE* messages = messagesFd >= 0 ? fdopen(messagesFd, "w") : nullptr;
    quarnel::StatusLine status(messages ? messages : stderr, isatty(STDERR_FILENO) == 1);
    quarnel::SignalWatcher watcher(status);

    using quarnel::gamedb::quoted;
    CommandLine given;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h")
            return answer(usage + std::string(helpBeforeProtocols) + protocolHelp() +
                          helpAfterProtocols + quarnel::findingsHelp + helpAfterOptions);
        if (option == "--version")
            return answer("quarnel-report " QUARNEL_VERSION "\n");
        // The program takes no operands: whatever follows "--" is one too many.
        if (option == "--") {
            if (i + 1 < argc)
                return badOptions("unknown argument " + quoted(argv[i + 1]));
            break;
        }
        std::string problem;
        if (const int used = quarnel::takeFindingsOption(given.findings, argc, argv, i, problem)) {
            if (used < 0)
                return badOptions(problem);
            i += used - 1;
            continue;
        }
        std::string value;
        if (const auto equals = option.find('='); option.starts_with("--") &&
                                                  equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        } else if (option == "--protocol" || option == "--host" || option == "--threshold" ||
                   option == "--settings") {
            if (++i == argc)
                return badOptions("option " + option + " needs a value");
            value = argv[i];
        } else {
            return badOptions("unknown argument " + quoted(option));
        }
        if (option == "--protocol") {
            if (!quarnel::gamedb::findProtocol(value))
                return badOptions("unknown protocol " + quoted(value) + ": the protocols are " +
                                  quarnel::gamedb::protocolList() + ".");
            given.protocol = value;
        } else if (option == "--host")
            given.host = value;
        else if (option == "--threshold") {
            std::int32_t threshold = 0;
            if (!parseThreshold(value, threshold))
                return badOptions("the threshold must be a whole number from 1 to 999999");
            given.threshold = threshold;
        } else if (option == "--settings")
            given.settingsFile = QString::fromStdString(value);
        else
            return badOptions("unknown option " + quoted(option));
    }
    // Checked once all are read: a later option may undo an earlier clash.
    if (std::string problem; !quarnel::findingsOptionsAgree(given.findings, problem))
        return badOptions(problem);

    // Every fault of the settings file is one of the command's input, like
    // a bad option: nothing is run.
    quarnel::Settings settings;
    try {
        // Only the default file may be missing: a named one is a typo.
        settings = given.settingsFile.isEmpty()
                       ? quarnel::loadSettings(quarnel::defaultSettingsFile())
                       : quarnel::loadSettings(given.settingsFile, quarnel::MissingFile::error);
    } catch (const quarnel::SettingsError& error) {
        if (watcher.endAsked()) {
            quarnel::ReportFindings findings(given.findings, given.host.value_or(""),
                                             given.protocol.value_or(""),
                                             given.threshold.value_or(0));
            return failedBeforeRun(watcher, status, findings, error.what());
        }
        watcher.runEnded();
        if (dynamic_cast<const quarnel::SettingsFileError*>(&error) &&
            !given.settingsFile.isEmpty())
            return badOptions(error.what());
        std::fprintf(stderr, "quarnel-report: %s\n", error.what());
        return quarnel::exitBadUsage;
    }
    const std::string protocol = given.protocol.value_or(settings.report.protocol);
    const std::string host = given.host.value_or(settings.report.host);
    const std::int32_t threshold = given.threshold.value_or(settings.report.threshold);
    settings.hostField = given.host || !settings.report.hostGiven
                             ? "--host"
                             : "[Report] Host of the settings file " +
                                   quoted(settings.source, 240);
    // The run's own rule, before anything runs.
    try {
        quarnel::gamedb::checkHost(host, protocol, settings.hostField);
    } catch (const quarnel::gamedb::UsageError& error) {
        watcher.runEnded();
        return badOptions(error.what());
    }

    quarnel::ReportFindings findings(given.findings, host, protocol, threshold);
    try {
        const quarnel::UserLocale locale;
        findings.setDeadAfter(settings.deadAfter);
        findings.setWeakBelow(settings.weakBelow);
        quarnel::RunDriver driver(settings, locale);
        quarnel::ConsoleView view(host, protocol, threshold, watcher, status, STDOUT_FILENO);
        return quarnel::reportRun(driver, view, findings, locale, watcher, status);
    } catch (const std::exception& error) {
        return failedBeforeRun(watcher, status, findings, error.what());
    }
}
