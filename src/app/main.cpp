// quarnel: the window. No options; the settings come from the settings file
// (see Settings.h), the rest from the window at every run.

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <cstdio>
#include <string_view>

#include "ErrorBox.h"
#include "MainForm.h"
#include "Settings.h"
#include "StandardStreams.h"
#include "gamedb/FirebirdLockFolder.h"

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

// Answered before Qt starts, so that they need no display.
bool answeredOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return true;
        }
        if (option == "--version") {
            std::fputs("quarnel " QUARNEL_VERSION "\n", stdout);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    quarnel::gamedb::nameFirebirdLockFolder();  // before any thread starts
    quarnel::ensureStandardStreams();
    if (answeredOption(argc, argv))
        return 0;
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quarnel"));
    // Without Qt's SVG icon engine the icon is empty and the window shows
    // the desktop's default one.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quarnel.svg")));
    // Where Tahoma is missing, a narrow stand-in keeps the labels' text
    // within the layout; fontconfig picks any other fallback.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));

    quarnel::Settings settings;
    try {
        settings = quarnel::loadSettings(quarnel::defaultSettingsFile());
    } catch (const std::exception& error) {
        quarnel::showError(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
    quarnel::TForm1 Form1(std::move(settings));
    Form1.show();
    return QApplication::exec();
}
