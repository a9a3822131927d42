// quarnel-report: one run of the report without a window, for scripts and
// terminals. Lines go to standard output; an error that ends the run is the
// last line on standard error. Ctrl-C acts as Stop. On a terminal, standard
// error shows which pack is being read in one line that updates itself.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "ConnectionTest.h"
#include "AtomicOutput.h"
#include "ConsoleReport.h"
#include "ExitStatus.h"
#include "PluginStatus.h"
#include "ReportFindings.h"
#include "ReportOptions.h"
#include "SignalWatcher.h"
#include "StatusLine.h"
#include "WholeLines.h"
#include "base/MessageText.h"
#include "base/UniqueFd.h"
#include "gamedb/Errors.h"
#include "gamedb/FirebirdLockFolder.h"
#include "gamedb/HostName.h"
#include "run/EndedAtOnce.h"
#include "run/RunDriver.h"
#include "run/Settings.h"
#include "run/StandardStreams.h"
#include "scan/UserLocale.h"

namespace quarnel {
namespace {

// Under --plugin, nothing was run: a monitoring system reads the plugin's
// line and status alone.
int printPluginRefusal(const std::string& why)
{
    std::printf("%s\n", pluginRefusal(why).line.c_str());
    std::fflush(stdout);
    return pluginUnknown;
}

// One line that says why, and where to read more, as GNU tools do.
int badOptions(const std::string& why, bool plugin)
{
    std::fprintf(stderr, "quarnel-report: %s\nTry 'quarnel-report --help'.\n", why.c_str());
    return plugin ? printPluginRefusal(why) : int(exitBadUsage);
}

// Writes --help or --version; a write that fails (a full disk) is
// exitFailure.
int answer(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return exitSuccess;
    std::fprintf(stderr, "quarnel-report: cannot write to standard output: %s\n",
                 std::strerror(errno));
    return exitFailure;
}

// Messages keep a standard error of their own: while the embedded MariaDB
// engine starts, descriptor 2 goes to its start log.
std::FILE* messagesStream()
{
    UniqueFd messagesFd(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
    std::FILE* messages = messagesFd.valid() ? fdopen(messagesFd.get(), "w") : nullptr;
    if (!messages)
        return stderr;
    messagesFd.release();  // the stream's now
    return messages;
}

// Before the run: the reason is the only line on stderr, and a findings
// document, if asked for, says so too.
int failedBeforeRun(SignalWatcher& watcher, StatusLine& status, ReportFindings& findings,
                    const std::string& why, AtomicOutput* output)
{
    watcher.runEnded();
    const std::string reason = watcher.endAsked() ? connectEndedText : why;
    findings.runFailed(reason);
    WholeLines out(output ? output->fd() : STDOUT_FILENO, false, &watcher.writeGuard());
    std::optional<int> pluginStatus;
    try {
        findings.setDocumentOutput(out);
        findings.finishDocument();
        pluginStatus = findings.appendPluginLine(reason, out);
        out.flush();
        if (output)
            output->commit();
    } catch (const std::exception&) {
        // The reason below is what matters; a closed output adds nothing.
    }
    status.print("quarnel-report: " + reason);
    if (findings.plugin())
        return pluginUnknown;
    return watcher.endAsked() ? watcher.exitStatus() : exitFailure;
}

// The settings file the command line names, else the default one, into
// `settings`. A fault of the file is one of the command's input, like a
// bad option: nothing is run, and the exit status is returned. A failure
// that is the system's (too many open files) is no fault of the user's:
// exitFailure, with the reason alone. A warning about the file is shown
// once, before anything else.
std::optional<int> readSettings(const ReportOptions& given, SignalWatcher& watcher,
                                StatusLine& status, Settings& settings, AtomicOutput* output)
{
    const std::string& file = given.settingsFile;
    try {
        // Only the default file may be missing: a named one is a typo.
        settings = file.empty() ? loadSettings(defaultSettingsFile())
                                  : loadSettings(file, MissingFile::error);
        if (!settings.warning.empty())
            status.print("quarnel-report: warning: " + settings.warning);
        return std::nullopt;
    } catch (const SettingsError& error) {
        if (watcher.endAsked()) {
            ReportFindings findings(given.findings, given.host.value_or(""),
                                    given.protocol.value_or(""), given.threshold.value_or(0));
            return failedBeforeRun(watcher, status, findings, error.what(), output);
        }
        watcher.runEnded();
        const auto* fileError = dynamic_cast<const SettingsFileError*>(&error);
        if (fileError && fileError->pathAtFault() && !file.empty())
            return badOptions(error.what(), given.findings.plugin);
        status.print("quarnel-report: " + std::string(error.what()));
        if (given.findings.plugin)
            return printPluginRefusal(error.what());
        return fileError && !fileError->pathAtFault() ? exitFailure : exitBadUsage;
    }
}

// The command line's protocol, host and threshold, else the settings'
// [Report] ones; the host must suit the protocol before anything runs.
struct RunTarget {
    std::string protocol;
    std::string host;
    std::int32_t threshold = 0;
};

RunTarget runTarget(const ReportOptions& given, Settings& settings)
{
    RunTarget target{given.protocol.value_or(settings.report.protocol),
                     given.host.value_or(settings.report.host),
                     given.threshold.value_or(settings.report.threshold)};
    settings.hostField = given.host || !settings.report.hostGiven
                             ? "--host"
                             : "[Report] Host of the settings file " +
                                   quarnel::quoted(settings.source, 240);
    // Throws UsageError, a refusal like a bad option's.
    gamedb::checkHost(target.host, target.protocol, settings.hostField);
    return target;
}

}  // namespace
}  // namespace quarnel

int main(int argc, char** argv)
{
    using namespace quarnel;
    SignalWatcher::blockSignalsAtStart();
    gamedb::nameFirebirdLockFolder();  // before any thread starts
    ensureStandardStreams();
    StatusLine status(messagesStream(), isatty(STDERR_FILENO) == 1);
    // Before the watcher, which may discard it until its own end.
    std::optional<AtomicOutput> output;
    SignalWatcher watcher(status);

    ReportOptions given;
    try {
        given = readReportOptions(argc, argv);
    } catch (const BadOptions& error) {
        return badOptions(error.what(), asksForPlugin(argc, argv));
    }
    if (given.request == ReportOptions::Request::help)
        return answer(helpText());
    if (given.request == ReportOptions::Request::version)
        return answer("quarnel-report " QUARNEL_VERSION "\n");

    if (given.output) {
        try {
            output.emplace(*given.output);
        } catch (const Error& error) {
            watcher.runEnded();
            std::fprintf(stderr, "quarnel-report: %s\n", error.what());
            if (!given.findings.plugin)
                return exitFailure;
            // The file cannot take the line: standard output does.
            return printPluginRefusal(error.what());
        }
        watcher.setBeforeSignalDeath([&output] { output->discard(); });
    }
    AtomicOutput* const outputFile = output ? &*output : nullptr;

    Settings settings;
    if (const std::optional<int> refused =
            readSettings(given, watcher, status, settings, outputFile))
        return *refused;
    RunTarget target;
    try {
        target = runTarget(given, settings);
    } catch (const gamedb::UsageError& error) {
        watcher.runEnded();
        return badOptions(error.what(), given.findings.plugin);
    }

    ReportFindings findings(given.findings, target.host, target.protocol, target.threshold);
    try {
        const UserLocale locale;
        findings.setDeadAfter(settings.deadAfter);
        findings.setWeakBelow(settings.weakBelow);
        RunDriver driver(settings, locale);
        if (given.request == ReportOptions::Request::testConnection)
            return testConnection(driver, target.protocol, target.host, settings, watcher);
        ConsoleView view(target.host, target.protocol, target.threshold, watcher, status,
                         outputFile ? outputFile->fd() : STDOUT_FILENO);
        return reportRun(driver, view, findings, locale, watcher, status, outputFile);
    } catch (const std::exception& error) {
        return failedBeforeRun(watcher, status, findings, error.what(), outputFile);
    }
}
