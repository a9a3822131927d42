// The window as quarnel's main() sets it up, after one whole run of the
// protocol and settings file it is given: it prints "ready" once the run
// has ended whole, then waits for a signal to end it. Run by MainWindowHitTableTest.

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <cstdio>

#include "gamedb/FirebirdLockFolder.h"
#include "run/Settings.h"
#include "window/MainWindow.h"
#include "window/WindowSignals.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: quarnel_window_signals SETTINGS_FILE PROTOCOL\n", stderr);
        return 2;
    }
    quarnel::gamedb::nameFirebirdLockFolder();
    quarnel::WindowSignals::block();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quarnel::WindowSignals endingSignals;
    quarnel::MainWindow form(quarnel::loadSettings(argv[1]));
    auto& protocol = *form.findChild<QComboBox*>("protocolBox");
    protocol.setCurrentIndex(protocol.findText(QString::fromLocal8Bit(argv[2])));
    form.show();
    QObject::connect(&form, &quarnel::MainWindow::runFinished, [&form] {
        // Whole: the run's summary is in the pane.
        const QString pane = form.findChild<QPlainTextEdit*>("outputPane")->toPlainText();
        std::puts(pane.contains(QStringLiteral("\n Pack ")) ? "ready" : "the run failed");
        std::fflush(stdout);
    });
    form.startRun();
    QApplication::exec();
    return 3;  // closed by something else than a signal
}
