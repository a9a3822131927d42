// quarnel: the window. No options but --help and --version; the settings
// come from the settings file (see Settings.h), the rest from the window at
// every run.

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "ErrorBox.h"
#include "MainWindow.h"
#include "WindowSignals.h"
#include "base/MessageText.h"
#include "gamedb/FirebirdLockFolder.h"
#include "run/Settings.h"
#include "run/StandardStreams.h"

namespace {

constexpr const char* usage =
    "Usage: quarnel\n"
    "Opens the Quarnel window. It has no options: the settings come from\n"
    "~/.config/Quarnel/Quarnel.conf (under XDG_CONFIG_HOME when it is set), the\n"
    "rest is chosen in the window. quarnel-report makes the report without a\n"
    "window. See quarnel(1).\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n";

// Answered before Qt starts, so that they need no display: the exit status
// when an option was answered or refused, nothing when the window opens.
std::optional<int> answeredOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (option == "--version") {
            std::fputs("quarnel " QUARNEL_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // "--" ends the options, and the window takes no other argument.
        if (option == "--" && i + 1 == argc)
            break;
        std::fprintf(stderr,
                     "quarnel: unknown argument %s\n"
                     "Usage: quarnel [--help | --version]\n"
                     "Try 'quarnel --help'.\n",
                     quarnel::quoted(option == "--" ? argv[i + 1] : option).c_str());
        return 2;
    }
    return std::nullopt;
}

// Qt aborts when its platform plugin cannot start, which is what happens
// without a display: one line that says so, and exit 1, instead. Other
// messages are printed as Qt prints them.
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        std::fputs("quarnel: there is no display to open the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set). Run it in a desktop session, or run "
                   "quarnel-report for the report without a window.\n",
                   stderr);
    else
        std::fprintf(stderr,
                     "quarnel: cannot open the window on the display %s (the lines above say "
                     "why). Check that the display's server runs and that it is named right, "
                     "or run quarnel-report for the report without a window.\n",
                     quarnel::quoted(x11 && *x11 ? x11 : wayland).c_str());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    // Both before any thread starts.
    quarnel::gamedb::nameFirebirdLockFolder();
    quarnel::WindowSignals::block();
    quarnel::ensureStandardStreams();
    if (const std::optional<int> status = answeredOptions(argc, argv))
        return *status;
    qInstallMessageHandler(startupMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(nullptr);
    QGuiApplication::setDesktopFileName(QStringLiteral("quarnel"));
    // Without Qt's SVG icon engine the icon is empty and the window shows
    // the desktop's default one.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quarnel.svg")));
    // Where Tahoma is missing, a narrow stand-in keeps the labels' text
    // within the layout; fontconfig picks any other fallback.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));

    quarnel::Settings settings;
    std::optional<quarnel::WindowSignals> endingSignals;
    try {
        endingSignals.emplace();
        settings = quarnel::loadSettings(quarnel::defaultSettingsFile());
    } catch (const std::exception& error) {
        quarnel::showError(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
    // Once, where a terminal or the session's log shows it: the window
    // itself has no place for a word that is not about a run.
    if (!settings.warning.empty())
        std::fprintf(stderr, "quarnel: warning: %s\n", settings.warning.c_str());
    quarnel::MainWindow window(std::move(settings));
    window.show();
    return QApplication::exec();
}
