// quarnel: the window. No options; the settings come from the settings file
// (see Settings.h), the rest from the window at every run.

#include <QApplication>
#include <QFont>
#include <QIcon>

#include "ErrorBox.h"
#include "MainForm.h"
#include "Settings.h"
#include "StandardStreams.h"
#include "gamedb/FirebirdLockFolder.h"

int main(int argc, char** argv)
{
    quarnel::gamedb::prepareFirebirdLockFolder();  // before any thread starts
    quarnel::ensureStandardStreams();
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
