// The window against the private MariaDB test server with the sample arena:
// its pane holds exactly what the headless quarnel-report prints for the
// same database and settings, run after run; a refused login shows the
// error box and adds no line. On a server of its own, which it freezes, a
// second Stop ends the run that waits for it.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <signal.h>

#include "MainWindowTestSupport.h"
#include "run/Settings.h"
#include "support/TestPasswords.h"
#include "support/TestServer.h"
#include "window/MainWindow.h"

namespace quarnel::testing {

class MainWindowServerTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString writeSettings(const QString& name, const QString& password,
                          const QByteArray& database = "vx_system",
                          const QByteArray& more = {})
    {
        const QString file = dir_.filePath(name);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        out.write("[EventLogSettings]\nDatabase=" + database + "\nUser=root\nPassword=" +
                  password.toUtf8() + "\n" + more);
        return file;
    }

    static QString headlessReport(const QString& settingsFile, int threshold)
    {
        QProcess report;
        report.start(QStringLiteral(QUARNEL_REPORT_BINARY),
                     {"--protocol", "mysql", "--host", "localhost", "--threshold",
                      QString::number(threshold), "--settings", settingsFile});
        if (!report.waitForFinished(-1) || report.exitCode() != 0)
            qFatal("quarnel-report failed: %s", report.readAllStandardError().constData());
        return QString::fromUtf8(report.readAllStandardOutput());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(useTestServer(), "QUARNEL_TEST_SERVER_DIR names no running test server");
        QVERIFY(dir_.isValid());
    }

    void paneEqualsTheHeadlessReport()
    {
        const QString settingsFile = writeSettings("good.conf", testing::mariaDbPassword);
        MainWindow form(loadSettings(settingsFile.toStdString()));
        auto& threshold = *form.findChild<QSpinBox*>("thresholdField");
        QString expected;
        for (const int value : {30, 1, 30}) {
            threshold.setValue(value);
            clickGo(form);
            expected += headlessReport(settingsFile, value);
        }
        QVERIFY(expected.contains("hits on the whole pack, but no hits on the"));
        QCOMPARE(form.findChild<QPlainTextEdit*>("outputPane")->toPlainText(), expected);
    }

    void refusedLoginShowsTheErrorBoxAndNoLine()
    {
        MainWindow form(loadSettings(writeSettings("bad.conf", "wrong").toStdString()));
        ModalBoxCloser closer;
        clickGo(form);
        QCOMPARE(closer.boxes.size(), std::size_t(1));
        QCOMPARE(closer.boxes[0].icon, QMessageBox::Critical);
        QVERIFY2(closer.boxes[0].text.contains("root"), qPrintable(closer.boxes[0].text));
        QVERIFY(!closer.boxes[0].text.contains("wrong"));
        QCOMPARE(form.findChild<QPlainTextEdit*>("outputPane")->toPlainText(), QString());
        QVERIFY(form.findChild<QPushButton*>("goButton")->isEnabled());
    }
    // The server stops answering while pack 1's million rows stream in;
    // the first Stop waits for the game being read, the second interrupts
    // the call, long before ReadTimeout. Run alone, on a server of its own.
    void secondStopEndsTheRunOnAFrozenServer()
    {
        if (qEnvironmentVariableIsEmpty("QUARNEL_TEST_FREEZE"))
            QSKIP("needs a server of its own (QUARNEL_TEST_FREEZE)");
        const pid_t server = testServerPid();
        QVERIFY(server > 0);
        MainWindow form(loadSettings(writeSettings("frozen.conf", testing::mariaDbPassword, "qt_long_games",
                                                   "[Network]\nReadTimeout=3600\n")
                                         .toStdString()));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto& pane = *form.findChild<QPlainTextEdit*>("outputPane");
        auto& progress = *form.findChild<QLabel*>("statusLabel");
        auto& stop = *form.findChild<QPushButton*>("stopButton");
        // Frozen once pack 1's lines reach the pane; both Stops follow.
        bool frozen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (frozen || !pane.toPlainText().contains("Pack 1: game   2"))
                return;
            frozen = true;
            kill(server, SIGSTOP);
            QTest::mouseClick(&stop, Qt::LeftButton);
            QTest::mouseClick(&stop, Qt::LeftButton);
        });
        watch.start(20);
        QTimer hangGuard;
        hangGuard.setSingleShot(true);
        QObject::connect(&hangGuard, &QTimer::timeout, [server] {
            kill(server, SIGCONT);
            qFatal("the second Stop did not end the run on the frozen server");
        });
        hangGuard.start(120'000);
        ModalBoxCloser closer;
        clickGo(form);
        hangGuard.stop();
        watch.stop();
        kill(server, SIGCONT);

        QVERIFY(frozen);
        QCOMPARE(closer.boxes.size(), std::size_t(0));
        QCOMPARE(progress.text(), QStringLiteral("Stopped in pack 2 of 60"));
        // Pack 1's lines, cut short, and the whole summary after them.
        const QString text = pane.toPlainText();
        QVERIFY(text.contains("Pack 1: game   2"));
        QVERIFY(!text.contains("Pack 1: game 999"));
        QCOMPARE(text.count("\n Pack       Weapon"), 1);
        // Pack 1's rows of both tables close the pane.
        const QStringList lines = text.split(u'\n');
        QVERIFY2(lines.size() > 3 && lines.last().isEmpty() && lines[lines.size() - 2].contains("%"),
                 qPrintable(text.right(300)));
    }
};

}  // namespace quarnel::testing

QTEST_MAIN(quarnel::testing::MainWindowServerTest)
#include "MainWindowServerTest.moc"
