// A window whose embedded engine never finishes starting, closed twice
// while it starts: the second close must end the program at once (exit 0)
// instead of waiting for the start. Run by MainFormStopTest.

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "WindowTestSupport.h"
#include "window/MainForm.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    using namespace quarnel;
    using namespace quarnel::testing;

    std::unique_ptr<TForm1> form;
    auto server = std::make_shared<FrozenServer>(makeArena([](int) { return 1; }), [&form] {
        onWindowThread(*form, [&form] {
            form->close();
            form->close();
        });
    });
    server->freezeConnect = true;
    server->cancellableConnect = false;
    server->limit = std::chrono::hours(24);
    form = std::make_unique<TForm1>(Settings{}, loaderFor(server));
    auto& protocol = *form->findChild<QComboBox*>("Protocol");
    protocol.setCurrentIndex(protocol.findText("mysqld-5"));
    form->show();
    QTimer::singleShot(0, form.get(), [&form] { form->findChild<QPushButton*>("btnGo")->click(); });
    QApplication::exec();
    // Reached only if the window waited for the start after all.
    return 3;
}
