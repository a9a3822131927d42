// A window whose embedded engine never finishes starting, closed twice
// while it starts: the second close must end the program at once (exit 0)
// instead of waiting for the start. Run by MainWindowStopTest.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "WindowTestSupport.h"
#include "window/MainWindow.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    using namespace quarnel;
    using namespace quarnel::testing;

    std::unique_ptr<MainWindow> form;
    auto server = std::make_shared<FrozenServer>(makeArena([](int) { return 1; }), [&form] {
        onWindowThread(*form, [&form] {
            form->close();
            form->close();
        });
    });
    server->freezeConnect = true;
    server->cancellableConnect = false;
    server->limit = std::chrono::hours(24);
    form = std::make_unique<MainWindow>(Settings{}, loaderFor(server));
    auto& protocol = *form->findChild<QComboBox*>("protocolBox");
    protocol.setCurrentIndex(protocol.findText("mysqld-5"));
    form->show();
    QTimer::singleShot(0, form.get(), [&form] { form->findChild<QPushButton*>("goButton")->click(); });
    QApplication::exec();
    // Reached only if the window waited for the start after all.
    return 3;
}
