// quarnel-report: one run of the report without a window, for scripts and
// terminals. Lines go to standard output; an error that ends the run is the
// last line on standard error. Ctrl-C acts as Stop. On a terminal, standard
// error shows which pack is being read in one line that updates itself.

#include <pthread.h>
#include <unistd.h>

#include <QString>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "ReportFindings.h"
#include "RunDriver.h"
#include "Settings.h"
#include "StandardStreams.h"
#include "StatusLine.h"
#include "gamedb/Error.h"
#include "gamedb/FirebirdLockFolder.h"
#include "gamedb/TextValues.h"
#include "scan/RunState.h"
#include "scan/UserLocale.h"

namespace {

constexpr const char* usage =
    "Usage: quarnel-report [--protocol P] [--host H] [--threshold N] [--settings FILE]\n";

constexpr const char* help =
    "Lists every game in which a pack was hit more often than the threshold\n"
    "yet one of its tested zones registered nothing, then the hits of every\n"
    "pack per zone. It only reads the database.\n"
    "\n"
    "  --protocol P     database protocol (default mysql): mysql, mysql-4.1,\n"
    "                   mysql-5, mysqld-4.1, mysqld-5, firebird-1.0, firebird-1.5,\n"
    "                   firebird-2.0, firebirdd-1.5, firebirdd-2.0, interbase-5,\n"
    "                   interbase-6 (mysqld-* and firebirdd-* are embedded engines)\n"
    "  --host H         database machine (default localhost)\n"
    "  --threshold N    hits a pack must exceed in a game, 1 to 999999 (default 30)\n"
    "  --settings FILE  settings file (default ~/.config/Quarnel/Quarnel.conf,\n"
    "                   under XDG_CONFIG_HOME when it is set)\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "The report goes to standard output. Ctrl-C stops the run at the end of the\n"
    "game being read; the summary of what was read still follows, and the exit\n"
    "status is 130. A second Ctrl-C, or SIGTERM, ends the run at once, still\n"
    "with whole lines and the summary of what was read (exit 130, or 143).\n"
    "\n"
    "Exit status: 0 the whole report was written, 1 the run failed or the report\n"
    "could not be written (the reason is the last line on standard error),\n"
    "2 bad options, 130 stopped by Ctrl-C, 143 ended by SIGTERM.\n";

// Ctrl-C and SIGTERM are taken by a thread of their own that waits for them,
// not by a handler: stopping at once must interrupt a database call, which
// a handler cannot do safely. The first Ctrl-C asks for a Stop; a second one,
// or SIGTERM, ends the run now, the summary of what was read still printed.
class SignalWatcher {
public:
    explicit SignalWatcher(quarnel::StatusLine& status) : status_(status)
    {
        // Blocked before any other thread starts, so that only this one
        // takes them.
        sigemptyset(&taken_);
        sigaddset(&taken_, SIGINT);
        sigaddset(&taken_, SIGTERM);
        sigaddset(&taken_, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &taken_, nullptr);
        thread_ = std::thread([this] { watch(); });
    }
    ~SignalWatcher()
    {
        closing_ = true;
        pthread_kill(thread_.native_handle(), SIGUSR1);
        thread_.join();
    }
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // The run to interrupt on a second Ctrl-C; nullptr once it is gone.
    void setTarget(quarnel::RunDriver* driver)
    {
        const std::lock_guard lock(guard_);
        target_ = driver;
    }
    bool stopAsked() const { return stopAsked_; }
    bool endAsked() const { return endAsked_; }
    // 130 after Ctrl-C, 143 after SIGTERM, else 0.
    int exitStatus() const { return exitStatus_; }

private:
    void watch()
    {
        int interrupts = 0;
        for (;;) {
            int signal = 0;
            if (sigwait(&taken_, &signal) != 0)
                continue;
            if (signal == SIGUSR1) {
                if (closing_)
                    return;
                continue;
            }
            if (signal == SIGINT && ++interrupts == 1) {
                exitStatus_ = 130;
                stopAsked_ = true;
                status_.print("quarnel-report: stopping after the game being read; press "
                              "Ctrl-C again to stop now.");
                continue;
            }
            if (exitStatus_ == 0)
                exitStatus_ = signal == SIGTERM ? 143 : 130;
            stopAsked_ = true;
            endAsked_ = true;
            const std::lock_guard lock(guard_);
            if (target_)
                target_->interrupt();
        }
    }

    quarnel::StatusLine& status_;
    sigset_t taken_;
    std::thread thread_;
    std::atomic<bool> closing_ = false;
    std::atomic<bool> stopAsked_ = false;
    std::atomic<bool> endAsked_ = false;
    std::atomic<int> exitStatus_ = 0;
    std::mutex guard_;
    quarnel::RunDriver* target_ = nullptr;
};

// The run was ended at once by a second Ctrl-C or SIGTERM.
class EndedNow : public quarnel::Error {
public:
    EndedNow() : Error("stopped at once; the summary counts what was read up to then") {}
};

class ConsoleView final : public quarnel::RunView {
public:
    ConsoleView(std::string host, std::string protocol, std::int32_t threshold,
                const SignalWatcher& watcher, quarnel::StatusLine& status)
        : host_(std::move(host)), protocol_(std::move(protocol)), threshold_(threshold),
          watcher_(watcher), status_(status), outputIsTerminal_(isatty(STDOUT_FILENO) == 1)
    {
    }

    std::string hostText() override { return host_; }
    std::string protocolText() override { return protocol_; }
    std::int32_t threshold() override { return threshold_; }

    // A failed write ends the run: a report that cannot be read is no report.
    void appendLine(std::string_view line) override
    {
        if (!writeError_.empty())
            throw quarnel::Error(writeError_);
        // Both may be the same terminal: a line must not follow the status.
        if (outputIsTerminal_)
            status_.erase();
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        if (line.empty())  // every pack ends with one
            std::fflush(stdout);
        if (std::ferror(stdout)) {
            writeError_ = std::string("cannot write the report: ") + std::strerror(errno);
            throw quarnel::Error(writeError_);
        }
    }

    bool stopRequested() override { return stop_; }
    void clearStopRequest() override { stop_ = false; }

    // A Ctrl-C is an event like a press of Stop: it is taken at the next row.
    void processPendingEvents() override
    {
        if (watcher_.stopAsked() && !stopTaken_) {
            stop_ = true;
            stopTaken_ = true;
        }
        if (watcher_.endAsked())
            throw EndedNow();
    }

    // At the end of a run the status goes; before the summary already when
    // standard output shares its terminal (see appendLine).
    void setBusy(bool busy) override
    {
        if (!busy)
            status_.erase();
    }

    void packStarted(int loopIndex) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "Pack %d of %d", loopIndex + 1, quarnel::packCount);
        status_.show(text);
    }

private:
    std::string host_;
    std::string protocol_;
    std::int32_t threshold_;
    const SignalWatcher& watcher_;
    quarnel::StatusLine& status_;
    bool outputIsTerminal_;
    bool stop_ = false;
    bool stopTaken_ = false;
    std::string writeError_;
};

int badOptions(const std::string& why)
{
    std::fprintf(stderr, "quarnel-report: %s\n%sTry 'quarnel-report --help'.\n", why.c_str(),
                 usage);
    return 2;
}

// The reason is the last line on stderr, after whatever the run printed.
int runFailed(quarnel::StatusLine& status, const char* why)
{
    std::fflush(stdout);
    status.print(std::string("quarnel-report: ") + why);
    return 1;
}

bool parseThreshold(const std::string& text, std::int32_t& value)
{
    return quarnel::gamedb::readInteger(text, value) == quarnel::gamedb::IntegerText::valid &&
           value >= 1 && value <= 999999;
}

}  // namespace

int main(int argc, char** argv)
{
    quarnel::gamedb::prepareFirebirdLockFolder();  // before any thread starts
    quarnel::ensureStandardStreams();
    // A closed pipe is a failed write like any other, reported with exit 1.
    std::signal(SIGPIPE, SIG_IGN);
    quarnel::StatusLine status(stderr, isatty(STDERR_FILENO) == 1);
    SignalWatcher watcher(status);

    std::string protocol = "mysql";
    std::string host = "localhost";
    std::int32_t threshold = 30;
    QString settingsFile;
    quarnel::FindingsOptions findingsOptions;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            std::fputs(help, stdout);
            std::fputs(quarnel::findingsHelp, stdout);
            return 0;
        }
        if (option == "--version") {
            std::fputs("quarnel-report " QUARNEL_VERSION "\n", stdout);
            return 0;
        }
        std::string problem;
        if (const int used = quarnel::takeFindingsOption(findingsOptions, argc, argv, i, problem)) {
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
            return badOptions("unknown argument '" + option + "'");
        }
        if (option == "--protocol")
            protocol = value;
        else if (option == "--host")
            host = value;
        else if (option == "--threshold") {
            if (!parseThreshold(value, threshold))
                return badOptions("the threshold must be a whole number from 1 to 999999");
        } else if (option == "--settings")
            settingsFile = QString::fromStdString(value);
        else
            return badOptions("unknown option '" + option + "'");
    }

    quarnel::ReportFindings findings(findingsOptions, host, protocol, threshold);
    try {
        const quarnel::UserLocale locale;
        // Only the default file may be missing: a named one is a typo.
        const quarnel::Settings settings =
            settingsFile.isEmpty()
                ? quarnel::loadSettings(quarnel::defaultSettingsFile())
                : quarnel::loadSettings(settingsFile, quarnel::MissingFile::error);
        findings.setDeadAfter(settings.deadAfter);
        quarnel::RunDriver driver(settings, locale);
        ConsoleView view(host, protocol, threshold, watcher, status);
        watcher.setTarget(&driver);
        const auto untarget = [&watcher] { watcher.setTarget(nullptr); };
        try {
            driver.btnGoClick(findings.view(view), findings.extras());
        } catch (...) {
            untarget();
            throw;
        }
        untarget();
        findings.runEnded(watcher.stopAsked(), locale, view);
    } catch (const quarnel::SettingsFileError& error) {
        if (!settingsFile.isEmpty())
            return badOptions(error.what());
        findings.runFailed(error.what());
        findings.writeDocument();
        return runFailed(status, error.what());
    } catch (const std::exception& error) {
        // Whatever failed after the user asked to end now, that is why it ended.
        const char* why = watcher.endAsked() ? EndedNow().what() : error.what();
        findings.runFailed(why);
        findings.writeDocument();
        runFailed(status, why);
        return watcher.endAsked() ? watcher.exitStatus() : 1;
    }
    findings.writeDocument();
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return runFailed(status,
                         (std::string("cannot write the report: ") + std::strerror(errno)).c_str());
    return findings.exitStatus(watcher.exitStatus());
}
