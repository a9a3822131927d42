// quarnel-report: one run of the report without a window, for scripts and
// terminals. Lines go to standard output; an error that ends the run is the
// last line on standard error. Ctrl-C acts as Stop.

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "RunDriver.h"
#include "Settings.h"
#include "gamedb/TextValues.h"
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
    "                   mysql-5, or mysqld-4.1 and mysqld-5 for the embedded engine\n"
    "  --host H         database machine (default localhost)\n"
    "  --threshold N    hits a pack must exceed in a game, 1 to 999999 (default 30)\n"
    "  --settings FILE  settings file (default ~/.config/Quarnel/Quarnel.conf,\n"
    "                   under XDG_CONFIG_HOME when it is set)\n"
    "  --help           this text\n"
    "\n"
    "The report goes to standard output. Ctrl-C stops the run at the end of the\n"
    "game being read; the summary of what was read still follows, and the exit\n"
    "status is 130. A second Ctrl-C ends the program at once.\n"
    "\n"
    "Exit status: 0 done, 1 the run failed (the reason is the last line on\n"
    "standard error), 2 bad options, 130 stopped by Ctrl-C.\n";

// Written by the signal handler only; the one piece of process state that a
// handler can share.
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

class ConsoleView final : public quarnel::RunView {
public:
    ConsoleView(std::string host, std::string protocol, std::int32_t threshold)
        : host_(std::move(host)), protocol_(std::move(protocol)), threshold_(threshold)
    {
    }

    std::string hostText() override { return host_; }
    std::string protocolText() override { return protocol_; }
    std::int32_t threshold() override { return threshold_; }

    void appendLine(std::string_view line) override
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        if (line.empty())  // every pack ends with one
            std::fflush(stdout);
    }

    bool stopRequested() override { return stop_; }
    void clearStopRequest() override { stop_ = false; }

    // A Ctrl-C is an event like a press of Stop: it is taken at the next row.
    void processPendingEvents() override
    {
        if (interrupted && !stopTaken_) {
            stop_ = true;
            stopTaken_ = true;
        }
    }

    void setBusy(bool) override {}

private:
    std::string host_;
    std::string protocol_;
    std::int32_t threshold_;
    bool stop_ = false;
    bool stopTaken_ = false;
};

int badOptions(const std::string& why)
{
    std::fprintf(stderr, "quarnel-report: %s\n%sTry 'quarnel-report --help'.\n", why.c_str(),
                 usage);
    return 2;
}

// The reason is the last line on stderr, after whatever the run printed.
int runFailed(const char* why)
{
    std::fflush(stdout);
    std::fprintf(stderr, "quarnel-report: %s\n", why);
    return 1;
}

bool parseThreshold(const std::string& text, std::int32_t& value)
{
    return text.size() <= 6 &&
           quarnel::gamedb::readInteger(text, value) == quarnel::gamedb::IntegerText::valid &&
           value >= 1 && value <= 999999;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string protocol = "mysql";
    std::string host = "localhost";
    std::int32_t threshold = 30;
    QString settingsFile;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            std::fputs(help, stdout);
            return 0;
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

    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESTART | SA_RESETHAND;  // a second Ctrl-C ends the program
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    try {
        const quarnel::UserLocale locale;
        // Only the default file may be missing: a named one is a typo.
        const quarnel::Settings settings =
            settingsFile.isEmpty()
                ? quarnel::loadSettings(quarnel::defaultSettingsFile())
                : quarnel::loadSettings(settingsFile, quarnel::MissingFile::error);
        quarnel::RunDriver driver(settings, locale);
        ConsoleView view(host, protocol, threshold);
        driver.btnGoClick(view);
    } catch (const quarnel::SettingsFileError& error) {
        return settingsFile.isEmpty() ? runFailed(error.what()) : badOptions(error.what());
    } catch (const std::exception& error) {
        return runFailed(error.what());
    }
    std::fflush(stdout);
    return interrupted ? 130 : 0;
}
