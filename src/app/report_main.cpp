// quarnel-report: one run of the report without a window, for scripts and
// terminals. Lines go to standard output; an error that ends the run is the
// last line on standard error. Ctrl-C acts as Stop. On a terminal, standard
// error shows which pack is being read in one line that updates itself.

#include <unistd.h>

#include <QString>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "ConsoleReport.h"
#include "ReportFindings.h"
#include "RunDriver.h"
#include "Settings.h"
#include "SignalWatcher.h"
#include "StandardStreams.h"
#include "StatusLine.h"
#include "gamedb/FirebirdLockFolder.h"
#include "gamedb/MessageText.h"
#include "gamedb/Protocols.h"
#include "gamedb/TextValues.h"
#include "scan/UserLocale.h"

namespace {

constexpr const char* usage =
    "Usage: quarnel-report [--protocol P] [--host H] [--threshold N] [--settings FILE]\n";

// The help is in two parts because the --protocol entry between them is built at run time from
// protocolList().
constexpr const char* helpBeforeProtocols =
    "Lists every game in which a pack was hit more often than the threshold\n"
    "yet one of its tested zones registered nothing, then the hits of every\n"
    "pack per zone. It only reads the database.\n"
    "\n";

// The range and defaults given here repeat parseThreshold() and the starting values in main(), so
// they have to change together.
constexpr const char* helpAfterProtocols =
    "  --host H         database machine (default localhost)\n"
    "  --threshold N    hits a pack must exceed in a game, 1 to 999999 (default 30)\n"
    "  --settings FILE  settings file (default ~/.config/Quarnel/Quarnel.conf,\n"
    "                   under XDG_CONFIG_HOME when it is set)\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "\n"
    "The report goes to standard output. Ctrl-C stops the run at the end of the\n"
    "game being read; the summary of what was read still follows, and the exit\n"
    "status is 130. A second Ctrl-C, SIGTERM or SIGHUP ends the run at once,\n"
    "still with whole lines and the summary of what was read (exit 130, 143 or\n"
    "129); while connecting nothing has been read, and it ends at once.\n"
    "\n"
    "Exit status: 0 the whole report was written, 1 the run failed or the report\n"
    "could not be written (the reason is the last line on standard error),\n"
    "2 bad options, 129 ended by SIGHUP, 130 stopped by Ctrl-C, 143 ended by\n"
    "SIGTERM.\n";

// The --protocol entry of --help, wrapped under its description's column.
std::string protocolHelp()
{
    const std::string text = "database protocol (default mysql): " + quarnel::gamedb::protocolList() +
                             " (mysqld-* and firebirdd-* are embedded engines)";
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
        // The label "  --protocol P     " is as wide as the indent, 19 columns, so this one test
        // finds the start of the first line and of the wrapped ones.
        const bool first = out.size() - lineStart == indent.size();
        // The 1 is the blank before the word: a line of 74 columns takes a word of 4 letters (79)
        // but breaks before one of 5 (80). A word too long for a line is not cut.
        if (!first && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
            out += indent;
        } else if (!first) {
            out += ' ';
        }
        out += word;
        // After the last word this passes text.size(), which ends the loop.
        start = end + 1;
    }
    return out + '\n';
}

// Callers return the result directly, which makes 2 the exit status.
int badOptions(const std::string& why)
{
    std::fprintf(stderr, "quarnel-report: %s\n%sTry 'quarnel-report --help'.\n", why.c_str(),
                 usage);
    return 2;
}

// Before the run: the reason is the only line on stderr, and a findings
// document, if asked for, says so too.
int failedBeforeRun(quarnel::SignalWatcher& watcher, quarnel::StatusLine& status,
                    quarnel::ReportFindings& findings, const std::string& why)
{
    watcher.runEnded();
    // A request to end outranks the error itself: it replaces the reason here and decides the exit
    // status below.
    const std::string reason = watcher.endAsked() ? quarnel::SignalWatcher::connectEndedText : why;
    // The reason has to be recorded before the document is written, or the document could not
    // contain it.
    findings.runFailed(reason);
    findings.writeDocument();
    // Flushed first, so that where both streams share a terminal the reason still comes last.
    std::fflush(stdout);
    status.print("quarnel-report: " + reason);
    return watcher.endAsked() ? watcher.exitStatus() : 1;
}

// The range is tested only after the text has read as a valid integer: 1 and 999999 pass, 0 and
// 1000000 do not.
bool parseThreshold(const std::string& text, std::int32_t& value)
{
    return quarnel::gamedb::readInteger(text, value) == quarnel::gamedb::IntegerText::valid &&
           value >= 1 && value <= 999999;
}

}  // namespace

int main(int argc, char** argv)
{
    quarnel::gamedb::nameFirebirdLockFolder();  // before any thread starts
    quarnel::ensureStandardStreams();
    // A closed pipe is a failed write like any other, reported with exit 1.
    std::signal(SIGPIPE, SIG_IGN);
    quarnel::StatusLine status(stderr, isatty(STDERR_FILENO) == 1);
    // Uses status, and being declared after it is destroyed before it.
    quarnel::SignalWatcher watcher(status);

    std::string protocol = "mysql";
    std::string host = "localhost";
    std::int32_t threshold = 30;
    // Empty selects the default file, and tells the handler at the end that no file was named.
    QString settingsFile;
    quarnel::FindingsOptions findingsOptions;

    // Arguments are taken from left to right and the first that ends the program wins:
    // "--threshold 0 --help" is a bad option, while "--help --threshold 0" prints the help.
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            std::fputs(helpBeforeProtocols, stdout);
            std::fputs(protocolHelp().c_str(), stdout);
            std::fputs(helpAfterProtocols, stdout);
            std::fputs(quarnel::findingsHelp, stdout);
            return 0;
        }
        if (option == "--version") {
            std::fputs("quarnel-report " QUARNEL_VERSION "\n", stdout);
            return 0;
        }
        std::string problem;
        // The result is 0 for an option that is not a findings option, negative for one with a
        // problem, and otherwise the number of arguments used.
        if (const int used = quarnel::takeFindingsOption(findingsOptions, argc, argv, i, problem)) {
            if (used < 0)
                return badOptions(problem);
            // The loop adds the last one itself: with 2 arguments used, i moves by 1 here and by 1
            // there.
            i += used - 1;
            continue;
        }
        std::string value;
        // Split at the first equals sign, so the value may contain more of them: "--host=a=b"
        // gives the host "a=b". An unknown name in this form is refused at the end of the chain
        // below.
        if (const auto equals = option.find('='); option.starts_with("--") &&
                                                  equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        } else if (option == "--protocol" || option == "--host" || option == "--threshold" ||
                   option == "--settings") {
            // Leaves i on the value, so the loop's own step goes on to the next option.
            if (++i == argc)
                return badOptions("option " + option + " needs a value");
            value = argv[i];
        } else {
            return badOptions("unknown argument '" + option + "'");
        }
        if (option == "--protocol") {
            // Checked here, so that a misspelt protocol ends with status 2 before the settings are
            // read or a connection is tried.
            if (!quarnel::gamedb::findProtocol(value))
                return badOptions("unknown protocol " + quarnel::gamedb::quoted(value) +
                                  ": the protocols are " + quarnel::gamedb::protocolList() + ".");
            protocol = value;
        } else if (option == "--host")
            host = value;
        else if (option == "--threshold") {
            if (!parseThreshold(value, threshold))
                return badOptions("the threshold must be a whole number from 1 to 999999");
        } else if (option == "--settings")
            settingsFile = QString::fromStdString(value);
        else
            return badOptions("unknown option '" + option + "'");
    }

    // Built outside the try block, because the handlers still need it to write the findings
    // document when the run never starts.
    quarnel::ReportFindings findings(findingsOptions, host, protocol, threshold);
    try {
        const quarnel::UserLocale locale;
        // Only the default file may be missing: a named one is a typo.
        const quarnel::Settings settings =
            settingsFile.isEmpty()
                ? quarnel::loadSettings(quarnel::defaultSettingsFile())
                : quarnel::loadSettings(settingsFile, quarnel::MissingFile::error);
        findings.setDeadAfter(settings.deadAfter);
        // The driver copies the settings but keeps a reference to the locale, which therefore has
        // to outlive it.
        quarnel::RunDriver driver(settings, locale);
        quarnel::ConsoleView view(host, protocol, threshold, watcher, status, STDOUT_FILENO);
        return quarnel::reportRun(driver, view, findings, locale, watcher, status);
    } catch (const quarnel::SettingsFileError& error) {
        // A named settings file that cannot be opened counts as a bad option, status 2. The
        // default file, or a request to end, takes the path of a failed run instead.
        if (settingsFile.isEmpty() || watcher.endAsked())
            return failedBeforeRun(watcher, status, findings, error.what());
        watcher.runEnded();
        return badOptions(error.what());
    } catch (const std::exception& error) {
        // A settings file with invalid contents ends here with status 1, even if it was named with
        // --settings.
        return failedBeforeRun(watcher, status, findings, error.what());
    }
}
